#!/usr/bin/env bash
# Builds repex and exports the sample supplier-bills report (samples/bills)
# with every registered device into out/ (or the directory given):
#   scripts/run-sample.sh [OUTDIR]
# The files are out/bills.<ext>, one per export format; the graphic device
# writes one picture per page (BMP, JPEG, EMF) or one multi-page TIFF.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/out}"
build="${REPEX_BUILD_DIR:-$root/build}"

# REPEX_NO_BUILD=1 uses the command as it is built.
if [ -z "${REPEX_NO_BUILD:-}" ]; then
  # An existing build directory keeps its own configuration.
  [ -f "$build/CMakeCache.txt" ] || cmake -G Ninja -S "$root" -B "$build" >/dev/null
  ninja -C "$build" repex_cli >/dev/null
fi
repex="$build/src/cli/repex"
mkdir -p "$out"

failed=0
# Every format whose device is registered (the graphic device once per
# picture format), then any registered device that no format name covers.
formats=$("$repex" devices --formats)
for format in $formats; do
  mkdir -p "$out/$format"
  if "$repex" export --ini "$root/samples/bills/rpttemp.ini" --format "$format" \
       -o "$out/$format/bills.$format" --quiet; then
    echo "wrote $out/$format/ ($format)"
  else
    echo "FAILED: $format" >&2
    failed=1
  fi
done
for device in $("$repex" devices --names); do
  covered=0
  for format in $formats; do
    case "$device:$format" in
      PDFFile:pdf|RTFFile:rtf|HTMLFile:html|XHTMLFile:xhtml|ExcelFile:xls|LotusFile:wk1|QuattroFile:wq1|\
      GraphicFile:*|PrinterFile:prn|ReportTextFile:txt) covered=1 ;;
      NullFile:*) covered=1 ;; # writes nothing: for timing generation alone
    esac
  done
  [ "$covered" = 1 ] && continue
  mkdir -p "$out/$device"
  if "$repex" export --ini "$root/samples/bills/rpttemp.ini" --device "$device" \
       -o "$out/$device/bills.out" --quiet; then
    echo "wrote $out/$device/ ($device)"
  else
    echo "FAILED: $device" >&2
    failed=1
  fi
done
echo "The sample's exports are in $out/<format>/."
exit $failed
