#!/bin/sh
# Compares the data readers of two builds value by value: loads the random
# files of bench/make_reader_cases.py (and any files given after the builds)
# with each build's bench_data_loading --dump (both builds need it) and
# names every file whose values, types or message differ. Use it before
# changing a reader.
#   bench/compare_readers.sh OLD_BUILD NEW_BUILD [FILE...]
# N (default 500) files of each form; SEED (default 1).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "$1" && pwd)/bench/bench_data_loading
new=$(cd "$2" && pwd)/bench/bench_data_loading
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/make_reader_cases.py" "$work" "${N:-500}" "${SEED:-1}"
differ=0 files=0
for f in "$work"/* "$@"; do
    files=$((files + 1))
    if ! "$old" --dump "$f" | sed "s|$f|FILE|g" > "$work/old.txt" ||
       ! "$new" --dump "$f" | sed "s|$f|FILE|g" > "$work/new.txt" ||
       ! cmp -s "$work/old.txt" "$work/new.txt"; then
        differ=$((differ + 1))
        echo "differs: $f"
        diff "$work/old.txt" "$work/new.txt" | head -4
    fi
done
echo "$files files, $differ differ"
