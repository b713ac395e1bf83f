#!/usr/bin/env bash
# Exports the sample report with every device (as run-sample.sh does) under a
# fixed SOURCE_DATE_EPOCH and compares the files byte for byte with an earlier
# run, so a change meant to keep the output can show that it does:
#   scripts/compare-sample.sh --save DIR     write the reference exports to DIR
#   scripts/compare-sample.sh DIR            export again and compare with DIR
# Exit 0 when every file is the same, 1 with the differing files listed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export SOURCE_DATE_EPOCH=1700000000

if [ "${1:-}" = "--save" ]; then
  bash "$root/scripts/run-sample.sh" "${2:?reference folder}" >/dev/null
  echo "reference exports in $2"
  exit 0
fi
ref="${1:?usage: compare-sample.sh [--save] DIR}"
new="$(mktemp -d)"
trap 'rm -rf "$new"' EXIT
bash "$root/scripts/run-sample.sh" "$new" >/dev/null
if diff -rq "$ref" "$new"; then
  echo "the sample's exports are byte-identical to $ref"
else
  exit 1
fi
