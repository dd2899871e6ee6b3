#!/bin/bash
# The compose action as a user runs it: type into two boxes, press
# "生成效果", and the cover changes where those two texts stand and nowhere
# else; typing alone changes nothing on the cover. Then the cover is copied
# and the window closed.
source "$(dirname "$0")/lib.sh"
PIX="python3 $(dirname "$0")/pixels.py"

start_main_window
xdotool windowfocus --sync "$win"

# Screen rectangles of three overlay labels (their places inside the
# picture boxes 图片框1 at 8,16 and 图片框2 at 2,352 of it).
LABEL2="$((CX + 8 + 403)) $((CY + 16 + 164)) 26 35"            # volume number
LABEL8="$((CX + 8 + 2 + 414)) $((CY + 16 + 352 + 416)) 128 24" # publisher
LABEL1="$((CX + 8 + 129)) $((CY + 16 + 140)) 263 76"           # subject
COVER="$((CX + 8)) $((CY + 16)) 560 816"

# 编辑框3 (the volume number): "3" becomes "9". 编辑框6 (the publisher):
# a new text.
click_at 782 195
xdotool key ctrl+a
xdotool type --delay 30 "9"
click_at 692 392
xdotool key ctrl+a
xdotool type --delay 30 "NEW PRESS"
shot_until typed $PIX differ "$E2E_TMP/before.ppm" "$E2E_TMP/typed.ppm" $((CX + 576)) $((CY + 376)) 232 32 \
    || fail "the publisher box does not show the typed text"
$PIX same "$E2E_TMP/before.ppm" "$E2E_TMP/typed.ppm" $COVER || fail "typing changed the cover before 生成效果 was pressed"

click_at 688 780 # 按钮2, 生成效果
shot_until after $PIX differ "$E2E_TMP/before.ppm" "$E2E_TMP/after.ppm" $LABEL2 \
    || fail "the volume number on the cover did not change"
shot_still after || fail "the screen keeps changing after 生成效果"
$PIX differ "$E2E_TMP/before.ppm" "$E2E_TMP/after.ppm" $LABEL8 || fail "the publisher line on the cover did not change"
$PIX same "$E2E_TMP/before.ppm" "$E2E_TMP/after.ppm" $LABEL1 || fail "the subject changed though its box was untouched"
kill -0 "$APP_PID" || fail "the program ended"

# The cover copied with Ctrl+Shift+C, then the window closed with Esc: the
# program ends with 0 (in the sanitizer tree: with nothing reported).
xdotool windowfocus --sync "$win"
xdotool key ctrl+shift+c
poll 10 clipboard_owned || fail "Ctrl+Shift+C put nothing on the clipboard"
kill -0 "$APP_PID" || fail "the program ended on Ctrl+Shift+C"
xdotool key Escape
wait_exit "$APP_PID" || fail "Esc did not end the program"
[ "$EXIT_CODE" -eq 0 ] || fail "have exit code $EXIT_CODE after Esc, want 0"
APP_PID=""
echo "compose test passed"
