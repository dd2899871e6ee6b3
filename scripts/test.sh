#!/bin/bash
# Installs what is missing, builds everything and runs every test:
#  1. the program's tree (unit, widget, end-to-end, install and packaging
#     tests, with the benchmarks built too), run under the caller's locale
#     and once more with no locale set at all, as in a bare root shell or a
#     container;
#  2. a clang tree with AddressSanitizer and UndefinedBehaviorSanitizer for
#     the Qt-free code: its unit tests, and every fuzz target replaying its
#     seeds and the picture corpus (tests/data/corpus).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh" --test

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON -DCOVER_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
echo "--- the program's tree again, with no locale set"
env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES \
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-san" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCOVER_QT=OFF -DCOVER_FUZZ=ON -DCOVER_SANITIZE=ON >/dev/null
cmake --build "$root/build-san" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-san" --output-on-failure -j "$jobs"
