#!/usr/bin/env bash
# Installs the Debian packages that repex builds with and that its tests open
# the output with. Idempotent: does nothing (and says nothing) when all is there.
set -euo pipefail

build_pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libcairo2-dev libpango1.0-dev
  libfreetype-dev libfontconfig-dev libzint-dev libpugixml-dev
  libcli11-dev libgtkmm-3.0-dev libharfbuzz-dev libxlsxwriter-dev nlohmann-json3-dev
  # The preview window finds the printer setup's CUPS queue by its name,
  # description or make and model.
  libcups2-dev
  libsqlite3-dev libpq-dev
  # repex serve's HTTP/1.1 server (docs/serve.md: why cpp-httplib).
  libcpp-httplib-dev
  fonts-liberation2 fonts-dejavu-core fonts-arphic-uming fonts-arphic-ukai
  # A sans-serif CJK face: Chinese in a sans report font falls back to it,
  # in a serif one to the Ming face.
  fonts-wqy-microhei
  # The sRGB profile of a PDF/A file's output intent.
  icc-profiles-free
)
# Independent readers the tests open our files with.
check_pkgs=(
  qpdf poppler-utils libtiff-tools imagemagick libxml2-utils gnumeric unrtf zbar-tools
  xvfb xauth libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-draw-nogui
  opentype-sanitizer locales python3-xlrd python3-openpyxl nodejs chromium libwmf-bin pandoc
  # The preview window under Xvfb: driven from outside, printing to a CUPS
  # server of its own.
  xdotool cups-daemon cups-client cups-filters adwaita-icon-theme
  # A window manager for it (focus, modal dialogs, stacking as on a desktop).
  openbox x11-utils
  # The peer comparison (bench/peer_compare.py) against pycairo and ReportLab.
  python3-cairo python3-reportlab
  # PDF/A and e-invoices: the file's objects read clause by clause with
  # pikepdf, the embedded invoice XML against the EN 16931 rules (an XSLT
  # 2.0 stylesheet run by Saxon HE).
  python3-pikepdf python3-fonttools default-jre-headless libsaxonhe-java
  # The service's tests call it over HTTP, read its metrics with the
  # Prometheus client's parser and load it with wrk; the cluster recipe
  # runs on a Slurm of the test's own (with munge); unzip reads its ZIPs.
  curl unzip python3-prometheus-client python3-yaml wrk slurm-wlm munge
)

want=("${build_pkgs[@]}")
if [ "${1:-}" != "--build-only" ]; then want+=("${check_pkgs[@]}"); fi

# SheetJS (the npm package xlsx), the worksheet reader of JavaScript
# programs, goes into a folder of the build (build/node, or REPEX_NODE_DIR),
# never into the repository; the worksheet tests find it there.
install_sheetjs() {
  [ "${1:-}" = "--build-only" ] && return 0
  local root dir
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  dir="${REPEX_NODE_DIR:-$root/build/node}"
  [ -f "$dir/node_modules/xlsx/package.json" ] && return 0
  command -v npm >/dev/null || return 0
  mkdir -p "$dir"
  echo "install-deps: installing the npm package xlsx into $dir" >&2
  npm install --prefix "$dir" --no-audit --no-fund --silent xlsx@0.18.5 >/dev/null
}

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's nodejs comes without npm; a nodejs that carries its own keeps it.
if [ "${1:-}" != "--build-only" ] && ! command -v npm >/dev/null; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  echo "install-deps: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
install_sheetjs "${1:-}"
