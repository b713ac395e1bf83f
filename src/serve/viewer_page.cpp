/*
 * Builds the page that shows a job's report in the browser. ViewerPage puts the values that differ
 * between jobs into one JSON object and sets it into a fixed template. In the browser, the script
 * reads that object and asks /view/ID/pages every 300 ms until there is a page count, or stops
 * with the error text on a failed answer. It then shows one page picture at a time, and lays it
 * out in the picture's load event, because its natural size is known only then.
 */
#include "viewer_page.h"

#include <nlohmann/json.hpp>

namespace repex::serve {

namespace {

// The viewer. Its values arrive as one JSON object in a script element
// (with "<" written \u003c, so no value can end the element early).
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>repex viewer</title>
<style>
html,body{margin:0;height:100%;font:14px system-ui,sans-serif;background:#5a5a5a}
#bar{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:6px;align-items:center;
 padding:6px 8px;background:#2b2b2b;color:#eee}
#bar button,#bar select,#bar input{font:inherit;min-height:32px;border-radius:4px;border:1px solid #777;
 background:#444;color:#eee;padding:0 8px}
#bar button:disabled{opacity:.4}
#pageBox{width:4em;text-align:right}
#title{flex:1 1 10em;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;font-weight:600}
#view{overflow:auto;scrollbar-gutter:stable;height:calc(100% - 46px);text-align:center;padding:12px 0;box-sizing:border-box}
#page{background:#fff;box-shadow:0 2px 10px #0008;display:inline-block;vertical-align:top}
#status{color:#eee;padding:2em;text-align:center}
@media (max-width:600px){#title{flex-basis:100%}#view{height:calc(100% - 84px)}}
</style></head><body>
<div id="bar">
 <span id="title"></span>
 <button id="first" title="First page">&laquo;</button>
 <button id="prev" title="Previous page">&#x25C0;</button>
 <label><input id="pageBox" type="number" min="1" value="1" aria-label="Page"> / <span id="count">?</span></label>
 <button id="next" title="Next page">&#x25B6;</button>
 <button id="last" title="Last page">&raquo;</button>
 <select id="zoom" aria-label="Zoom">
  <option value="page">Whole page</option><option value="width">Page width</option>
  <option value="50">50%</option><option value="75">75%</option><option value="100">100%</option>
  <option value="125">125%</option><option value="150">150%</option><option value="200">200%</option>
 </select>
 <select id="download" aria-label="Download"><option value="">Download&hellip;</option></select>
</div>
<div id="view"><div id="status">Waiting for the report&hellip;</div><img id="page" alt="" hidden></div>
<script id="setup" type="application/json">@SETUP@</script>
<script>
"use strict";
const setup = JSON.parse(document.getElementById("setup").textContent);
const $ = id => document.getElementById(id);
const base = "/view/" + setup.id;
let count = 0, page = 1, zoom = "page";
$("title").textContent = setup.title;
for (const f of setup.formats) {
  const o = document.createElement("option");
  o.value = f; o.textContent = f.toUpperCase(); $("download").appendChild(o);
}
function layout() {
  const img = $("page"), view = $("view");
  if (!img.naturalWidth) return;
  const w = img.naturalWidth * setup.cssPerPixel, h = img.naturalHeight * setup.cssPerPixel;
  const room = view.clientWidth - 24, tall = view.clientHeight - 24;
  let scale = 1;
  if (zoom === "page") scale = Math.min(room / w, tall / h);
  else if (zoom === "width") scale = room / w;
  else scale = Number(zoom) / 100;
  img.style.width = Math.max(1, Math.round(w * scale)) + "px";
  img.style.height = Math.max(1, Math.round(h * scale)) + "px";
  document.body.dataset.scale = scale.toFixed(4);
}
function show(n) {
  if (!count) return;
  page = Math.min(Math.max(1, Math.round(n) || 1), count);
  $("pageBox").value = page;
  $("first").disabled = $("prev").disabled = page <= 1;
  $("next").disabled = $("last").disabled = page >= count;
  const img = $("page");
  img.dataset.page = "";
  img.src = base + "/pages/" + page + ".jpg";
  history.replaceState(null, "", "#page=" + page);
}
$("page").addEventListener("load", () => {
  $("page").hidden = false; $("status").hidden = true; layout();
  $("page").dataset.page = String(page);
});
$("page").addEventListener("error", () => { $("status").hidden = false;
  $("status").textContent = "The page could not be drawn."; });
$("first").onclick = () => show(1);
$("prev").onclick = () => show(page - 1);
$("next").onclick = () => show(page + 1);
$("last").onclick = () => show(count);
$("pageBox").addEventListener("change", () => show(Number($("pageBox").value)));
$("pageBox").addEventListener("keydown", e => { if (e.key === "Enter") show(Number($("pageBox").value)); });
$("zoom").addEventListener("change", () => { zoom = $("zoom").value; layout(); });
$("download").addEventListener("change", () => {
  const f = $("download").value;
  if (f) location.href = base + "/download?format=" + encodeURIComponent(f);
  $("download").value = "";
});
addEventListener("resize", layout);
addEventListener("keydown", e => {
  if (e.target.tagName === "INPUT") return;
  if (e.key === "PageDown" || e.key === "ArrowRight") show(page + 1);
  if (e.key === "PageUp" || e.key === "ArrowLeft") show(page - 1);
});
async function start() {
  for (;;) {
    const r = await fetch(base + "/pages");
    const j = await r.json();
    if (r.ok && j.pages > 0) { count = j.pages; break; }
    if (!r.ok && r.status !== 202) { $("status").textContent = j.error || "The report failed."; return; }
    await new Promise(res => setTimeout(res, 300));
  }
  $("count").textContent = count;
  $("pageBox").max = count;
  const m = /page=(\d+)/.exec(location.hash);
  show(m ? Number(m[1]) : 1);
}
start();
</script></body></html>
)HTML";

} // namespace

// The script joins jobId into its addresses unencoded, so the id must be usable in a URL path as
// it stands. The title is set as text content, so markup in it is shown and not interpreted. The
// formats appear in the download list in the order given, and the chosen name goes back as the
// format parameter.
std::string ViewerPage(const std::string& jobId, const std::string& title,
                       const std::vector<ServeFormat>& formats) {
    // The factor from picture pixels to CSS pixels at 100% zoom, 2/3: CSS counts 96 pixels to the
    // inch, which suits pictures drawn at 144. A picture of 1200 by 1800 pixels thus measures 800
    // by 1200. In a view of 1024 by 848, less 24 each way, "Whole page" takes the smaller of
    // 1000/800 and 824/1200, about 0.687, and shows it 549 by 824. Change it together with the
    // resolution of the page pictures.
    nlohmann::json setup = {{"id", jobId}, {"title", title}, {"cssPerPixel", 96.0 / 144.0}};
    // Made an array from the start, so that no formats give [] and not null, which the script's
    // loop over setup.formats could not iterate.
    nlohmann::json names = nlohmann::json::array();
    for (const ServeFormat& f : formats)
        names.push_back(f.Name);
    setup["formats"] = names;
    // Compact, with UTF-8 left as it is, matching the page's charset. The replace handler puts
    // U+FFFD for invalid UTF-8, say in a title; the default handler would throw.
    std::string json = setup.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string safe;
    for (char c : json)
        safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    std::string page = kPage;
    // The marker is 7 characters long and must stay in kPage: without it find gives npos and
    // replace throws. The replacement happens once, so a title that contains the marker's text is
    // left alone.
    page.replace(page.find("@SETUP@"), 7, safe);
    return page;
}

} // namespace repex::serve
