#!/bin/bash
# Installs the page checks' npm packages, exactly as package-lock.json pins
# them, into COVER_NPM_DIR (in the build tree, never the source tree);
# again only when the lock file changed. No package runs an install script
# and none downloads a browser: the checks use the system's Chromium.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${COVER_NPM_DIR:?}
for tool in node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: run scripts/deps.sh --test" >&2
    exit 1
  fi
done
mkdir -p "$dir"
# The stamp is written only once an install finished.
want=$(cat "$here/package.json" "$here/package-lock.json" | sha256sum)
if [ -d "$dir/node_modules" ] && [ "$(cat "$dir/installed.stamp" 2>/dev/null)" = "$want" ]; then
  echo "npm packages up to date in $dir"
  exit 0
fi
rm -f "$dir/installed.stamp"
cp "$here/package.json" "$here/package-lock.json" "$dir/"
cd "$dir"
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_HEADLESS_SHELL_DOWNLOAD=1
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
echo "$want" >installed.stamp
echo "npm packages installed in $dir with node $(node --version), npm $(npm --version)"
