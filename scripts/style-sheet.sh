#!/usr/bin/env bash
# Draws the README's picture of the cover styles: one cover per style from
# covermaker-render, each with its own subject as the title, at half size
# side by side (ImageMagick's montage).
#   scripts/style-sheet.sh [RENDERER] [OUT]
# RENDERER defaults to build/render/covermaker-render, OUT to
# docs/cover-styles.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=${1:-$root/build/render/covermaker-render}
out=${2:-$root/docs/cover-styles.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

covers=()
for style in 语文 数学 英语 物理 化学 历史; do
  printf '{"subject": "%s"}' "$style" >"$work/texts.json"
  "$render" --style "$style" -t "$work/texts.json" -o "$work/$style.png"
  covers+=("$work/$style.png")
done
montage "${covers[@]}" -tile 6x1 -geometry 280x408+4+0 -background white -depth 8 "$out"
echo "$out"
