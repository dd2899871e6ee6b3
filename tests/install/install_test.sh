#!/bin/bash
# The installed program: `cmake --install` into a temporary prefix puts every
# file where the desktop looks for it; with the prefix read-only, the
# installed program starts skinned (with the engine from its library folder),
# shows on screen exactly the cover the installed renderer draws, ends with 0
# on Esc, and nothing in the prefix changes. Writable, it still writes no
# engine next to itself.
#
# Read-only means read-only for root too: the prefix is bind-mounted read-only
# in a private mount namespace where the system allows it; otherwise it is
# made unwritable (chmod) and, when the test runs as root, the programs run
# as the unprivileged user nobody.
source "$COVER_SOURCE_DIR/tests/e2e/lib.sh"
# A command that fails outside the checks below says which one it was.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
HERE=$COVER_SOURCE_DIR/tests/install
ID=io.github.covermaker.CoverMaker
chmod 755 "$E2E_TMP"
PREFIX=$E2E_TMP/prefix
cleanup_prefix() {
    chmod -R u+w "$PREFIX" 2>/dev/null || true
    cleanup
}
trap cleanup_prefix EXIT

cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.log" || fail "cmake --install failed"

# --- Where everything went -------------------------------------------------
for f in bin/covermaker bin/covermaker-render; do
    [ -x "$PREFIX/$f" ] || fail "$f is not installed"
done
engine=$(cd "$PREFIX" && find . -path '*/covermaker/SkinH_EL.dll' | sed 's|^\./||')
[ -n "$engine" ] || fail "the skin engine is not installed"
case "$engine" in lib*/covermaker/SkinH_EL.dll) ;; *) fail "engine installed at $engine, not under the library folder" ;; esac
[ ! -e "$PREFIX/bin/SkinH_EL.dll" ] || fail "the engine was installed next to the program"
[ -f "$PREFIX/share/applications/$ID.desktop" ] || fail "the desktop entry is not installed"
[ -f "$PREFIX/share/metainfo/$ID.metainfo.xml" ] || fail "the metainfo is not installed"
[ -f "$PREFIX/share/icons/hicolor/scalable/apps/$ID.svg" ] || fail "the scalable icon is not installed"
for size in 16 22 24 32 48 64 128 256; do
    png=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png
    [ -f "$png" ] || fail "no ${size}px icon"
    have=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$have" = "${size}x${size}" ] || fail "the ${size}px icon is $have"
done
desktop-file-validate "$PREFIX/share/applications/$ID.desktop" || fail "the installed desktop entry does not validate"
appstreamcli validate-tree --no-net "$PREFIX" >"$E2E_TMP/tree.log" 2>&1 \
    || { cat "$E2E_TMP/tree.log" >&2; fail "the installed tree does not validate"; }

# The installed engine is the image the programs carry, byte for byte: they
# take it from the library folder as it is (by its path from bin/, see
# runpath_test.sh for their run paths) and write nothing next to themselves.
cmp -s "$PREFIX/$engine" "$BUILD_DIR/skin/SkinH_EL.image" || fail "the installed engine is not the carried image"

# --- Read-only ---------------------------------------------------------------
MODE=""
if unshare -m --propagation private sh -c \
    'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" "$1" && ! touch "$1/bin/.probe" 2>/dev/null' \
    sh "$PREFIX" 2>/dev/null; then
    MODE=mount
fi
chmod -R a-w "$PREFIX"
if [ -z "$MODE" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null || fail "no way to run as an unprivileged user (setpriv missing)"
        MODE=user
    else
        MODE=plain
    fi
fi
# run_ro PROGRAM ARGS...: runs an installed program with the prefix read-only.
run_ro() {
    case $MODE in
    mount)
        exec unshare -m --propagation private sh -c \
            'p=$1; shift; mount --bind "$p" "$p" && mount -o remount,ro,bind "$p" "$p" && exec "$@"' sh "$PREFIX" "$@" ;;
    user)
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent "$@" ;;
    plain)
        exec "$@" ;;
    esac
}
if [ "$MODE" = user ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups touch "$PREFIX/bin/.probe" 2>/dev/null \
        && fail "the prefix is still writable for nobody"
fi
echo "prefix read-only by: $MODE"
snapshot() { (cd "$PREFIX" && find . -printf '%p %y %s %m %T@\n' | sort); }
snapshot >"$E2E_TMP/before.txt"

# --- The installed renderer, without a display -------------------------------
OUT=$E2E_TMP/out
mkdir -m 777 "$OUT"
(unset DISPLAY; run_ro "$PREFIX/bin/covermaker-render" -o "$OUT/cover.png") 2>"$E2E_TMP/render.log" \
    || { cat "$E2E_TMP/render.log" >&2; fail "the installed renderer failed"; }
[ -s "$OUT/cover.png" ] || fail "the installed renderer wrote nothing"

# --- The installed program ------------------------------------------------
start_x 1280x1024
(run_ro "$PREFIX/bin/covermaker") >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
win=$(wait_window "封面工坊") || { cat "$E2E_TMP/app.log" >&2; fail "no main window appeared"; }
shot_until start window_drawn "$win" start || fail "the window's client area was not drawn"
kill -0 "$APP_PID" || fail "the program ended"

# Skinned: the engine the process mapped is the installed one, and the
# window asks the window manager for no decorations (the skin draws the
# frame and caption itself).
grep -q "$(realpath "$PREFIX/$engine")" "/proc/$APP_PID/maps" || fail "the installed engine is not loaded"
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
case "$hints" in *"= "*) ;; *) fail "the window sets no window-manager hints: $hints" ;; esac
read -r flags _ decorations _ < <(echo "${hints#*= }" | tr -d ',')
[ $((flags & 2)) -ne 0 ] && [ $((decorations)) -eq 0 ] || fail "the window keeps the window manager's frame: $hints"

# What the window shows is exactly what the installed renderer drew (on a
# busy machine the first paint may still be on its way: a few tries).
eval "$(xdotool getwindowgeometry --shell "$win")"
same=""
for _ in $(seq 1 10); do
    import -window root -depth 8 "$E2E_TMP/shot.ppm"
    if python3 "$HERE/screen_canvas.py" "$E2E_TMP/shot.ppm" "$OUT/cover.png" "$X" "$Y" 2>"$E2E_TMP/canvas.log"; then
        same=yes
        break
    fi
    sleep 0.5
done
[ -n "$same" ] || fail "the window's cover differs from the renderer's: $(cat "$E2E_TMP/canvas.log")"

end_with_esc "$win"

snapshot >"$E2E_TMP/after.txt"
diff "$E2E_TMP/before.txt" "$E2E_TMP/after.txt" >&2 || fail "the prefix changed"

# --- Writable: still nothing next to the program -----------------------------
chmod -R u+w "$PREFIX"
("$PREFIX/bin/covermaker") >"$E2E_TMP/app2.log" 2>&1 &
APP_PID=$!
win=$(wait_window "封面工坊") || { cat "$E2E_TMP/app2.log" >&2; fail "no main window appeared (writable prefix)"; }
grep -q "$(realpath "$PREFIX/$engine")" "/proc/$APP_PID/maps" || fail "the installed engine is not loaded (writable prefix)"
xdotool windowfocus --sync "$win"
xdotool key Escape
wait_exit "$APP_PID" || fail "Esc did not end the program (writable prefix)"
APP_PID=""
[ ! -e "$PREFIX/bin/SkinH_EL.dll" ] || fail "an engine was written next to the installed program"
echo "install test passed"
