#!/bin/bash
# Lays out the container's final root file system in DEST from a built tree:
# the server and the renderer, the skin engine they carry, every shared
# library they and Qt's offscreen platform plugin load, the Noto CJK faces the
# cover is drawn in with fontconfig's settings and a cache built for them, and
# a passwd entry for the unprivileged user the image runs as. Nothing else:
# no shell, no package manager.
#   stage.sh BUILD_DIR DEST
set -euo pipefail
build=$1
dest=$2
mkdir -p "$dest"

# Debian 12's merged /usr: /lib and /lib64 are links into /usr, so the
# loader's path in the programs (/lib64/ld-linux-x86-64.so.2) and the
# libraries' paths as ldd prints them (/lib/...) all lead into /usr.
mkdir -p "$dest/usr/lib" "$dest/usr/lib64"
for l in lib lib64; do [ -e "$dest/$l" ] || ln -s "usr/$l" "$dest/$l"; done

programs=("$build/serve/covermaker-serve" "$build/render/covermaker-render")
install -D -m 0755 -s -t "$dest/usr/bin" "${programs[@]}"
# Found by the programs at ../lib/covermaker from their own folder; a copy
# that matches what they carry is used where it lies (read-only is fine).
install -D -m 0644 "$build/skin/SkinH_EL.image" "$dest/usr/lib/covermaker/SkinH_EL.dll"

qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
offscreen="$qt_plugins/platforms/libqoffscreen.so"
install -D -m 0644 "$offscreen" "$dest$offscreen"

# Every library the programs and the plugin need, with the dynamic loader.
# ldd prints "name => /path (addr)" and the loader as "/path (addr)".
copy_closure() {
  ldd "$1" | awk '/=> \// {print $3} /^\t\/[^ ]+ \(/ {print $1}' | while read -r lib; do
    real=$(readlink -f "$lib")
    [ -e "$dest$real" ] || install -D -m 0755 "$real" "$dest$real"
    # Keep the name the loader asks for, as a link to the file.
    [ -e "$dest$lib" ] || ln -s "$real" "$dest$lib"
  done
}
for f in "${programs[@]}" "$offscreen" "$build/skin/SkinH_EL.image"; do copy_closure "$f"; done
# The stored layout's texts and face names are GBK, read as GB18030 (its
# superset): glibc's converter is a module that iconv loads, which ldd does
# not see. Without it every face would fall back to the sans one.
gconv=$(dirname "$(readlink -f "$(ldd "${programs[0]}" | awk '/libc\.so/ {print $3}')")")/gconv
install -D -m 0644 -t "$dest$gconv" "$gconv/GB18030.so" "$gconv/gconv-modules.cache"

# The faces the cover uses (sans and serif, regular and bold) and
# fontconfig's settings; the cache is built here, as the running image's
# root file system is read-only.
mkdir -p "$dest/etc" "$dest/usr/share/fonts/opentype/noto"
cp -a /usr/share/fonts/opentype/noto/Noto{Sans,Serif}CJK-{Regular,Bold}.ttc "$dest/usr/share/fonts/opentype/noto/"
# /etc/fonts/conf.d links into /usr/share/fontconfig: without those rules
# the glyphs would be drawn with other hinting than the renderer's on a
# desktop, and the covers' bytes would differ.
cp -a /etc/fonts "$dest/etc/"
mkdir -p "$dest/usr/share/fontconfig"
cp -a /usr/share/fontconfig/conf.avail "$dest/usr/share/fontconfig/"
# fontconfig trusts a cache only while its folder's time matches to the
# nanosecond; image layers keep whole seconds, so the folders get a whole
# second before the cache is built.
find "$dest/usr/share/fonts" -exec touch -h -d "@$(date +%s)" {} +
mkdir -p "$dest/var/cache/fontconfig"
fc-cache --sysroot "$dest" -s -f >/dev/null

# The unprivileged user; a home and /tmp exist for a writable run (the image
# also runs with a read-only root and nothing writable at all).
mkdir -p "$dest/home/covermaker" "$dest/tmp" "$dest/run/user/10001"
chmod 1777 "$dest/tmp"
# Qt wants a runtime folder of the user's own, mode 0700; it needn't be
# writable, only there.
chmod 0700 "$dest/run/user/10001"
chown 10001:10001 "$dest/run/user/10001"
printf 'root:x:0:0:root:/root:/usr/sbin/nologin\ncovermaker:x:10001:10001:covermaker:/home/covermaker:/usr/sbin/nologin\n' >"$dest/etc/passwd"
printf 'root:x:0:\ncovermaker:x:10001:\n' >"$dest/etc/group"
chown 10001:10001 "$dest/home/covermaker"
