#!/bin/bash
# The window on screens of several sizes. Where 819x868 fits (1920x1080) it
# has that size at its centred place. Where it does not (1366x768,
# 1280x720), the whole window is drawn smaller, all of it on the screen,
# and a user works it with the mouse: types a subject, clicks 生成效果 (at
# the bottom of the window, below a full-size window's reach), saves with
# Ctrl+S, and gets the 560x816 cover the renderer makes of the same texts;
# keys work from the start;
# the skinned caption's close button ends the program.
source "$(dirname "$0")/lib.sh"
PIX="python3 $(dirname "$0")/pixels.py"
RENDER="$BUILD_DIR/render/covermaker-render"

# The cover the renderer makes of the typed subject, and its pixels.
echo '{"subject": "MATH"}' >"$E2E_TMP/texts.json"
"$RENDER" -t "$E2E_TMP/texts.json" -o "$E2E_TMP/expected.png" || fail "the renderer made no cover"
pixels_of() { convert "$1" -depth 8 rgb:- | md5sum; }
expected=$(pixels_of "$E2E_TMP/expected.png")

# stop_round: the program gone, and the X server with it.
stop_round() {
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}

# wait_painted: the window's caption shows the skin's burgundy (the window
# is mapped before its first paint reaches the server).
wait_painted() {
    local r g b
    for _ in $(seq 1 100); do
        import -window root -depth 8 "$E2E_TMP/start.ppm"
        read -r r g b < <($PIX colour "$E2E_TMP/start.ppm" $((X + WIDTH / 3)) $((Y + 10)))
        [ "$r" -gt $((g + 40)) ] && [ "$r" -lt 200 ] && return 0
        sleep 0.1
    done
    fail "$size: the caption never showed the skin's colour (have $r,$g,$b)"
}

# at LX LY: the screen point of a point of the full-size window.
at() { python3 -c "print($X + round($1 * $WIDTH / 819), $Y + round($2 * $HEIGHT / 868))"; }

ML="" # the client area's place in the full-size window, from the first round
for size in 1920x1080 1366x768 1280x720; do
    SW=${size%x*}
    SH=${size#*x}
    start_x "$size"
    start_app
    win=$(wait_window "封面工坊") || fail "$size: no main window appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    wait_painted
    if [ "$size" = 1920x1080 ]; then
        [ "$WIDTH" -eq 819 ] && [ "$HEIGHT" -eq 868 ] || fail "$size: have size ${WIDTH}x${HEIGHT}, want 819x868"
        [ "$X" -eq 550 ] && [ "$Y" -eq 106 ] || fail "$size: have place $X,$Y, want 550,106 (centred)"
        read -r CX CY < <($PIX origin "$E2E_TMP/start.ppm" "$X" "$Y") || fail "the client area was not found"
        ML=$((CX - X))
        MT=$((CY - Y))
        end_with_esc "$win" "$size"
        stop_round
        continue
    fi
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$SW" ] && [ $((Y + HEIGHT)) -le "$SH" ] \
        || fail "$size: the window at $X,$Y, ${WIDTH}x$HEIGHT, is not all on the screen"
    [ "$HEIGHT" -ge $((SH - 2)) ] || fail "$size: the window is ${WIDTH}x$HEIGHT, smaller than it needs to be"
    [ $((WIDTH * 868 / 819 - HEIGHT)) -le 2 ] && [ $((HEIGHT - WIDTH * 868 / 819)) -le 2 ] \
        || fail "$size: ${WIDTH}x$HEIGHT is not the window's shape"
    xdotool windowfocus --sync "$win"
    # Keys reach the control that has the focus from the start (加载课本图片:
    # Space opens its dialog), before anything is clicked.
    xdotool key space
    dialog=$(wait_dialog) || fail "$size: Space at the start opened no dialog"
    close_dialog "$dialog" || fail "$size: the open dialog stayed"
    shot before

    # The subject box (编辑框2): a new subject. Then a click on 生成效果.
    xdotool mousemove --sync $(at $((ML + 650)) $((MT + 195))) click 1
    xdotool key ctrl+a
    xdotool type --delay 30 "MATH"
    xdotool mousemove --sync $(at $((ML + 688)) $((MT + 780))) click 1
    # The subject on the cover (透明标签1, at 137,156 of the client area)
    # changes.
    read -r lx ly < <(at $((ML + 137)) $((MT + 156)))
    read -r rx ry < <(at $((ML + 137 + 263)) $((MT + 156 + 76)))
    for _ in $(seq 1 50); do
        shot after
        $PIX differ "$E2E_TMP/before.ppm" "$E2E_TMP/after.ppm" "$lx" "$ly" $((rx - lx)) $((ry - ly)) && break
        sleep 0.1
    done
    $PIX differ "$E2E_TMP/before.ppm" "$E2E_TMP/after.ppm" "$lx" "$ly" $((rx - lx)) $((ry - ly)) \
        || fail "$size: a click on 生成效果 did not put the subject on the cover"

    # Ctrl+S, the name typed in the dialog: the renderer's cover.
    out="$E2E_TMP/cover-$size.png"
    xdotool key ctrl+s
    dialog=$(wait_dialog) || fail "$size: Ctrl+S opened no dialog"
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$out"
    xdotool key Return
    for _ in $(seq 1 100); do
        [ -s "$out" ] && break
        sleep 0.1
    done
    [ -s "$out" ] || fail "$size: Ctrl+S wrote no file"
    [ "$(identify -format %wx%h "$out")" = 560x816 ] || fail "$size: the saved cover is $(identify -format %wx%h "$out")"
    [ "$(pixels_of "$out")" = "$expected" ] || fail "$size: the saved cover is not the renderer's cover of the same texts"
    [ -z "${COVER_E2E_SHOTS:-}" ] || cp "$out" "$COVER_E2E_SHOTS/"

    # The close button at the caption's right end ends the program.
    wait_gone "$dialog" || fail "$size: the save dialog stayed"
    xdotool mousemove --sync $((X + WIDTH - 16)) $((Y + 12)) click 1
    wait_exit "$APP_PID" || fail "$size: the close button did not end the program"
    [ "$EXIT_CODE" -eq 0 ] || fail "$size: exit code $EXIT_CODE after the close button, want 0"
    APP_PID=""
    stop_round
done
echo "small screen test passed"
