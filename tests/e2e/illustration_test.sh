#!/bin/bash
# Illustration loading as a user does it: press "加载课本图片", type the
# path of a JPEG into the dialog and press Enter; the picture fills the
# frame, stretched, with the publisher line still over it. Pressing the
# button again and cancelling with Esc shows the file as it is now on disk,
# and leaves the main window open.
source "$(dirname "$0")/lib.sh"
PIX="python3 $(dirname "$0")/pixels.py"

# A 100x80 picture, blue on the left half, red on the right.
convert -size 100x80 xc:'rgb(220,30,30)' -fill 'rgb(30,60,200)' -draw 'rectangle 0,0 49,79' \
    -quality 100 "$E2E_TMP/halves.jpg"

start_main_window

click_at 688 596 # 按钮1, 加载课本图片
dialog=$(wait_dialog) || fail "no file dialog opened"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$E2E_TMP/halves.jpg"
xdotool key Return
wait_gone "$dialog" || fail "the dialog stayed open after a JPEG was picked"
shot_until loaded is_near loaded 3 3 30 60 200 || fail "the picture did not show"
shot_still loaded || fail "the screen keeps changing after the picture showed"
# Stretched to the frame's 550x456: blue up to the middle, red after it,
# corners included.
near loaded 3 3 30 60 200
near loaded 100 228 30 60 200
near loaded 270 400 30 60 200
near loaded 282 60 220 30 30
near loaded 450 228 220 30 30
near loaded 546 452 220 30 30
# The publisher line (透明标签8 at 414,416 in the frame) is drawn over it.
dark=$($PIX darkest "$E2E_TMP/loaded.ppm" $((CX + 10 + 414)) $((CY + 368 + 416)) 128 24)
[ "$dark" -lt 60 ] || fail "the publisher line is not drawn over the picture (darkest grey $dark)"

# Change the file on disk, press again and cancel: the file is read again.
convert -size 60x60 xc:'rgb(40,170,60)' -quality 100 "$E2E_TMP/halves.jpg"
click_at 688 596
dialog=$(wait_dialog) || fail "no file dialog opened the second time"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
wait_gone "$dialog" || fail "Esc did not cancel the dialog"
shot_until cancelled is_near cancelled 100 228 40 170 60 || fail "the file was not read again"
shot_still cancelled || fail "the screen keeps changing after the dialog was cancelled"
kill -0 "$APP_PID" || fail "Esc in the dialog ended the program"
near cancelled 100 228 40 170 60
near cancelled 450 228 40 170 60
echo "illustration test passed"
