#!/bin/sh
# Peak memory of exports that write a file a page (BMP, JPEG, HTML page
# files): each page file is written whole under a temporary name and waits
# for the job's end, when all are renamed into place, so the job must keep
# only their names. Runs the invoice list of bench/peer_compare.py (ten
# records a page) through the repex command under /usr/bin/time -v:
#   BMP at 96 ppi over PAGES96 pages (default 2,000),
#   BMP at 300 ppi over PAGES300 pages (default 300),
# and prints each peak (VmHWM) against the target of 100 MB.
#   bench/page_files_memory.sh [BUILD_DIR] [PAGES96] [PAGES300] [FORMAT]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
repex=$(cd "${1:-$here/build}" && pwd)/src/cli/repex
pages96=${2:-2000}
pages300=${3:-300}
format=${4:-bmp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1767225600
run() { # PAGES PPI
    rm -rf "$work/in" "$work/out"
    mkdir -p "$work/in" "$work/out"
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import peer_compare; peer_compare.write_inputs(sys.argv[2], int(sys.argv[3]))' \
        "$here/bench" "$work/in" "$1"
    /usr/bin/time -v "$repex" export -q --template "$work/in/invoices.xml" \
        --data "$work/in/invoices.csv" --format "$format" --option "graphic.PixelsPerInch=$2" \
        -o "$work/out/page.$format" 2> "$work/time.txt"
    files=$(ls "$work/out" | wc -l)
    bytes=$(du -sm "$work/out" | cut -f1)
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    awk -v peak="$peak" -v wall="$wall" -v pages="$1" -v ppi="$2" -v f="$format" \
        -v files="$files" -v mb="$bytes" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        printf "%d pages to %s at %d ppi: %d files, %d MB, %s, peak %.1f MB (target 100 MB: %s), load %s\n",
               pages, f, ppi, files, mb, wall, peak / 1024, peak / 1024 <= 100 ? "met" : "NOT met", load }'
}
run "$pages96" 96
run "$pages300" 300
