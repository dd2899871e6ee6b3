#!/bin/bash
# The program under the locales it meets: LANG=zh_CN.UTF-8, LANG=C,
# LANG=C.UTF-8 and no LANG at all (a bare root shell, a container). Under
# each, the window comes up with its caption in both title properties (the
# legacy one too, which older window managers and taskbars show), the file
# dialog of "加载课本图片" is captioned in Chinese (Qt's "Open" translated;
# its buttons, labels and columns are checked in the widget test
# ChineseToolkitTexts), and Esc ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"

start_x 1280x1024
for lang in zh_CN.UTF-8 C C.UTF-8 ""; do
    if [ -n "$lang" ]; then
        env -u LC_ALL -u LANGUAGE LANG="$lang" "$PROGRAM" >"$E2E_TMP/app.log" 2>&1 &
    else
        env -u LC_ALL -u LANGUAGE -u LANG "$PROGRAM" >"$E2E_TMP/app.log" 2>&1 &
    fi
    APP_PID=$!
    win=$(wait_window "封面工坊") || fail "LANG=$lang: no main window appeared"
    title=$(window_title "$win")
    [ "$title" = "闲谈客 封面工坊" ] || fail "LANG=$lang: have caption '$title'"
    title=$(legacy_title "$win")
    [ "$title" = "闲谈客 封面工坊" ] || fail "LANG=$lang: have legacy caption '$title'"
    # Space on 按钮1 (it has the focus at start) opens the file dialog.
    xdotool windowfocus --sync "$win"
    xdotool key space
    dialog=""
    for _ in $(seq 1 50); do
        for cand in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
            [ "$cand" != "$win" ] && dialog=$cand
        done
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "LANG=$lang: the file dialog did not open"
    title=$(window_title "$dialog")
    [ "$title" = "打开" ] || fail "LANG=$lang: have dialog caption '$title', want '打开'"
    close_dialog "$dialog" || fail "LANG=$lang: Esc did not close the file dialog"
    end_with_esc "$win" "LANG=$lang"
done
echo "locale test passed"
