#!/bin/bash
# Saving the cover as a user does it: load a PNG through the dialog, press
# Ctrl+S and save it as PNG; then load a phone photo (a JPEG whose EXIF
# orientation says "turn right"), see it the right way up, and save it as
# JPEG. Each saved file holds the pixels the screen shows of the cover.
source "$(dirname "$0")/lib.sh"
PIX="python3 $(dirname "$0")/pixels.py"

# 100x80, green on the left half, amber on the right.
convert -size 100x80 xc:'rgb(200,160,20)' -fill 'rgb(40,170,60)' -draw 'rectangle 0,0 49,79' \
    "$E2E_TMP/halves.png"
# The photo as the camera stored it, 80x40: blue on the left half, red on
# the right. Orientation 6 turns it right: upright it is 40x80, blue above.
convert -size 80x40 xc:'rgb(220,30,30)' -fill 'rgb(30,60,200)' -draw 'rectangle 0,0 39,39' \
    -quality 100 "$E2E_TMP/plain.jpg"
python3 - "$E2E_TMP/plain.jpg" "$E2E_TMP/photo.jpg" <<'EOF'
import struct, sys
jpeg = open(sys.argv[1], "rb").read()
# Big-endian TIFF header, one IFD entry: orientation (0x0112), SHORT, 1, 6.
tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1) \
    + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack(">I", 0)
app1 = b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[2:])
EOF

start_main_window

# In the dialog that comes up: the name box's text replaced by PATH, Enter.
answer_dialog() {
    local dialog
    dialog=$(wait_dialog) || fail "no dialog opened ($2)"
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_gone "$dialog" || fail "the dialog stayed open ($2)"
}
# load FILE SHOT X Y R G B: the picture loaded, and the screen in SHOT once
# the frame's pixel X,Y has about that colour and nothing changes any more.
load() {
    local file=$1 name=$2
    shift 2
    xdotool mousemove $((CX + 688)) $((CY + 596)) click 1 # 按钮1, 加载课本图片
    answer_dialog "$file" "loading $file"
    shot_until "$name" is_near "$name" "$@" || fail "the picture loaded from $file did not show"
    shot_still "$name" || fail "the screen keeps changing after loading $file"
}
written() { [ -s "$1" ]; }
save() {
    xdotool windowfocus --sync "$win"
    xdotool key ctrl+s
    answer_dialog "$1" "saving $1"
    poll 5 written "$1" || fail "Ctrl+S wrote no $1"
}
# matches FILE SHOT MAX_LARGEST MAX_MEAN: the saved cover against the
# canvas (图片框1, client 8,16) on the screen, found within a few pixels of
# there (the client area is found from an edit box's edge, which a skin
# may draw a little differently).
matches() {
    local w h largest mean dx dy
    [ -z "${COVER_E2E_SHOTS:-}" ] || cp "$1" "$COVER_E2E_SHOTS/"
    read -r w h largest mean dx dy < <($PIX compare "$1" "$E2E_TMP/$2.ppm" $((CX + 8)) $((CY + 16)) 6) \
        || fail "$1 could not be compared"
    [ "$w" = 560 ] && [ "$h" = 816 ] || fail "$1 is ${w}x$h, not the 560x816 cover"
    [ "$largest" -le "$3" ] && python3 -c "import sys; sys.exit(0 if $mean <= $4 else 1)" \
        || fail "$1 differs from the screen: largest $largest, mean $mean"
    echo "$1: largest difference $largest, mean $mean (the cover found $dx,$dy from where expected)"
}

load "$E2E_TMP/halves.png" first 100 228 40 170 60
near first 100 228 40 170 60
near first 450 228 200 160 20
save "$E2E_TMP/cover.png"
head -c 8 "$E2E_TMP/cover.png" | od -An -c | grep -q 'P   N   G' || fail "cover.png is not a PNG"
matches "$E2E_TMP/cover.png" first 0 0

load "$E2E_TMP/photo.jpg" photo 60 60 30 60 200
# Upright: blue above, red below, across the whole width.
near photo 60 60 30 60 200
near photo 490 60 30 60 200
near photo 60 400 220 30 30
near photo 490 400 220 30 30
save "$E2E_TMP/cover.jpg"
[ "$(head -c 3 "$E2E_TMP/cover.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "cover.jpg is not a JPEG"
# Quality 92: near everywhere, very near on the whole.
matches "$E2E_TMP/cover.jpg" photo 160 2
kill -0 "$APP_PID" || fail "the program ended"
echo "save cover test passed"
