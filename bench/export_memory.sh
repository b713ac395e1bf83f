#!/bin/sh
# Peak memory of a long export from a CSV file: an invoice list of ten
# records a page (the page of bench/peer_compare.py) over PAGES pages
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
cat > "$work/invoices.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<report documentName="Invoices" passSetting="onePass">
  <page width="210.079" height="297.127" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <pageHeader height="14">
    <shape shape="rectangle" width="190" height="10" brushColor="#e8eef6" penStyle="clear"/>
  </pageHeader>
  <detail height="26">
    <dbText field="INVOICE" left="0" top="2" width="30" height="5" font="Arial" fontSize="9"/>
    <dbText field="SUPPLIER" left="32" top="2" width="100" height="5" font="Arial" fontSize="9"/>
    <dbText field="AMOUNT" left="140" top="2" width="50" height="5" font="Arial" fontSize="9" alignment="right" displayFormat="#,##0.00"/>
    <dbText field="DATE" left="0" top="12" width="30" height="5" font="Arial" fontSize="9"/>
    <dbText field="REFERENCE" left="32" top="12" width="100" height="5" font="Arial" fontSize="9"/>
    <dbText field="DUE" left="140" top="12" width="50" height="5" font="Arial" fontSize="9" alignment="right" displayFormat="#,##0.00"/>
    <line top="22" width="190" height="1" position="top"/>
  </detail>
</report>
XML
python3 - "$work/invoices.csv" "$pages" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("INVOICE,SUPPLIER,AMOUNT,DATE,REFERENCE,DUE\n")
    for n in range(int(sys.argv[2]) * 10):
        f.write(f"N{100000 + n},Supplier {n % 997} Trading Company,{(n * 7919) % 1000000 / 100:.2f},"
                f"2026-{n % 12 + 1:02d}-{n % 28 + 1:02d},Order {n * 31 % 100000} of the month,"
                f"{(n * 104729) % 500000 / 100:.2f}\n")
PY
/usr/bin/time -v "$repex" export -q --template "$work/invoices.xml" --data "$work/invoices.csv" \
    --format "$format" -o "$work/out.$format" 2> "$work/time.txt"
csv=$(stat -c %s "$work/invoices.csv")
peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
awk -v csv="$csv" -v peak="$peak" -v wall="$wall" -v pages="$pages" -v f="$format" 'BEGIN {
    target = 2 * csv / 1048576 + 50
    printf "%d pages to %s: CSV %.1f MB, %s, peak %.1f MB, target %.1f MB (2 x CSV + 50 MB): %s\n",
           pages, f, csv / 1048576, wall, peak / 1024, target, peak / 1024 <= target ? "met" : "NOT met" }'
