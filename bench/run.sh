#!/bin/bash
# Builds the benchmark program and runs every benchmark in it on the
# offscreen platform, printing one table (counters in columns).
#
# Usage: bench/run.sh [build-dir] [extra Google Benchmark options...]
#   build-dir defaults to ./build; it is configured (Release) if it is new,
#   and the benchmarks are turned on in it (COVER_BENCH).
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-$SOURCE_DIR/build}
shift || true

"$SOURCE_DIR/scripts/deps.sh" --bench
# A tree configured before keeps its build type; the benchmarks are turned on.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOVER_BENCH=ON >/dev/null
else
    cmake "$BUILD_DIR" -DCOVER_BENCH=ON >/dev/null
fi
ninja -C "$BUILD_DIR" bench >/dev/null

QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench" \
    --benchmark_counters_tabular=true --benchmark_min_time=0.5 "$@"

# Whole-process start-up figures.
"$SOURCE_DIR/bench/startup.sh" "$BUILD_DIR"

# covermaker-serve under load and faults, on 127.0.0.1 only, bounded in time.
ninja -C "$BUILD_DIR" serve >/dev/null
python3 "$SOURCE_DIR/bench/serve_load.py" "$BUILD_DIR/serve/covermaker-serve"
