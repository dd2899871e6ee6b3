# Shared by the end-to-end scripts: a private X server, the program, and
# window look-ups. Source it; it cleans up on exit.
set -euo pipefail

BUILD_DIR=${COVER_BUILD_DIR:?COVER_BUILD_DIR must name the build directory}
PROGRAM="$BUILD_DIR/app/covermaker"
E2E_TMP=$(mktemp -d)
XVFB_PID=""
APP_PID=""

cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_x [WIDTHxHEIGHT]: a private Xvfb on a free display.
start_x() {
    local size=${1:-1280x1024}
    local n
    for n in $(seq 50 150); do
        if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
            Xvfb :$n -screen 0 ${size}x24 -nolisten tcp >/dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=:$n
            for _ in $(seq 1 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
        fi
    done
    fail "no X server could be started"
}

# start_app [program]: runs the program in the background, sets APP_PID.
start_app() {
    local prog=${1:-$PROGRAM}
    "$prog" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
}

# wait_window NAME: prints the id of the first visible window whose name
# contains NAME, waiting up to 10 s.
wait_window() {
    local id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_exit PID: waits up to 10 s for PID (a child of this shell) to end and
# sets EXIT_CODE; fails when it does not end. Not for use inside $(...):
# a subshell can't wait for its parent's children.
wait_exit() {
    local pid=$1
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            EXIT_CODE=0
            wait "$pid" || EXIT_CODE=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}
