#!/usr/bin/env bash
# Loads `repex serve` on loopback with wrk: connections at four times the
# workers, each POSTing the bills sample (64 pages, or its first two bills:
# one page) for PDF, bounded in time and in requests. Prints the statuses
# (only 200 and 429/503 are right), requests per second, latency
# percentiles and the most memory the service and its jobs held.
#   bench/serve_load.sh [--pages 1|64] [--workers N] [--seconds S] [--requests N]
#                       [--repex build/src/cli/repex]
set -euo pipefail
cd "$(dirname "$0")/.."
pages=1 workers=4 seconds=10 requests=2000 repex=build/src/cli/repex
while [ $# -gt 0 ]; do
  case $1 in
    --pages) pages=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --requests) requests=$2; shift 2 ;;
    --repex) repex=$2; shift 2 ;;
    *) echo "serve_load: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v wrk >/dev/null || { echo "serve_load: wrk is not installed (scripts/install-deps.sh)" >&2; exit 77; }
[ -x "$repex" ] || { echo "serve_load: $repex is not built" >&2; exit 77; }
repex=$(realpath "$repex")

work=$(mktemp -d "${TMPDIR:-/tmp}/repex-serve-load.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The multipart body, as curl would send it.
sample=samples/bills
data=$sample/data/bills.xml
if [ "$pages" = 1 ]; then
  data=$work/bills.xml
  python3 - "$sample/data/bills.xml" "$data" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("<ROW ")
rows = text[start:text.index("</ROWDATA>")].split("\n")
open(sys.argv[2], "w", encoding="utf-8").write(text[:start] + "\n".join(rows[:2]) + "\n" + text[text.index("</ROWDATA>"):])
PY
fi
boundary=repexloadboundary7f3a
python3 - "$work/body" "$boundary" "$sample/bills.xml" "$data" "$sample/data/invoices.xml" \
  "$sample/data/company.csv" "$sample/logo.png" "$sample/note.rtf" <<'PY'
import os, sys
out, boundary, template, data, detail, aux, logo, note = sys.argv[1:]
parts = [("template", template), ("data", data), ("detail", detail), ("aux", aux),
         ("file", logo), ("file", note)]
body = b""
for field, path in parts:
    body += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{field}\"; "
             f"filename=\"{os.path.basename(path)}\"\r\nContent-Type: application/octet-stream\r\n\r\n").encode()
    body += open(path, "rb").read() + b"\r\n"
body += f"--{boundary}\r\nContent-Disposition: form-data; name=\"codepage\"\r\n\r\n950\r\n".encode()
body += f"--{boundary}--\r\n".encode()
open(out, "wb").write(body)
PY

mkdir "$work/tmp"
TMPDIR=$work/tmp "$repex" serve --port 0 --workers "$workers" --queue "$workers" \
  --request-log false 2>"$work/serve.log" &
pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*serving on http://[^:]*:\([0-9]*\)/.*|\1|p' "$work/serve.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/serve.log" >&2; exit 1; }

# The most memory (resident, KiB) of the service alone and with its jobs.
# A reading ps misses (a busy machine) is skipped, not the end of the watch.
( most=0 all=0
  echo "$most $all" > "$work/memory"
  while kill -0 "$pid" 2>/dev/null; do
    own=$(ps -o rss= -p "$pid" 2>/dev/null | tr -d ' ')
    jobs=$(ps -o rss= --ppid "$pid" 2>/dev/null | awk '{s+=$1} END {print s+0}')
    [ -n "$own" ] || { sleep 0.1; continue; }
    [ "$own" -gt "$most" ] && most=$own
    [ $((own + jobs)) -gt "$all" ] && all=$((own + jobs))
    echo "$most $all" > "$work/memory"
    sleep 0.1
  done ) &
watcher=$!

connections=$((workers * 4))
threads=$(( connections < 4 ? connections : 4 ))
echo "repex serve: $workers workers, queue $workers; wrk: $connections connections, $threads threads," \
     "$seconds s or $requests requests; the report: $pages page(s), PDF; load $(cut -d' ' -f1-3 /proc/loadavg)"
REPEX_LOAD_BODY=$work/body REPEX_LOAD_BOUNDARY=$boundary \
  REPEX_LOAD_REQUESTS_PER_THREAD=$(( (requests + threads - 1) / threads )) \
  wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 60s \
  -s bench/serve_load.lua "http://127.0.0.1:$port/v1/render?format=pdf"
alive=yes
kill -0 "$pid" 2>/dev/null || alive=no
# The jobs' own time, from the service's histogram (wrk's latencies above
# mix the renders with the refusals, which are answered at once).
curl -s "http://127.0.0.1:$port/metrics" | awk '
  /^repex_serve_job_duration_seconds_sum\{format="pdf"\}/ {sum = $2}
  /^repex_serve_job_duration_seconds_count\{format="pdf"\}/ {n = $2}
  END { if (n > 0) printf "jobs: %d rendered, %.0f ms each on average\n", n, 1000 * sum / n }'

kill -TERM "$pid"; wait "$pid" && status=0 || status=$?
pid=
wait "$watcher" 2>/dev/null || true
read -r most all < "$work/memory"
echo "memory: service $((most / 1024)) MiB at most, with its jobs $((all / 1024)) MiB"
echo "service: alive to the end: $alive; exit status after SIGTERM: $status;" \
     "left in its TMPDIR: $(find "$work/tmp" -mindepth 1 | wc -l)"
