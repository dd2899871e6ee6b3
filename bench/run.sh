#!/bin/bash
# Builds the benchmark program and runs every benchmark in it on the
# offscreen platform, printing one table (counters in columns).
#
# Usage: bench/run.sh [build-dir] [extra Google Benchmark options...]
#   build-dir defaults to ./build; it is configured (Release) if it is new.
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-$SOURCE_DIR/build}
shift || true

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

"$SOURCE_DIR/scripts/deps.sh" --bench
ninja -C "$BUILD_DIR" bench >/dev/null

QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench" \
    --benchmark_counters_tabular=true --benchmark_min_time=0.5 "$@"

# Whole-process start-up figures.
"$SOURCE_DIR/bench/startup.sh" "$BUILD_DIR"
