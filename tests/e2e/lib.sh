# Shared by the end-to-end scripts: a private X server, the program, and
# window look-ups. Source it; it cleans up on exit.
set -euo pipefail

BUILD_DIR=${COVER_BUILD_DIR:?COVER_BUILD_DIR must name the build directory}
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The X tools read and match window titles in their own locale's character
# set: under LANG unset or C they can't decode a Chinese title at all. They
# run under C.UTF-8 (always present on Debian); the program keeps the
# caller's locale, which is what the tests run it under.
xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }
xprop() { LC_ALL=C.UTF-8 command xprop "$@"; }
PROGRAM="$BUILD_DIR/app/covermaker"
E2E_TMP=$(mktemp -d)
# The toolkit keeps its file dialogs' history in the user's settings: the
# program under test gets a settings folder of its own, so a test run
# neither changes the user's settings nor depends on them.
export XDG_CONFIG_HOME="$E2E_TMP/config"
XVFB_PID=""
APP_PID=""

# The X server is waited for until it has gone: a server still shutting down
# holds its display's sockets, and the next test's server, given the same
# display number, would be reachable by one client and not by the next.
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$E2E_TMP/app.log" ]; then
        echo "--- the program's output:" >&2
        cat "$E2E_TMP/app.log" >&2
    fi
    exit 1
}

# start_x [WIDTHxHEIGHT]: a private Xvfb on a display number the server
# picks itself (-displayfd), so tests and other X servers never race for one.
# -noreset: an X server otherwise resets when its last client goes, and a
# client that connects during the reset (the program, right after the
# readiness check below disconnected) is refused.
start_x() {
    local size=${1:-1280x1024}
    local numfile="$E2E_TMP/display"
    : >"$numfile"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$numfile" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        if [ -s "$numfile" ]; then
            export DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
            xdpyinfo >/dev/null 2>&1 && return 0
        fi
        sleep 0.1
    done
    fail "no X server could be started: $(cat "$E2E_TMP/xvfb.log")"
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

# window_title ID: the window's title as the program set it (_NET_WM_NAME,
# UTF-8 whatever the locale).
window_title() {
    xprop -id "$1" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
}

# legacy_title ID: the title in the legacy property (WM_NAME) that older
# window managers, taskbars and tools read, decoded from whatever encoding
# the program wrote it in.
legacy_title() {
    xprop -id "$1" -notype WM_NAME | sed -n 's/^WM_NAME = "\(.*\)"$/\1/p'
}

# close_dialog ID: Esc in the dialog, once the dialog holds the focus (a
# slow build, e.g. under the sanitizers, maps it well before it takes the
# keyboard); waits up to 10 s for it to go. False if it stays.
close_dialog() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key Escape
    for _ in $(seq 1 100); do
        xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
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

# poll SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; false when SECONDS have passed first. What the tests wait for is
# always a condition they can see (a window, a title, a pixel, a file), never
# a length of time.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# shot NAME: the whole screen into $E2E_TMP/NAME.ppm. COVER_E2E_SHOTS names
# a folder that keeps the screenshots for a look.
shot() {
    import -window root -depth 8 "$E2E_TMP/$1.ppm"
    [ -z "${COVER_E2E_SHOTS:-}" ] || cp "$E2E_TMP/$1.ppm" "$COVER_E2E_SHOTS/"
}

shot_and() {
    local name=$1
    shift
    shot "$name" && "$@"
}

# shot_until NAME COMMAND...: the screen into NAME, again and again until
# COMMAND (which looks at that shot) succeeds; false after 10 s.
shot_until() { poll 10 shot_and "$@"; }

shot_again_alike() {
    mv "$E2E_TMP/$1.ppm" "$E2E_TMP/$1.last.ppm"
    shot "$1"
    cmp -s "$E2E_TMP/$1.ppm" "$E2E_TMP/$1.last.ppm"
}

# shot_still NAME: the screen into NAME once it has stopped changing (two
# shots in a row alike: everything asked for has been painted); false when
# it still changes after 10 s.
shot_still() {
    shot "$1"
    poll 10 shot_again_alike "$1"
}

# window_drawn ID SHOT: the window's client area is found in the shot, and
# CX, CY are set to its screen position.
window_drawn() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    read -r CX CY < <(python3 "$E2E_DIR/pixels.py" origin "$E2E_TMP/$2.ppm" "$X" "$Y" 2>/dev/null) || return 1
    [ -n "${CX:-}" ]
}

# start_main_window: a 1280x1024 X server, the program, its main window
# (win, with X, Y, WIDTH, HEIGHT) and the screen position of its client
# area (CX, CY), found in a first screenshot "before", taken once the
# window has been drawn and nothing changes on the screen any more.
start_main_window() {
    start_x 1280x1024
    start_app
    win=$(wait_window "封面工坊") || fail "no main window appeared"
    shot_until before window_drawn "$win" before || fail "the window's client area was not found"
    shot_still before || fail "the screen keeps changing after start"
    window_drawn "$win" before || fail "the window's client area was not found"
}

# is_near SHOT X Y R G B: whether the pixel at X,Y of the illustration frame
# (图片框2, at 2,352 in 图片框1 at client 8,16) is close to the colour; the
# pixel is left in NEAR_RGB.
is_near() {
    local r g b
    read -r r g b < <(python3 "$E2E_DIR/pixels.py" colour "$E2E_TMP/$1.ppm" $((CX + 10 + $2)) $((CY + 368 + $3)))
    NEAR_RGB="$r,$g,$b"
    local dr=$((r - $4)) dg=$((g - $5)) db=$((b - $6))
    [ ${dr#-} -le 30 ] && [ ${dg#-} -le 30 ] && [ ${db#-} -le 30 ]
}

# near SHOT X Y R G B: the same, failing the test when it is not.
near() {
    is_near "$@" || fail "$1: frame pixel $2,$3 is $NEAR_RGB, want about $4,$5,$6"
}

# clipboard_owned: whether a client holds the clipboard (a fresh X server's
# has no owner until a program copies something).
clipboard_owned() {
    python3 - <<'PYTHON'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, b"CLIPBOARD", 0)) else 1)
PYTHON
}

# click_at X Y: a click at client coordinates of the main window. Keys sent
# after it reach the program after the click (one queue), so nothing needs
# waiting for; what the click changes on the screen is waited for by shots.
click_at() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; }

# wait_dialog: the id of a visible, named window other than the main one.
wait_dialog() {
    local id
    for _ in $(seq 1 100); do
        for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
            if [ "$id" != "$win" ] && [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# wait_gone ID: waits up to 10 s for the window to be no longer visible.
wait_gone() {
    for _ in $(seq 1 100); do
        xdotool search --onlyvisible --name "." 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    return 1
}

# end_with_esc WIN [WHAT]: Esc in the main window WIN ends the program
# (APP_PID) with exit code 0; WHAT prefixes the failure message.
end_with_esc() {
    local what=${2:+$2: }
    xdotool windowfocus --sync "$1"
    xdotool key Escape
    wait_exit "$APP_PID" || fail "${what}Esc did not end the program"
    [ "$EXIT_CODE" -eq 0 ] || fail "${what}exit code $EXIT_CODE after Esc, want 0"
    APP_PID=""
}
