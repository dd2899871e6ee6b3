#!/bin/bash
# Refreshes the test picture corpus (tests/data/corpus) from ../shared/corpus,
# the folder it was first copied from, when that folder is present.
#
#   scripts/refresh-corpus.sh [source folder]
#
# - A picture file that is missing here or whose bytes differ is copied (the
#   upstream folder is the only place these files are edited). Files are never
#   deleted here: a test may still name them.
# - README.md is taken as it is.
# - MANIFEST.tsv here is the project's own: the upstream MANIFEST.tsv plus the
#   rows of the upstream MANIFEST-next.tsv that the decoders support and that
#   were merged in. Every row here that upstream also lists is replaced by
#   upstream's version (corrections flow in); upstream's new MANIFEST.tsv rows
#   are appended. MANIFEST-next.tsv here keeps only the upstream "next" rows
#   not merged yet; merge those by hand once the code supports them.
#
# With nothing to do it says so and changes nothing; the result is the same
# however often it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-$root/../shared/corpus}
dst=$root/tests/data/corpus

if [[ ! -d $src ]]; then
    echo "refresh-corpus: no $src; the copy in tests/data/corpus stays as it is"
    exit 0
fi
src=$(cd "$src" && pwd)

header=$(head -n1 "$dst/MANIFEST.tsv")
for m in MANIFEST.tsv MANIFEST-next.tsv; do
    if [[ -f $src/$m && $(head -n1 "$src/$m") != "$header" ]]; then
        echo "refresh-corpus: the columns of $src/$m changed; update the tests that read it first" >&2
        exit 1
    fi
done

copied=0
while IFS= read -r -d '' f; do
    rel=${f#"$src"/}
    case $rel in MANIFEST.tsv | MANIFEST-next.tsv) continue ;; esac
    if [[ ! -f $dst/$rel ]] || ! cmp -s "$f" "$dst/$rel"; then
        mkdir -p "$(dirname "$dst/$rel")"
        cp "$f" "$dst/$rel"
        chmod u+w,go+r "$dst/$rel"
        echo "  $rel"
        copied=$((copied + 1))
    fi
done < <(find "$src" -type f -print0 | sort -z)

upMain=$src/MANIFEST.tsv
upNext=$src/MANIFEST-next.tsv
[[ -f $upNext ]] || upNext=/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Rows are keyed by their first column, the path.
awk -F'\t' -v OFS='\t' '
    FILENAME == ARGV[1] { if (FNR > 1) up[$1] = $0; next }   # upstream MANIFEST.tsv
    FILENAME == ARGV[2] { if (FNR > 1) up[$1] = $0; next }   # upstream MANIFEST-next.tsv
    FNR == 1 { print; next }                                 # ours
    { seen[$1] = 1; print ($1 in up) ? up[$1] : $0 }
    END {
        while ((getline line < ARGV[1]) > 0) {
            if (++n == 1) continue
            split(line, f, "\t")
            if (!(f[1] in seen)) print line
        }
    }' "$upMain" "$upNext" "$dst/MANIFEST.tsv" >"$tmp/main"

awk -F'\t' '
    FILENAME == ARGV[1] { have[$1] = 1; next }
    FNR == 1 || !($1 in have) { print }' "$tmp/main" "$upNext" >"$tmp/next"
[[ -s $tmp/next ]] || printf '%s\n' "$header" >"$tmp/next"

changed=0
for m in main:MANIFEST.tsv next:MANIFEST-next.tsv; do
    if ! cmp -s "$tmp/${m%%:*}" "$dst/${m#*:}"; then
        cp "$tmp/${m%%:*}" "$dst/${m#*:}"
        echo "  ${m#*:}"
        changed=$((changed + 1))
    fi
done

if ((copied + changed == 0)); then
    echo "refresh-corpus: tests/data/corpus is up to date with $src"
else
    echo "refresh-corpus: $copied file(s) and $changed manifest(s) refreshed from $src; run the corpus test"
fi
