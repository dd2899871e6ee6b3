#!/bin/bash
# The Debian package: `cpack -G DEB` builds it from the build tree; lintian
# finds no error in it; its dependencies name the libraries the programs link
# (found by dpkg-shlibdeps) and the fonts; unpacked into a scratch root, it
# holds every file where Debian wants it, and the programs it installs start
# from there (the window skinned with the packaged engine, the renderer
# writing its cover) without writing anything into the scratch root.
source "$COVER_SOURCE_DIR/tests/e2e/lib.sh"
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
ID=io.github.covermaker.CoverMaker

# --- Build -----------------------------------------------------------------
pkgdir=$E2E_TMP/pkg
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$pkgdir" >"$E2E_TMP/cpack.log" 2>&1 \
    || { cat "$E2E_TMP/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$pkgdir"/covermaker_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single covermaker_*.deb: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "covermaker_${COVER_PROJECT_VERSION}_${arch}.deb" ] \
    || fail "package named $(basename "$deb"), want covermaker_${COVER_PROJECT_VERSION}_${arch}.deb"

# --- Checked -----------------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian.log" 2>&1 \
    || { cat "$E2E_TMP/lintian.log" >&2; fail "lintian reports errors"; }
grep '^E:' "$E2E_TMP/lintian.log" >&2 && fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libc6 libstdc++6 fonts-noto-cjk; do
    case ", $depends," in *", $need "* | *", $need,"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done
grep -q "qt6-translations-l10n" <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "qt6-translations-l10n is not recommended"

# --- Unpacked ----------------------------------------------------------------
root=$E2E_TMP/root
dpkg-deb -x "$deb" "$root"
engine=$(cd "$root" && find usr/lib -path '*/covermaker/SkinH_EL.dll')
[ -n "$engine" ] || fail "the skin engine is not in the package's library folder"
for f in usr/bin/covermaker usr/bin/covermaker-render; do
    [ -x "$root/$f" ] || fail "$f is not in the package"
done
for f in usr/share/applications/$ID.desktop usr/share/metainfo/$ID.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$ID.svg usr/share/icons/hicolor/48x48/apps/$ID.png \
    usr/share/doc/covermaker/copyright usr/share/doc/covermaker/changelog.gz; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
done
[ -z "$(find "$root" -path '*/usr/local*' -print -quit)" ] || fail "the package installs into /usr/local"

snapshot() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | sort); }
snapshot >"$E2E_TMP/before.txt"

# The renderer, without a display.
out=$E2E_TMP/out
mkdir "$out"
(unset DISPLAY; "$root/usr/bin/covermaker-render" -o "$out/cover.png") 2>"$E2E_TMP/render.log" \
    || { cat "$E2E_TMP/render.log" >&2; fail "the packaged renderer failed"; }
[ "$(head -c 8 "$out/cover.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] \
    || fail "the packaged renderer wrote no PNG"

# The window: skinned with the packaged engine, Esc ends it with 0.
start_x 1280x1024
start_app "$root/usr/bin/covermaker"
win=$(wait_window "封面工坊") || fail "no main window appeared"
shot_until start window_drawn "$win" start || fail "the window's client area was not drawn"
kill -0 "$APP_PID" || fail "the program ended"
grep -q "covermaker/SkinH_EL.dll\|memfd:" "/proc/$APP_PID/maps" || fail "no skin engine is loaded"
grep -q "$root/$engine\|memfd:" "/proc/$APP_PID/maps" \
    || fail "the engine loaded is not the packaged one: $(grep SkinH_EL "/proc/$APP_PID/maps" | head -n1)"
undecorated() { xprop -id "$1" _MOTIF_WM_HINTS | grep -Eq "= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0(,|$)"; }
undecorated "$win" || fail "the window is not skinned: $(xprop -id "$win" _MOTIF_WM_HINTS)"
end_with_esc "$win"

snapshot >"$E2E_TMP/after.txt"
diff "$E2E_TMP/before.txt" "$E2E_TMP/after.txt" >&2 || fail "the programs wrote into the scratch root"
echo "package test passed"
