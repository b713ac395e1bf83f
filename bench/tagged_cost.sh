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

python3 - "$here/samples/bills/data" "$work" "${SUPPLIERS:-42000}" <<'PY'
import re, sys
src, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
def split(path):
    lines = open(f"{src}/{path}", encoding="utf-8").read().split("\n")
    rows = [l for l in lines if l.startswith("<ROW ")]
    return lines[:lines.index(rows[0])], rows, lines[lines.index(rows[-1]) + 1:]
bh, bills, bt = split("bills.xml")
ih, invoices, it = split("invoices.xml")
newb, newi = [], []
for n in range(count):
    pid = f"B{n + 1:05d}"
    newb.append(re.sub(r'(PROVIDER_ID(?:_1)?)="[^"]*"', lambda m: f'{m.group(1)}="{pid}"', bills[n % len(bills)]))
    for k in range(2):
        newi.append(re.sub(r'PROVIDER_ID="[^"]*"', f'PROVIDER_ID="{pid}"', invoices[(2 * n + k) % len(invoices)]))
open(f"{out}/bills.xml", "w", encoding="utf-8").write("\n".join(bh + newb + bt))
open(f"{out}/invoices.xml", "w", encoding="utf-8").write("\n".join(ih + newi + it))
PY
cat > "$work/big.ini" <<INI
[rpttemp]
path=$here/samples/bills/bills.xml
tempfile=$work/bills.xml
tempfile2=$here/samples/bills/data/company.csv
tempfile1=$work/invoices.xml
Key=PROVIDER_ID
CodePage=950
INI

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
