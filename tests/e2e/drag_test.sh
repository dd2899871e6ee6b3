#!/bin/bash
# The cover dragged out of the window onto another program's window: the
# target gets the cover as PNG data and as a file URL, both the very PNG
# that Ctrl+S writes, the file named as the save proposes; the file's
# private folder goes when the program ends.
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

# Press on the cover's illustration, move in steps (the drag starts past
# the drag distance, the target hears each move), release over the target.
xdotool mousemove --sync $((CX + 300)) $((CY + 600))
xdotool mousedown 1
x=$((CX + 300))
y=$((CY + 600))
for _ in $(seq 1 24); do
    x=$((x + (1130 - x) / 4 + 1))
    y=$((y + (250 - y) / 4 - 1))
    xdotool mousemove --sync "$x" "$y"
done
xdotool mousemove --sync 1130 250
xdotool mousemove --sync 1132 252
xdotool mouseup 1
wait_file "$E2E_TMP/drop/done" || fail "nothing was dropped on the target ($(cat "$E2E_TMP/target.log"))"

cmp -s "$E2E_TMP/drop/image.png" "$E2E_TMP/saved.png" || fail "the image/png data is not the PNG Ctrl+S wrote"
cmp -s "$E2E_TMP/drop/file.png" "$E2E_TMP/saved.png" || fail "the dropped file is not the PNG Ctrl+S wrote"
url=$(cat "$E2E_TMP/drop/url.txt")
file=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$url")
[ "$(basename "$file")" = "语文3.png" ] || fail "the dropped file is named $(basename "$file"), want 语文3.png"
[ "$(stat -c %a "$(dirname "$file")")" = 700 ] || fail "the file's folder is open to others"

end_with_esc "$win"
[ ! -e "$(dirname "$file")" ] || fail "the drag's folder $(dirname "$file") outlived the program"
echo "drag test passed"
