#!/bin/bash
# Installs the Debian packages the project needs that are not installed yet.
#   deps.sh          building, running and testing
#   deps.sh --bench  also what the benchmarks compare against
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libjpeg62-turbo-dev libspng-dev libwebp-dev liblzma-dev libgtest-dev libbenchmark-dev
  fonts-noto-cjk
  clang libclang-rt-dev
  xvfb xdotool x11-utils xauth imagemagick python3
  desktop-file-utils appstream
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libjpeg-turbo-progs libvips-tools hyperfine time qt6-image-formats-plugins)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "deps.sh: run as root to install packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
