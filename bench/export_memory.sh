#!/bin/sh
# Peak memory of a long export from a CSV file: the invoice list of
# bench/peer_compare.py (ten records a page) over PAGES pages
# (default 50,000: 500,000 records), exported to FORMAT (default pdf) by the
# repex command under /usr/bin/time -v. Prints the CSV's size, the time and
# the peak (VmHWM, "Maximum resident set size") against the target of twice
# the CSV's size plus 50 MB.
#   bench/export_memory.sh [BUILD_DIR] [PAGES] [FORMAT]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
repex=$(cd "${1:-$here/build}" && pwd)/src/cli/repex
pages=${2:-50000}
format=${3:-pdf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1767225600
# The template and CSV file of the peer comparison.
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import peer_compare; peer_compare.write_inputs(sys.argv[2], int(sys.argv[3]))' \
    "$here/bench" "$work" "$pages"
/usr/bin/time -v "$repex" export -q --template "$work/invoices.xml" --data "$work/invoices.csv" \
    --format "$format" -o "$work/out.$format" 2> "$work/time.txt"
csv=$(stat -c %s "$work/invoices.csv")
peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
awk -v csv="$csv" -v peak="$peak" -v wall="$wall" -v pages="$pages" -v f="$format" 'BEGIN {
    target = 2 * csv / 1048576 + 50
    printf "%d pages to %s: CSV %.1f MB, %s, peak %.1f MB, target %.1f MB (2 x CSV + 50 MB): %s\n",
           pages, f, csv / 1048576, wall, peak / 1024, target, peak / 1024 <= target ? "met" : "NOT met" }'
