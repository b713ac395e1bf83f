#!/usr/bin/env bash
# The preview window's memory around its exports: the sample report (64
# pages) shown by repex-host on an X server of its own; once every page is
# generated and shown, the test driver module exports it once in each format
# of the export menu (RTF, HTML, PrintFile, BMP, JPG, LOTUS, EXCEL, XLSX,
# PDF, TXT). Prints the resident memory (kB; anonymous and file-backed)
# before the exports and after each, the peak, and what the C library's
# arenas hold (in use and free) before and after, to show where what stays
# is: live allocations, free memory the heap keeps, or font files mapped.
# ROUNDS=N exports in every format N times (keys of later rounds end in
# "_rN"), to tell what the first export of a kind keeps from what each adds.
#   bench/window_export_memory.sh       (needs a build with the host: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${REPEX_BUILD_DIR:-$root/build}"
sample="$root/samples/bills"
work="$(mktemp -d)"
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/home"
printf '[rpttemp]\npath=%s\ntempfile=%s\ntempfile2=%s\ntempfile1=%s\nCodePage=950\n' \
    "$sample/bills.xml" "$sample/data/bills.xml" "$sample/data/company.csv" \
    "$sample/data/invoices.xml" > "$work/rpttemp.ini"
cp "$build/src/window/host/repex-host" "$work/"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 15 display <&3
env DISPLAY=":$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$work/home" \
    NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=disabled: \
    GTK_MODULES="$build/tests/librepex_window_driver.so" REPEX_DRIVER_SCENARIO=memory REPEX_DRIVER_ROUNDS="${ROUNDS:-1}" \
    REPEX_DRIVER_OUT="$work/result.txt" REPEX_DRIVER_DIR="$work" REPEX_DRIVER_SMAPS="$work/s" \
    timeout 600 "$work/repex-host" "$build/src/window/host/librepexhost.so" >/dev/null 2>&1 || true
grep -E '^(rss_kb|peak)' "$work/result.txt"
arenas() {
    python3 - "$1" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
tail = text[text.rfind("</heap>"):]
system = int(re.search(r'<system type="current" size="(\d+)"/>', tail).group(1))
free = sum(int(m) for m in re.findall(r'<total type="(?:fast|rest)" count="\d+" size="(\d+)"/>', tail))
print(f"{system // 1024} kB taken from the system, {(system - free) // 1024} kB in use, "
      f"{free // 1024} kB free in {text.count('<heap nr')} arenas")
PY
}
echo "arenas before: $(arenas "$work/s.rss_kb_before.malloc")"
last="rss_kb_after_TXT$([ "${ROUNDS:-1}" -gt 1 ] && echo "_r$ROUNDS")"
echo "arenas after:  $(arenas "$work/s.$last.malloc")"
echo "mappings after the exports:"
python3 "$root/bench/smaps_summary.py" "$work/s.$last"
