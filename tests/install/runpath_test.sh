#!/bin/bash
# Run paths: every program and library in the build tree and in an installed
# prefix finds its libraries relative to itself ($ORIGIN) or in the system's
# folders. An empty entry is read by the loader as the current directory, and
# a relative one from wherever the user stands: either lets a library planted
# there run inside the program. An absolute one ties the file to one tree.
set -uo pipefail
BUILD=${COVER_BUILD_DIR:?}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failures=0
checked=0

# check FILE: every DT_RUNPATH / DT_RPATH entry starts with $ORIGIN.
check() {
    local file=$1 line list entry
    while read -r line; do
        list=${line##*\[}
        list=${list%\]}
        # An empty list, or empty entries anywhere in it (leading, trailing, doubled).
        if [ -z "$list" ] || [[ $list == :* || $list == *: || $list == *::* ]]; then
            echo "FAIL: $file: empty run-path entry in [$list]" >&2
            failures=$((failures + 1))
        fi
        IFS=: read -ra entries <<<"$list"
        for entry in "${entries[@]}"; do
            case "$entry" in
            '' ) ;;
            '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            /*) echo "FAIL: $file: absolute run-path entry $entry" >&2; failures=$((failures + 1)) ;;
            *) echo "FAIL: $file: relative run-path entry $entry" >&2; failures=$((failures + 1)) ;;
            esac
        done
    done < <(readelf -d "$file" 2>/dev/null | grep -E '\((RUNPATH|RPATH)\)')
    checked=$((checked + 1))
}

# elf_files DIR: the ELF executables and shared objects under DIR, without
# CMake's own probes.
elf_files() {
    find "$1" -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.so*' -o -name '*.dll' \) -print |
        while read -r f; do
            [ "$(head -c4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$f"
        done
}

while read -r f; do check "$f"; done < <(elf_files "$BUILD")
for prog in app/covermaker render/covermaker-render; do
    [ -x "$BUILD/$prog" ] || { echo "FAIL: $prog is not built" >&2; failures=$((failures + 1)); }
done

cmake --install "$BUILD" --prefix "$TMP/prefix" >"$TMP/install.log" || { cat "$TMP/install.log" >&2; exit 1; }
installed=0
while read -r f; do check "$f"; installed=$((installed + 1)); done < <(elf_files "$TMP/prefix")
[ "$installed" -ge 2 ] || { echo "FAIL: only $installed installed programs found" >&2; failures=$((failures + 1)); }

echo "$checked files checked, $failures faults"
[ "$failures" -eq 0 ]
