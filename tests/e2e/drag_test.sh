#!/bin/bash
# The cover dragged out of the window onto another program's window: the
# target gets the cover as PNG data and as a file URL, both the very PNG
# that Ctrl+S writes, the file named as the save proposes; the file's
# private folder goes when the program ends. Then the same from a window
# drawn smaller on a 1366x768 screen.
source "$(dirname "$0")/lib.sh"
TARGET="$BUILD_DIR/tests/droptarget/droptarget"
[ -x "$TARGET" ] || fail "no drop target program at $TARGET"

# wait_file PATH: up to 10 s for the file to exist.
wait_file() {
    for _ in $(seq 1 100); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

start_main_window

# Ctrl+S as a user does it, the proposed name kept, into a folder of ours.
xdotool windowfocus --sync "$win"
xdotool key ctrl+s
dialog=$(wait_dialog) || fail "Ctrl+S opened no dialog"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 20 "$E2E_TMP/saved.png"
xdotool key Return
wait_file "$E2E_TMP/saved.png" || fail "Ctrl+S wrote no file"
wait_gone "$dialog" || fail "the save dialog stayed open"

# The drop target beside the window, right of the cover's panel.
mkdir -p "$E2E_TMP/drop"
"$TARGET" "$E2E_TMP/drop" 980 100 >"$E2E_TMP/target.log" 2>&1 &
TARGET_PID=$!
trap 'kill $TARGET_PID 2>/dev/null || true; cleanup' EXIT
wait_window "drop target" >/dev/null || fail "the drop target did not come up"

# drag_out X Y TX TY: presses at X,Y, moves in steps (the drag starts past
# the drag distance, the target hears each move) and releases at TX,TY.
drag_out() {
    local x=$1 y=$2
    xdotool mousemove --sync "$x" "$y"
    xdotool mousedown 1
    for _ in $(seq 1 24); do
        x=$((x + ($3 - x) / 4 + 1))
        y=$((y + ($4 - y) / 4 - 1))
        xdotool mousemove --sync "$x" "$y"
    done
    xdotool mousemove --sync "$3" "$4"
    xdotool mousemove --sync $(($3 + 2)) $(($4 + 2))
    xdotool mouseup 1
}

# check_drop WHAT: the target got the saved PNG twice over; sets FILE.
check_drop() {
    wait_file "$E2E_TMP/drop/done" || fail "$1: nothing was dropped on the target ($(cat "$E2E_TMP/target.log"))"
    cmp -s "$E2E_TMP/drop/image.png" "$E2E_TMP/saved.png" || fail "$1: the image/png data is not the PNG Ctrl+S wrote"
    cmp -s "$E2E_TMP/drop/file.png" "$E2E_TMP/saved.png" || fail "$1: the dropped file is not the PNG Ctrl+S wrote"
    local url
    url=$(cat "$E2E_TMP/drop/url.txt")
    FILE=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$url")
    [ "$(basename "$FILE")" = "语文3.png" ] || fail "$1: the dropped file is named $(basename "$FILE"), want 语文3.png"
    [ "$(stat -c %a "$(dirname "$FILE")")" = 700 ] || fail "$1: the file's folder is open to others"
}

# From the cover's illustration to the target's middle.
drag_out $((CX + 300)) $((CY + 600)) 1130 250
check_drop "full size"
end_with_esc "$win"
[ ! -e "$(dirname "$FILE")" ] || fail "the drag's folder $(dirname "$FILE") outlived the program"
kill "$TARGET_PID" 2>/dev/null || true
wait "$TARGET_PID" 2>/dev/null || true

# The window drawn smaller: the same cover comes out.
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
start_x 1366x768
start_app
win=$(wait_window "封面工坊") || fail "scaled: no main window appeared"
rm -rf "$E2E_TMP/drop"
mkdir -p "$E2E_TMP/drop"
"$TARGET" "$E2E_TMP/drop" 1060 100 >"$E2E_TMP/target.log" 2>&1 &
TARGET_PID=$!
wait_window "drop target" >/dev/null || fail "scaled: the drop target did not come up"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -lt 819 ] || fail "scaled: the window is not drawn smaller"
# The same point of the cover, where the window is drawn now.
drag_out $((X + WIDTH * 300 / 819)) $((Y + HEIGHT * 600 / 868)) 1200 250
check_drop "scaled"
end_with_esc "$win" "scaled"
echo "drag test passed"
