#!/bin/bash
# Takes a screenshot of the main window as it comes up: starts the program
# on a private X server, waits for its window, lets it paint, and writes
# the window's pixels to a PNG.
#
# Usage: tests/e2e/screenshot.sh BUILD_DIR [OUT.png]   (default: ./covermaker.png)
set -euo pipefail

export COVER_BUILD_DIR=${1:?usage: screenshot.sh BUILD_DIR [OUT.png]}
OUT=${2:-$PWD/covermaker.png}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$HERE/lib.sh"

[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
start_x 1280x1024
start_app
WINDOW=$(wait_window "封面工坊") || fail "the main window did not come up"
# The window is mapped before its first paint has reached the server: taken
# once its client area is drawn and the screen has stopped changing.
shot_until start window_drawn "$WINDOW" start || fail "the window was not drawn"
shot_still start || fail "the screen keeps changing after start"
import -window "$WINDOW" "$OUT"
echo "$OUT"
