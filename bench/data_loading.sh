#!/bin/sh
# Loading 500,000 records: writes the CSV, the client data set packet and the JSON file of
# bench/make_load_inputs.py, loads each in a process of its own RUNS times
# (default 3) and prints, per file, its size, the median load time, the
# memory kept after loading and the peak (VmHWM), and the peak as a multiple
# of the file's size; then the Google Benchmark timing of both.
#   bench/data_loading.sh [BUILD_DIR] [RECORDS]     (default build, 500000)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/make_load_inputs.py" "$work" "${2:-500000}"
for f in loads.csv loads.xml loads.json; do
    for i in $(seq "${RUNS:-3}"); do
        "$build/bench/bench_data_loading" --once "$work/$f"
    done | sort -k4 -n | awk -v f="$f" -v runs="${RUNS:-3}" '
        { rows = $2; t[NR] = $4; file = $6; kept = $10 - $8; peak = $12 - $8 }
        END { printf "%s: %d records, %.1f MB, load %.3f s (median of %d), kept %.1f MB, peak %.1f MB above the start = %.2f x the file\n",
                     f, rows, file / 1024, t[int((NR + 1) / 2)], runs, kept / 1024, peak / 1024, peak / file }'
done
REPEX_LOAD_DIR="$work" "$build/bench/bench_data_loading" --benchmark_min_time=2
