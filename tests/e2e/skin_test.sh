#!/bin/bash
# The program starts skinned: the engine is written next to the program, the
# caption is the engine's own (the window asks the window system for no
# decorations and its top rows are the skin's caption), dragging the caption
# moves the window, the engine's close button ends the program with exit
# code 0, and the file dialog of "加载课本图片" carries the same frame.
# A library planted under the engine's name never runs. Without the engine
# and with a run directory it can't be written to, start-up ends in the
# fatal-error box (exit code 255) and the window never appears.
source "$(dirname "$0")/lib.sh"
pixels="$(dirname "$0")/pixels.py"

# A run directory of our own, so the engine write-out is seen from scratch.
rundir="$E2E_TMP/run"
mkdir -p "$rundir"
cp "$PROGRAM" "$rundir/covermaker"

start_x 1280x1024
start_app "$rundir/covermaker"
win=$(wait_window "封面工坊") || fail "no main window appeared"
[ -f "$rundir/SkinH_EL.dll" ] || fail "the engine was not written next to the program"
# _MOTIF_WM_HINTS: flags, functions, decorations; no decorations at all.
undecorated() { xprop -id "$1" _MOTIF_WM_HINTS | grep -Eq "= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0(,|$)"; }
undecorated "$win" \
    || fail "the window still asks for window-system decorations: $(xprop -id "$win" _MOTIF_WM_HINTS)"

eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 819 ] && [ "$HEIGHT" -eq 868 ] || fail "have size ${WIDTH}x${HEIGHT}, want 819x868"
# Skin 25 draws a dark burgundy caption across the top of the window.
# Mapped is not yet painted: the caption is looked at until it shows (5 s).
burgundy() { [ "$r" -gt $((g + 40)) ] && [ "$r" -lt 200 ]; }
for _ in $(seq 1 25); do
    import -window root -depth 8 "$E2E_TMP/start.ppm"
    read -r r g b < <(python3 "$pixels" colour "$E2E_TMP/start.ppm" $((X + 200)) $((Y + 12)))
    burgundy && break
    sleep 0.2
done
burgundy || fail "have caption colour $r,$g,$b, want the skin's burgundy"

# Drag the caption by (+30, +20), then by as much again: each step waits
# until the window has followed the mouse.
x0=$X
y0=$Y
at() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$X" -eq "$1" ] && [ "$Y" -eq "$2" ]
}
xdotool mousemove $((x0 + 300)) $((y0 + 12)) mousedown 1
xdotool mousemove $((x0 + 330)) $((y0 + 32))
poll 10 at $((x0 + 30)) $((y0 + 20)) || fail "have the window at $X,$Y during the drag, want $((x0 + 30)),$((y0 + 20))"
xdotool mousemove $((x0 + 360)) $((y0 + 52))
poll 10 at $((x0 + 60)) $((y0 + 40)) || fail "have the window at $X,$Y after the drag, want $((x0 + 60)),$((y0 + 40))"
xdotool mouseup 1

# Space on 按钮1 (it has the focus at start) opens the file dialog.
xdotool windowfocus --sync "$win"
xdotool key space
dialog=""
for _ in $(seq 1 50); do
    for cand in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        [ "$cand" != "$win" ] && [ "$(xdotool getwindowname "$cand")" != "" ] && dialog=$cand
    done
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "the file dialog did not open"
undecorated "$dialog" || fail "the file dialog has no skin frame"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
for _ in $(seq 1 25); do
    import -window root -depth 8 "$E2E_TMP/dialog.ppm"
    read -r r g b < <(python3 "$pixels" colour "$E2E_TMP/dialog.ppm" $((X + 100)) $((Y + 12)))
    [ "$r" -gt $((g + 40)) ] && break
    sleep 0.2
done
[ "$r" -gt $((g + 40)) ] || fail "have dialog caption colour $r,$g,$b, want the skin's burgundy"
close_dialog "$dialog" || fail "Esc did not close the file dialog"

# The engine's close button, at the right end of the caption.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH - 20)) $((Y + 15)) click 1
wait_exit "$APP_PID" || fail "the close button did not end the program"
[ "$EXIT_CODE" -eq 0 ] || fail "have exit code $EXIT_CODE after the close button, want 0"
APP_PID=""

# A shared folder where another user planted a library under the engine's
# name, and root starts the program: the planted code never runs, the window
# comes up skinned, and the name holds the real engine again.
if [ "$(id -u)" -eq 0 ]; then
    shared="$E2E_TMP/shared"
    mkdir -m 1777 "$shared"
    cp "$PROGRAM" "$shared/covermaker"
    chmod 755 "$E2E_TMP"
    mkdir -m 777 "$E2E_TMP/marker"
    # The other user can't read the build tree where that lies under /root
    # (mode 700, as in a fresh root's clone): a readable copy first.
    install -m 644 "$BUILD_DIR/tests/widget/skin/marker_engine/SkinH_EL.dll" "$E2E_TMP/planted.dll"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        cp "$E2E_TMP/planted.dll" "$shared/SkinH_EL.dll"
    SKIN_TEST_MARKER="$E2E_TMP/marker/ran" start_app "$shared/covermaker"
    win=$(wait_window "封面工坊") || fail "no main window appeared beside a planted library"
    undecorated "$win" || fail "not skinned beside a planted library"
    [ ! -e "$E2E_TMP/marker/ran" ] || fail "the planted library ran"
    cmp -s "$shared/SkinH_EL.dll" "$BUILD_DIR/skin/SkinH_EL.image" || fail "the planted library was not replaced"
    xdotool windowfocus --sync "$win"
    xdotool key Escape
    wait_exit "$APP_PID" || fail "Esc did not end the program"
    APP_PID=""
fi

# No engine and a run directory nobody may write to: the fatal-error box.
rodir="$E2E_TMP/readonly"
mkdir -p "$rodir"
cp "$PROGRAM" "$rodir/covermaker"
chmod 755 "$E2E_TMP"
chmod 555 "$rodir"
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp "$rodir/covermaker" \
    >"$E2E_TMP/ro.log" 2>&1 &
APP_PID=$!
box=$(wait_window "错误") || fail "no fatal-error box appeared"
[ -z "$(xdotool search --onlyvisible --name "封面工坊" 2>/dev/null)" ] || fail "the main window was shown"
[ ! -e "$rodir/SkinH_EL.dll" ] || fail "an engine was written into the read-only directory"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_exit "$APP_PID" || fail "closing the fatal-error box did not end the program"
[ "$EXIT_CODE" -eq 255 ] || fail "have exit code $EXIT_CODE after the fatal error, want 255 (-1)"
APP_PID=""
echo "skin test passed"
