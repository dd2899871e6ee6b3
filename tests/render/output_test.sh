#!/bin/bash
# covermaker-render writes only where it is asked, in the format the name
# asks for, reads its texts only from a small regular file, says what went
# wrong with an exit status its help documents, and runs only the engine it
# carries. One row per case; each row runs the renderer with a time limit.
set -uo pipefail
R=${COVER_RENDER_PROGRAM:?}
MARKER_ENGINE=${COVER_MARKER_ENGINE:?}
T=$(mktemp -d)
chmod 755 "$T"
trap 'cd /; rm -rf "$T"' EXIT
cd "$T"
failures=0
fail() {
    echo "FAIL: $ROW: $*" >&2
    failures=$((failures + 1))
}
skip() { echo "skipped: $ROW: $*"; }

# render WANT_STATUS ARGS...: runs the renderer; its error output in $T/err.
render() {
    local want=$1 have
    shift
    timeout 60 "$R" "$@" 2>"$T/err"
    have=$?
    [ "$have" -eq 124 ] && { fail "no end within 60 s"; return; }
    [ "$have" -eq "$want" ] || fail "exit status $have, want $want: $(cat "$T/err")"
}
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
is_jpeg() { [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')" = ffd8ff ]; }
says() { grep -Fq -- "$1" "$T/err" || fail "the message does not say '$1': $(cat "$T/err")"; }
no_temporary() { [ -z "$(find "$1" -name '.*' -newer "$T/start" ! -name . 2>/dev/null)" ] || fail "a temporary file was left in $1"; }
touch "$T/start"

# --- Formats by name ----------------------------------------------------------
ROW="png by name"; render 0 -o cover.png; is_png cover.png || fail "not PNG"
ROW="jpeg by name, any case"
for name in a.jpg b.JPG c.jpeg d.JpEg; do
    render 0 -o "$name"; is_jpeg "$name" || fail "$name is not JPEG"
done
ROW="other names: PNG, and says so"; render 0 -o cover.webp; is_png cover.webp || fail "not PNG"; says "writing PNG"
ROW="- to a pipe"
timeout 60 "$R" -o - 2>"$T/err" | cat >piped.out
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "exit status ${PIPESTATUS[0]}: $(cat "$T/err")"
is_png piped.out || fail "standard output is not PNG"
[ ! -e ./- ] || fail "a file named - was written"

# --- Where it writes ------------------------------------------------------------
ROW="existing file: replaced whole, mode kept"
echo old >kept.png
chmod 640 kept.png
render 0 -o kept.png
is_png kept.png || fail "not replaced"
[ "$(stat -c %a kept.png)" = 640 ] || fail "mode $(stat -c %a kept.png), want 640"
no_temporary "$T"

ROW="named pipe: written into it, read back"
mkfifo fifo
timeout 60 cat fifo >fifo.out &
reader=$!
render 0 -o fifo
wait "$reader"
[ -p fifo ] || fail "the pipe was replaced"
is_png fifo.out || fail "what came through the pipe is not PNG"

ROW="character device"
render 0 -o /dev/null
[ -c /dev/null ] || fail "/dev/null is no longer a character device"

ROW="symbolic link: the target is written, the link stays"
echo old >target.png
ln -s target.png link.png
render 0 -o link.png
[ -L link.png ] || fail "the link was replaced"
is_png target.png || fail "the target was not written"

ROW="directory"; mkdir dir.png; render 1 -o dir.png; says "dir.png"
ROW="missing folder"; render 1 -o nowhere/cover.png; says "nowhere/cover.png"

ROW="full disk: the old file stays"
if [ "$(id -u)" -eq 0 ] && ! unshare -m --propagation private true 2>/dev/null; then
    # In a chroot whose root is no mount point, no private mount namespace.
    skip "no private mount namespace here"
elif [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    mkdir full
    # A tiny file system of our own, in a mount namespace of our own.
    unshare -m --propagation private bash -c '
        mount -t tmpfs -o size=64k tmpfs full || exit 3
        echo old >full/kept.png
        echo old >full/target.png
        ln -s target.png full/link.png
        head -c 1M /dev/zero >full/filler 2>/dev/null
        timeout 60 "$1" -o full/kept.png 2>"$2/err.kept"; echo $? >"$2/rc.kept"
        timeout 60 "$1" -o full/link.png 2>"$2/err.link"; echo $? >"$2/rc.link"
        cat full/kept.png >"$2/kept.after"; cat full/target.png >"$2/target.after"
        ls -A full >"$2/full.list"' bash "$R" "$T"
    if [ $? -eq 3 ]; then
        skip "no tmpfs can be mounted here"
    else
        [ "$(cat rc.kept)" = 1 ] || fail "exit status $(cat rc.kept) for a file, want 1: $(cat err.kept)"
        [ "$(cat rc.link)" = 1 ] || fail "exit status $(cat rc.link) through a link, want 1: $(cat err.link)"
        [ "$(cat kept.after)" = old ] || fail "the old file was lost"
        [ "$(cat target.after)" = old ] || fail "the link's target was damaged"
        [ "$(tr '\n' ' ' <full.list)" = "filler kept.png link.png target.png " ] || fail "left behind: $(cat full.list)"
        grep -q "No space left" err.kept || fail "the message does not say why: $(cat err.kept)"
    fi
else
    skip "needs root to mount a small file system"
fi

ROW="link planted by another user in a shared folder"
# Debian turns the kernel's protection of links in shared folders on; a
# machine that has it off gets it on for this row only, and back as it was.
protection=/proc/sys/fs/protected_symlinks
if [ "$(id -u)" -ne 0 ]; then
    skip "needs root"
elif ! was=$(cat "$protection" 2>/dev/null); then
    skip "the kernel does not say whether it protects links"
else
    [ "$was" = 1 ] || echo 1 >"$protection" 2>/dev/null || true
    if [ "$(cat "$protection")" != 1 ]; then
        skip "the system does not protect links (fs.protected_symlinks is not 1) and can't be told to"
    else
        mkdir -m 1777 shared
        echo precious >precious.txt
        setpriv --reuid=nobody --regid=nogroup --clear-groups ln -s "$T/precious.txt" shared/cover.png
        render 1 -o shared/cover.png
        [ "$(cat precious.txt)" = precious ] || fail "the link's target was overwritten"
        [ -L shared/cover.png ] || fail "the planted link was replaced"
    fi
    [ "$was" = 1 ] || echo "$was" >"$protection" 2>/dev/null || true
fi

# --- What it reads -----------------------------------------------------------------
ROW="-t on a pipe"; mkfifo texts.fifo; render 1 -t texts.fifo -o t.png; says "not a regular file"
[ ! -e t.png ] || fail "a cover was written"
ROW="-t over 1 MiB"; head -c 2M /dev/zero >big.json; render 1 -t big.json -o t.png; says "larger than 1 MiB"
ROW="-t JSON"; printf '{"subject": "语文"}' >ok.json; render 0 -t ok.json -o t.png; is_png t.png || fail "not PNG"
ROW="-i not a picture"; echo hello >notes.jpg; render 1 -i notes.jpg -o i.png
says "notes.jpg: not a picture"
[ ! -e i.png ] || fail "a cover with an empty frame was written"
ROW="-i cut short"; printf 'BM\0\0\0\0' >cut.bmp; render 1 -i cut.bmp -o i.png; says "cut.bmp: the picture ends"
ROW="-i missing"; render 1 -i missing.gif -o i.png; says "missing.gif: no such file"
# What the name turned out to be, not "empty": nothing is read from any of these.
ROW="-i on a pipe"; mkfifo pic.fifo; render 1 -i pic.fifo -o i.png; says "pic.fifo: not a regular file (a named pipe)"
ROW="-i a device"; render 1 -i /dev/zero -o i.png; says "/dev/zero: not a regular file (a character device)"
ROW="-i a folder"; mkdir pictures; render 1 -i pictures -o i.png; says "pictures: not a regular file (a folder)"
ROW="-i empty"; : >empty.png; render 1 -i empty.png -o i.png; says "empty.png: the file is empty"
ROW="-i 300 MiB"; truncate -s 300M huge.png; render 1 -i huge.png -o i.png; says "huge.png: the file is too large"
rm -f huge.png
[ ! -e i.png ] || fail "a cover was written"

# --- Usage, version, exit status ----------------------------------------------------
ROW="--version"
have=$("$R" --version) || fail "exit status $?"
[[ $have =~ ^covermaker-render\ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "says '$have'"
ROW="bad usage"; render 2 --frobnicate; render 2
ROW="--help documents every exit status"
"$R" --help >help.txt || fail "exit status $?"
for code in 0 1 2; do grep -Eq "^  $code  " help.txt || fail "exit status $code is not documented"; done

# --- The engine -------------------------------------------------------------------------
ROW="a foreign library beside the renderer never runs"
mkdir run
cp "$R" run/covermaker-render
cp "$MARKER_ENGINE" run/SkinH_EL.dll
before=$(sha256sum run/SkinH_EL.dll)
SKIN_TEST_MARKER=$T/marker timeout 60 run/covermaker-render -o e.png 2>err; rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ ! -e marker ] || fail "the foreign library ran"
[ "$(sha256sum run/SkinH_EL.dll)" = "$before" ] || fail "the renderer wrote into its folder"
[ "$(ls run | wc -l)" -eq 2 ] || fail "left in its folder: $(ls run)"

ROW="unknown run directory: the engine's error, nothing written"
# A folder deeper than the kernel reports an executable's path from.
deep=$T/deep
mkdir "$deep"
(
    cd "$deep" || exit 1
    for _ in $(seq 1 20); do
        d=$(printf 'd%.0s' $(seq 1 250))
        mkdir "$d" && cd "$d" || exit 1
    done
    cp "$R" ./covermaker-render
    timeout 60 ./covermaker-render -o "$T/deep.png" 2>"$T/err"; echo $? >"$T/rc.deep"
    timeout 60 ./covermaker-render --no-skin -o "$T/deep-plain.png" 2>"$T/err.plain"; echo $? >"$T/rc.plain"
    ls -A >"$T/deep.list"
)
[ "$(cat rc.deep)" = 1 ] || fail "exit status $(cat rc.deep), want 1: $(cat err)"
says "无法找到指定DLL库文件"
[ ! -e /SkinH_EL.dll ] || fail "an engine was written into the root folder"
[ "$(cat rc.plain)" = 0 ] || fail "without the skin: exit status $(cat rc.plain): $(cat err.plain)"
[ "$(cat deep.list)" = covermaker-render ] || fail "left beside the program: $(cat deep.list)"

echo "$failures faults"
[ "$failures" -eq 0 ]
