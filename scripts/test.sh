#!/bin/bash
# Installs what is missing, builds everything and runs every test:
#  0. the house rules no compiler checks: folders include only downwards
#     (scripts/check-layers.py) and the C++ is laid out as .clang-format says
#     (scripts/check-format.sh);
#  1. the program's tree (unit, widget, end-to-end, install and packaging
#     tests, with the benchmarks built too, and the web page's Lighthouse,
#     axe-core and slow 3G checks), run under the caller's locale and once
#     more with no locale set at all, as in a bare root shell or a container
#     (the page's checks once: what they judge is in the browser);
#  2. a clang tree with AddressSanitizer and UndefinedBehaviorSanitizer for
#     the Qt-free code: its unit tests, and every fuzz target replaying its
#     seeds and the picture corpus (tests/data/corpus);
#  3. a gcc tree of the program with both sanitizers, running the end-to-end
#     tests: the whole window under ASan/UBSan;
#  4. hosting: the container image, nginx's cache in front of two servers,
#     the metrics.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh" --test
"$root/scripts/check-layers.py"
"$root/scripts/check-format.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON -DCOVER_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE hosting
echo "--- the program's tree again, with no locale set"
env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES \
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE 'hosting|page'

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-san" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCOVER_QT=OFF -DCOVER_FUZZ=ON -DCOVER_SANITIZE=ON >/dev/null
cmake --build "$root/build-san" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-san" --output-on-failure -j "$jobs"

# ---- 3. The whole window under AddressSanitizer and UndefinedBehaviorSanitizer
# A gcc tree of the program (with the renderer and the drop target that
# end-to-end tests compare against and drag to, and the one library the skin
# test plants), built with both sanitizers, and the end-to-end flows run in
# it: start, compose, loading pictures, copying the cover, closing. The
# sanitizers write their reports into a folder of their own, so a report
# fails the run even where a test does not look at the program's end. Leak
# reports from system libraries are suppressed: tests/sanitizers/lsan.supp
# names each library and why. The run has no session bus, as in a bare CI
# root: Qt's own D-Bus traffic (the program makes none) can't race its end.
asan_reports=$(mktemp -d)
CC=gcc CXX=g++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOVER_SANITIZE=ON -DBUILD_TESTING=ON -DCOVER_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs" --target covermaker covermaker-render droptarget skin_marker_engine
DBUS_SESSION_BUS_ADDRESS=disabled: ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$asan_reports/asan \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$asan_reports/ubsan \
  ctest --test-dir "$root/build-asan" --output-on-failure -R '^e2e_' || asan_status=$?
if [ -n "$(ls -A "$asan_reports")" ]; then
  echo "--- the sanitizers reported:"
  cat "$asan_reports"/*
  asan_status=1
fi
rm -rf "$asan_reports"
[ "${asan_status:-0}" -eq 0 ] || exit "$asan_status"

# ---- 4. Hosting
# The container image built from deploy/Containerfile on a Debian 12 base
# made with debootstrap (kept in podman's store for the next run), run
# read-only as its user and under `podman kube play`; nginx's cache in front
# of two servers; the metrics. Once, under the caller's locale: the image
# build is the slowest step of the suite.
echo "--- hosting: container image, caching proxy, metrics"
ctest --test-dir "$root/build" --output-on-failure -L hosting
