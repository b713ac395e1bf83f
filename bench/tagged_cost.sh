#!/bin/sh
# The cost of tagging a PDF: the bills sample's bills and invoices repeated
# under new supplier ids until the report has about 10,000 pages, exported
# untagged, tagged (pdf.Tagged) and as PDF/UA-1 (--pdfua, which also embeds
# every font), and as PDF/A-2b against PDF/A-2a (--pdfa 2b --pdfua). Prints
# each run's pages, seconds, file size and peak memory, and the tagged
# file's against the untagged one's.
#   bench/tagged_cost.sh [BUILD_DIR]     (default build)
# SUPPLIERS (default 42000) sets the number of suppliers (about four a page).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
repex=$(cd "${1:-$here/build}" && pwd)/src/cli/repex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1767225600

python3 "$here/bench/make_bills_data.py" "$here/samples/bills" "$work" "${SUPPLIERS:-42000}" 2

run() { # name options...
    name=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/time" \
        "$repex" export -q --ini "$work/big.ini" --format pdf -o "$work/$name.pdf" "$@"
    read -r seconds kb < "$work/time"
    bytes=$(stat -c %s "$work/$name.pdf")
    pages=$(pdfinfo "$work/$name.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    echo "$name: $pages pages, $seconds s, $(echo "scale=1; $bytes / 1000000" | bc) MB," \
         "peak $(echo "$kb / 1024" | bc) MB" >&2
    echo "$seconds $bytes"
}
ratio() { # what base: "tagged / untagged" of time and size
    set -- $1 $2
    echo "time x$(echo "scale=2; $1 / $3" | bc), size x$(echo "scale=2; $2 / $4" | bc)"
}

echo "cores: $(nproc) (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
plain=$(run untagged)
tagged=$(run tagged --option pdf.Tagged=true)
ua=$(run pdfua --pdfua)
a2b=$(run pdfa-2b --pdfa 2b)
a2a=$(run pdfa-2a --pdfa 2b --pdfua)
echo "tagged / untagged: $(ratio "$tagged" "$plain")" >&2
echo "pdfua / untagged: $(ratio "$ua" "$plain")" >&2
echo "pdfa-2a / pdfa-2b: $(ratio "$a2a" "$a2b")" >&2
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
