#!/usr/bin/env bash
# Installs the Debian packages that repex builds with and that its tests open
# the output with. Idempotent: does nothing (and says nothing) when all is there.
set -euo pipefail

build_pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libcairo2-dev libpango1.0-dev
  libfreetype-dev libfontconfig-dev libzint-dev libpugixml-dev libinih-dev
  libcli11-dev libgtkmm-3.0-dev
  fonts-liberation2 fonts-dejavu-core fonts-arphic-uming fonts-arphic-ukai
)
# Independent readers the tests open our files with.
check_pkgs=(
  qpdf poppler-utils libtiff-tools imagemagick libxml2-utils gnumeric unrtf zbar-tools
  xvfb xauth libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-draw-nogui
  opentype-sanitizer locales
)

want=("${build_pkgs[@]}")
if [ "${1:-}" != "--build-only" ]; then want+=("${check_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
