#!/bin/bash
# Installs what building and running need, builds the three programs (the
# window, covermaker; the renderer, covermaker-render; the cover server,
# covermaker-serve) and starts the window.
# A new build tree is configured without the tests and benchmarks, which need
# more packages (scripts/test.sh adds them); a tree configured before keeps
# its settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
options=()
[ -f "$root/build/CMakeCache.txt" ] || options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCOVER_BENCH=OFF)
cmake -S "$root" -B "$root/build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/build"
echo "Built: $root/build/app/covermaker, $root/build/render/covermaker-render" \
  "and $root/build/serve/covermaker-serve." >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on (DISPLAY is not set): see Troubleshooting in README.md." >&2
  exit 1
fi
exec "$root/build/app/covermaker"
