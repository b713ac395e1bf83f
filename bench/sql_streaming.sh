#!/bin/sh
# A one-pass report over ROWS database rows (default 5,000,000) to TXT: the
# master read from SQLite as the report goes (a stepping statement, a
# thousand rows held at a time) against the same rows from a CSV file (read
# whole, as file data is). Prints, for each, the rows per second and the
# peak memory of the process (VmHWM, from /usr/bin/time), and checks the
# SQLite peak stays under 100 MB and both print the same text.
#   bench/sql_streaming.sh [BUILD_DIR] [ROWS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rows=${2:-5000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/make_sql_rows.py" "$work" "$rows"
cat >"$work/rows.xml" <<'XML'
<report passSetting="onePass">
  <page paperName="A4" marginTop="5" marginBottom="5"/>
  <detail height="4.2">
    <dbText field="ID" width="20" height="4"/>
    <dbText field="REGION" left="22" width="10" height="4"/>
    <dbText field="NAME" left="35" width="50" height="4"/>
    <dbText field="AMOUNT" left="90" width="30" height="4" alignment="right" displayFormat="#,0.00"/>
  </detail>
  <pageFooter height="5"><systemVariable variable="pageNo" width="30" height="4"/></pageFooter>
</report>
XML
run() { # name, data flags
    name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/$name.time" \
        "$build/src/cli/repex" export -q --template "$work/rows.xml" "$@" --format txt \
        -o "$work/$name.txt"
    read -r seconds kb <"$work/$name.time"
    awk -v n="$name" -v r="$rows" -v s="$seconds" -v kb="$kb" 'BEGIN {
        printf "%s: %d rows in %.1f s = %.0f rows/s, peak %.1f MB\n", n, r, s, r / s, kb / 1024 }'
    echo "$kb" >"$work/$name.peak"
}
run sqlite --data "sqlite:$work/rows.db" --query 'SELECT * FROM rows ORDER BY ID'
run csv --data "$work/rows.csv"
cmp -s "$work/sqlite.txt" "$work/csv.txt" || { echo "the two texts differ"; exit 1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
peak=$(cat "$work/sqlite.peak")
[ "$peak" -lt 102400 ] || { echo "the SQLite export peaked at $peak kB, over 100 MB"; exit 1; }
