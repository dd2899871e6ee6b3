#!/bin/bash
# On a 1366x768 screen, too low for the 868-pixel window: the window opens
# with its skinned caption and close button on the screen (centred across,
# its top at the screen's top), and a click on that close button ends the
# program with exit code 0.
source "$(dirname "$0")/lib.sh"
pixels="$(dirname "$0")/pixels.py"

start_x 1366x768
start_app
win=$(wait_window "封面工坊") || fail "no main window appeared"
placed() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" -eq 819 ] && [ "$HEIGHT" -eq 868 ] && [ "$X" -eq 273 ] && [ "$Y" -eq 0 ]
}
poll 10 placed || fail "have ${WIDTH}x${HEIGHT} at $X,$Y, want 819x868 at 273,0 (centred across, top clamped to the screen)"

# The caption bar is on the screen and drawn by the skin (dark burgundy),
# close button included, at the right end of the caption.
caption_drawn() {
    for x in $((X + 200)) $((X + WIDTH - 60)); do
        read -r r g b < <(python3 "$pixels" colour "$E2E_TMP/start.ppm" "$x" $((Y + 12)))
        [ "$r" -gt $((g + 40)) ] && [ "$r" -lt 200 ] || return 1
    done
}
shot_until start caption_drawn || fail "have caption colour $r,$g,$b at $x, want the skin's burgundy"
[ $((X + WIDTH)) -le 1366 ] || fail "the caption's right end, with the close button, is off the screen"

xdotool mousemove $((X + WIDTH - 20)) $((Y + 15)) click 1
wait_exit "$APP_PID" || fail "the close button did not end the program"
[ "$EXIT_CODE" -eq 0 ] || fail "have exit code $EXIT_CODE after the close button, want 0"
APP_PID=""
echo "small screen test passed"
