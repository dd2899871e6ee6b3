#!/bin/bash
# The main window as a user meets it: centred on the screen with its outer
# size and caption; Esc ends the program with exit code 0; a second start
# opens a second, independent window.
source "$(dirname "$0")/lib.sh"

start_x 1280x1024
start_app
win=$(wait_window "封面工坊") || fail "no main window appeared"

eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 819 ] && [ "$HEIGHT" -eq 868 ] || fail "have size ${WIDTH}x${HEIGHT}, want 819x868"
[ "$X" -eq 230 ] && [ "$Y" -eq 78 ] || fail "have place $X,$Y, want 230,78 ((1280-819)/2, (1024-868)/2)"
name=$(xdotool getwindowname "$win")
[ "$name" = "闲谈客 封面工坊" ] || fail "have caption '$name', want '闲谈客 封面工坊'"

# A second start: a second window, the first one untouched.
first=$APP_PID
"$PROGRAM" >"$E2E_TMP/second.log" 2>&1 &
second=$!
for _ in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name "封面工坊" | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "封面工坊" | wc -l)" -eq 2 ] || fail "a second start did not open a second window"
kill -0 "$first" || fail "the first program ended when the second started"

# Esc closes the focused window and its process ends with 0.
for pid in "$second" "$first"; do
    w=""
    for cand in $(xdotool search --onlyvisible --name "封面工坊"); do
        [ "$(xdotool getwindowpid "$cand" 2>/dev/null)" = "$pid" ] && w=$cand
    done
    [ -n "$w" ] || fail "no window of process $pid"
    xdotool windowfocus --sync "$w"
    xdotool key Escape
    wait_exit "$pid" || fail "Esc did not end process $pid"
    [ "$EXIT_CODE" -eq 0 ] || fail "have exit code $EXIT_CODE after Esc, want 0"
done
APP_PID=""
echo "window test passed"
