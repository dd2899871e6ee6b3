#!/bin/bash
# Installs the Debian packages the project needs that are not installed yet.
#   deps.sh          building and running the programs (scripts/run.sh)
#   deps.sh --test   also building and running every test and building the
#                    benchmarks (scripts/test.sh), with the locales the tests
#                    run under
#   deps.sh --bench  also what the benchmarks compare against (bench/run.sh)
set -euo pipefail

level=run
case "${1:-}" in
  "") ;;
  --test) level=test ;;
  --bench) level=bench ;;
  *) echo "usage: deps.sh [--test|--bench]" >&2; exit 2 ;;
esac

# Building and running: the compiler and build tools, Qt, the picture
# libraries, the cover server's HTTP library, the Chinese fonts the cover is drawn in and Qt's own
# Simplified Chinese translations (dialogs, context menus, message boxes);
# file, which `cpack -G DEB` needs to find the libraries the package
# depends on (the README's installation).
packages=(
  build-essential cmake ninja-build pkg-config git file
  qt6-base-dev libjpeg62-turbo-dev libspng-dev libwebp-dev liblzma-dev
  libmicrohttpd-dev
  fonts-noto-cjk qt6-translations-l10n
)
# Testing: GoogleTest and Google Benchmark, the sanitizer and fuzzing
# compiler, clang-format (scripts/check-format.sh), a private X server with the tools that drive and photograph it,
# the desktop-file and AppStream validators, the package checker (lintian),
# systemd-analyze (the server's unit is scored by it) and the locales the
# tests run under; for the hosting tests, nginx (the caching proxy in front
# of the servers), podman with runc, catatonit (the pause process of a pod
# that `podman kube play` starts) and debootstrap (the container image,
# built on a Debian 12 base made here, as no image registry need be
# reachable), promtool from prometheus (the metrics' format) and ss from
# iproute2. The web page's checks (tests/page) run Lighthouse, axe-core and
# puppeteer-core from npm on Node.js with the system's Chromium: Debian's
# nodejs and npm, where no Node.js with npm is installed already (a newer
# one from elsewhere is kept as it is).
test_packages=(
  libgtest-dev libbenchmark-dev
  clang libclang-rt-dev clang-format
  xvfb xdotool x11-utils xauth imagemagick python3
  chromium
  desktop-file-utils appstream
  lintian
  systemd
  locales
  nginx podman runc catatonit debootstrap prometheus iproute2
)
# qt6-image-formats-plugins: Qt's WebP reader, which the picture benchmark
# compares against.
bench_packages=(libjpeg-turbo-progs libvips-tools hyperfine time qt6-image-formats-plugins)
# Locales beside C and C.UTF-8 that the tests use: zh_CN.UTF-8 (the user the
# program is made for) and ja_JP.UTF-8 (a locale whose fonts prefer other
# shapes for the same characters).
test_locales=(zh_CN.UTF-8 ja_JP.UTF-8)

if [ "$level" != run ]; then
  packages+=("${test_packages[@]}")
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
  fi
fi
if [ "$level" = bench ]; then
  packages+=("${bench_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "deps.sh: run as root to $1" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  need_root "install packages"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$level" != run ]; then
  # `locale -a` spells them in lower case without the dash: zh_CN.utf8.
  have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')
  absent=()
  for l in "${test_locales[@]}"; do
    spelt=$(echo "${l/UTF-8/utf8}" | tr '[:upper:]' '[:lower:]')
    grep -qx "$spelt" <<<"$have" || absent+=("$l")
  done
  if [ ${#absent[@]} -gt 0 ]; then
    echo "Generating locales: ${absent[*]}"
    need_root "generate locales"
    for l in "${absent[@]}"; do
      if grep -q "^# *$l UTF-8" /etc/locale.gen; then
        sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
      elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
        echo "$l UTF-8" >>/etc/locale.gen
      fi
    done
    locale-gen >/dev/null
  fi
fi
