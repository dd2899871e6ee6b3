#!/bin/bash
# Installs what is missing, builds everything and runs every test:
#  1. the program's tree (unit, widget and end-to-end tests);
#  2. a clang tree with AddressSanitizer and UndefinedBehaviorSanitizer for
#     the Qt-free code: its unit tests, and every fuzz target replaying its
#     seeds and the picture corpus (tests/data/corpus).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-san" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCOVER_QT=OFF -DCOVER_FUZZ=ON -DCOVER_SANITIZE=ON >/dev/null
cmake --build "$root/build-san" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-san" --output-on-failure -j "$jobs"
