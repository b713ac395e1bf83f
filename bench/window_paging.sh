#!/usr/bin/env bash
# The preview window's memory and speed while paging a long report: the
# sample's template over N supplier bills (default 39,000: about 10,000
# pages), shown by repex-host on an X server of its own and paged through
# page by page with the next-page button by the test driver module; each
# page is drawn before the next click. Prints, in seconds from the start of
# the process, when the first page showed and when generation ended, the
# resident memory (kB) at the first page, every 1,000 pages and at the end
# (anonymous and file-backed), and its peak (VmHWM, reached while the data
# files are parsed). While it pages, the process's mappings are sampled every
# 10 s after the first page showed; the sample with the most anonymous memory is printed grouped (main
# heap, the C library's thread arenas, other anonymous mappings, libraries,
# fonts), to show where the memory is.
#   bench/window_paging.sh [BILLS]      (needs a build with the host: build/)
#   bench/window_paging.sh 250          (the sample's 64 pages)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${REPEX_BUILD_DIR:-$root/build}"
bills="${1:-39000}"
work="$(mktemp -d)"
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/data" "$work/home"
sed -e "s/range(1, 251)/range(1, $bills + 1)/" -e "s|^here = .*|here = \"$work\"|" \
    "$root/samples/bills/make_data.py" > "$work/make_data.py"
python3 "$work/make_data.py"
cp "$root/samples/bills/bills.xml" "$root/samples/bills/logo.png" "$root/samples/bills/note.rtf" "$work/"
printf '[rpttemp]\npath=%s\ntempfile=%s\ntempfile1=%s\nCodePage=950\n' \
    "$work/bills.xml" "$work/data/bills.xml" "$work/data/invoices.xml" > "$work/rpttemp.ini"
cp "$build/src/window/host/repex-host" "$work/"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 15 display <&3
env DISPLAY=":$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/home" NO_AT_BRIDGE=1 \
    GSETTINGS_BACKEND=memory GTK_MODULES="$build/tests/librepex_window_driver.so" \
    REPEX_DRIVER_SCENARIO=paging REPEX_DRIVER_OUT="$work/result.txt" REPEX_DRIVER_DIR="$work" \
    timeout 3600 "$work/repex-host" "$build/src/window/host/librepexhost.so" >/dev/null 2>&1 &
host=$!
best=0
while kill -0 $host 2>/dev/null; do
    sleep 10
    child=$(cat /proc/$host/task/$host/children 2>/dev/null | awk '{ print $1 }' || true)
    [ -n "$child" ] && grep -q first_page_seconds "$work/result.txt" 2>/dev/null || continue
    cp "/proc/$child/smaps" "$work/smaps.now" 2>/dev/null || continue
    anon=$(awk '/^Anonymous:/ { s += $2 } END { print s + 0 }' "$work/smaps.now")
    if [ "$anon" -gt "$best" ]; then best=$anon; mv "$work/smaps.now" "$work/smaps.best"; fi
done
wait $host || true
echo "bills: $bills"
cat "$work/result.txt"
if [ -f "$work/smaps.best" ]; then
    echo "mappings at the most anonymous memory sampled ($best kB):"
    python3 "$root/bench/smaps_summary.py" "$work/smaps.best"
fi
