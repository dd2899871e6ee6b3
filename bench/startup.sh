#!/bin/bash
# Start-up time and memory: the program from process start to its first
# painted window and out again, side by side with the smallest comparable Qt
# Widgets program, on the offscreen platform and under Xvfb. Prints a table
# and the skin step's share (engine write-out on a first start, loading,
# unpacking and attaching skin 25).
#
# Usage: bench/startup.sh [build-dir]   (default ./build-bench, Release)
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-$SOURCE_DIR/build-bench}
"$SOURCE_DIR/scripts/deps.sh" --bench
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOVER_BENCH=ON >/dev/null
else
    cmake "$BUILD_DIR" -DCOVER_BENCH=ON >/dev/null
fi
ninja -C "$BUILD_DIR" startup_probe startup_minimal >/dev/null

PROBE="$BUILD_DIR/bench/startup_probe"
MINIMAL="$BUILD_DIR/bench/startup_minimal"
ENGINE="$BUILD_DIR/bench/SkinH_EL.dll"
TMP=$(mktemp -d)
XVFB_PID=""
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$TMP"
}
trap cleanup EXIT

# mean and median wall time in ms from hyperfine's JSON
wall() {
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.1f %.1f" % (r["mean"]*1000, r["median"]*1000))' "$1"
}
# median of the peak resident set (MiB) over five runs
peak() {
    local out=()
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f "%M" -o "$TMP/rss" "$@" >/dev/null 2>&1
        out+=("$(cat "$TMP/rss")")
    done
    printf "%s\n" "${out[@]}" | sort -n | sed -n 3p | awk '{printf "%.1f", $1/1024}'
}
# median skin step (ms) over ten runs; $1: "first" removes the engine first
skin_ms() {
    local out=()
    for _ in $(seq 1 10); do
        [ "$1" = first ] && rm -f "$ENGINE"
        out+=("$("$PROBE" 2>&1 >/dev/null | awk '/^skin_ms/ {print $2}')")
    done
    printf "%s\n" "${out[@]}" | sort -n | sed -n 5p
}

run_platform() {
    local name=$1
    "$PROBE" 2>/dev/null || true # the engine is on disk for the warm runs
    hyperfine -N --warmup 3 --runs 30 --export-json "$TMP/minimal.json" "$MINIMAL" >/dev/null
    hyperfine -N --warmup 3 --runs 30 --export-json "$TMP/probe.json" "$PROBE" >/dev/null
    hyperfine -N --warmup 1 --runs 20 --prepare "rm -f $ENGINE" --export-json "$TMP/first.json" "$PROBE" >/dev/null
    read -r m_mean m_med < <(wall "$TMP/minimal.json")
    read -r p_mean p_med < <(wall "$TMP/probe.json")
    read -r f_mean f_med < <(wall "$TMP/first.json")
    local m_rss p_rss s_warm s_first
    m_rss=$(peak "$MINIMAL")
    p_rss=$(peak "$PROBE")
    s_warm=$(skin_ms warm)
    s_first=$(skin_ms first)
    printf "%-10s %-22s %9s %9s %9s %10s\n" "$name" "minimal Qt program" "$m_mean" "$m_med" "1.00" "$m_rss"
    printf "%-10s %-22s %9s %9s %9s %10s\n" "$name" "covermaker" "$p_mean" "$p_med" \
        "$(python3 -c "print('%.2f' % ($p_med / $m_med))")" "$p_rss"
    printf "%-10s %-22s %9s %9s %9s %10s\n" "$name" "covermaker, first start" "$f_mean" "$f_med" \
        "$(python3 -c "print('%.2f' % ($f_med / $m_med))")" "-"
    printf "%-10s skin step: %s ms warm (%s%% of the start), %s ms on a first start (%s%%)\n" "$name" \
        "$s_warm" "$(python3 -c "print('%.1f' % (100 * $s_warm / $p_med))")" \
        "$s_first" "$(python3 -c "print('%.1f' % (100 * $s_first / $f_med))")"
}

printf "%-10s %-22s %9s %9s %9s %10s\n" platform program "mean ms" "median ms" ratio "peak MiB"
QT_QPA_PLATFORM=offscreen run_platform offscreen

for n in $(seq 90 140); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
        Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=:$n
        break
    fi
done
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb run_platform xvfb
echo "targets: ratio <= 1.25 (median), peak <= 40 MiB"
