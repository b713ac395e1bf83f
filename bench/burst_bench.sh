#!/bin/sh
# Burst export throughput: the sample's 250 suppliers, and 10,000 suppliers
# with 5 invoices each, burst to one PDF per supplier with --jobs 1 and with
# every core. Prints files per second and the speed-up.
#   bench/burst_bench.sh [BUILD_DIR]     (default build)
# SUPPLIERS (default 10000) sets the size of the large set; SERIAL=no leaves
# out the --jobs 1 runs (which take long on the large set).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
repex=$(cd "${1:-$here/build}" && pwd)/src/cli/repex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
export SOURCE_DATE_EPOCH=1767225600

# 10,000 suppliers: the sample's bills and invoices repeated under new ids.
python3 "$here/bench/make_bills_data.py" "$here/samples/bills" "$work" "${SUPPLIERS:-10000}" 5

run() { # name ini jobs
    rm -rf "$work/out"
    start=$(date +%s.%N)
    "$repex" export -q --ini "$2" --format pdf --split-by PROVIDER_ID \
        -o "$work/out/{PROVIDER_ID}.pdf" --jobs "$3"
    end=$(date +%s.%N)
    files=$(ls "$work/out" | wc -l)
    echo "$1 --jobs $3: $files files in $(echo "$end - $start" | bc) s," \
         "$(echo "scale=1; $files / ($end - $start)" | bc) files/s" >&2
    echo "$end - $start" | bc
}

echo "cores: $cores (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
for set in "sample:$here/samples/bills/rpttemp.ini" "${SUPPLIERS:-10000}x5:$work/big.ini"; do
    name=${set%%:*}; ini=${set#*:}
    all=$(run "$name" "$ini" "$cores")
    [ "${SERIAL:-yes}" = no ] && continue
    one=$(run "$name" "$ini" 1)
    echo "$name speed-up with $cores jobs: $(echo "scale=2; $one / $all" | bc)" >&2
done
