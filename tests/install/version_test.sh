#!/bin/bash
# The version is 1.0.0.0 wherever it appears: the project (CMake), the
# programs themselves, the AppStream release and the Windows resource file
# (fixed part and string table).
set -euo pipefail
WANT=1.0.0.0
SRC=${COVER_SOURCE_DIR:?}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "${COVER_PROJECT_VERSION:?}" = "$WANT" ] || fail "CMake project version is $COVER_PROJECT_VERSION"

have=$("${COVER_RENDER_PROGRAM:?}" --version)
[ "$have" = "covermaker-render $WANT" ] || fail "the renderer says '$have'"
# The main program ignores its command line; its version is the same
# string, compiled into the same library (checked by the widget tests).

metainfo=$SRC/assets/desktop/io.github.covermaker.CoverMaker.metainfo.xml
releases=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | sed 's/.*version="\([^"]*\)"/\1/')
[ "$(echo "$releases" | head -n1)" = "$WANT" ] || fail "the newest release in the metainfo is '$(echo "$releases" | head -n1)'"

rc=$SRC/assets/windows/covermaker.rc
comma=${WANT//./,}
grep -Eq "^\s*FILEVERSION\s+$comma\s*$" "$rc" || fail "FILEVERSION in $rc is not $comma"
grep -Eq "^\s*PRODUCTVERSION\s+$comma\s*$" "$rc" || fail "PRODUCTVERSION in $rc is not $comma"
grep -Fq "VALUE \"FileVersion\", \"$WANT\"" "$rc" || fail "FileVersion string in $rc is not $WANT"
grep -Fq "VALUE \"ProductVersion\", \"$WANT\"" "$rc" || fail "ProductVersion string in $rc is not $WANT"
# Every version-looking number in the file is this one.
others=$(grep -Eo '[0-9]+[.,][0-9]+[.,][0-9]+[.,][0-9]+' "$rc" | tr ',' '.' | sort -u)
[ "$others" = "$WANT" ] || fail "other versions in $rc: $others"
echo "version test passed"
