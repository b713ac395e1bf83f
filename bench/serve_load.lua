-- wrk script for bench/serve_load.sh: POSTs one multipart body (the file
-- named by REPEX_LOAD_BODY, its boundary in REPEX_LOAD_BOUNDARY) to the
-- service, counts the answers by status, stops each thread after its share
-- of REPEX_LOAD_REQUESTS, and prints the statuses and latency percentiles.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  local f = assert(io.open(os.getenv("REPEX_LOAD_BODY"), "rb"))
  wrk.method = "POST"
  wrk.body = f:read("*a")
  f:close()
  wrk.headers["Content-Type"] = "multipart/form-data; boundary=" .. os.getenv("REPEX_LOAD_BOUNDARY")
  statuses = {}
  answered = 0
  most = tonumber(os.getenv("REPEX_LOAD_REQUESTS_PER_THREAD") or "0")
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
  answered = answered + 1
  if most > 0 and answered >= most then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local all = {}
  for _, t in ipairs(threads) do
    local s = t:get("statuses")
    for status, n in pairs(s) do all[status] = (all[status] or 0) + n end
  end
  local line = "statuses:"
  local keys = {}
  for status in pairs(all) do table.insert(keys, status) end
  table.sort(keys)
  for _, status in ipairs(keys) do line = line .. " " .. status .. "=" .. all[status] end
  print(line)
  print(string.format("errors: connect=%d read=%d write=%d timeout=%d status=%d",
    summary.errors.connect, summary.errors.read, summary.errors.write, summary.errors.timeout,
    summary.errors.status))
  print(string.format("requests: %d in %.2f s: %.1f per second", summary.requests,
    summary.duration / 1e6, summary.requests / (summary.duration / 1e6)))
  local ok = all[200] or 0
  print(string.format("answered 200: %.1f per second", ok / (summary.duration / 1e6)))
  print(string.format("latency ms: p50=%.1f p90=%.1f p99=%.1f max=%.1f",
    latency:percentile(50) / 1000, latency:percentile(90) / 1000, latency:percentile(99) / 1000,
    latency.max / 1000))
end
