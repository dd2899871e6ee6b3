#!/bin/bash
# Checks that the tracked C and C++ files are formatted as .clang-format says,
# and lists those that are not (exit 1). Nothing is changed; to format a file:
#   clang-format -i FILE
# The style is clang-format 14's (Debian 12, scripts/deps.sh --test); another
# version may lay out a few lines differently.
#
# Usage: scripts/check-format.sh [file...]   (default: every tracked C/C++ file)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
    echo "check-format: $format not found (scripts/deps.sh --test installs it)" >&2
    exit 2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
fi

unformatted=()
for f in "${files[@]}"; do
    if ! "$format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
        unformatted+=("$f")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    printf '%s\n' "${unformatted[@]}"
    echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format" \
         "(clang-format -i FILE formats one)" >&2
    exit 1
fi
