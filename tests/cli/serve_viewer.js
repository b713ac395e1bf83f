// Drives headless Chromium through its DevTools protocol (over
// --remote-debugging-pipe: no port, no network) as a person uses the
// viewer: opens /view/ID, clicks "next", types a page number into the page
// box, picks a zoom, and keeps screenshots; then the same on a phone-sized
// screen. Prints one JSON object of what it saw.
//   node serve_viewer.js URL SHOT_DESKTOP SHOT_PHONE PROFILE_DIR
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");

const [url, desktopShot, phoneShot, profile] = process.argv.slice(2);
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
  "--user-data-dir=" + profile];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const chrome = spawn("chromium", args, { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const toChrome = chrome.stdio[3], fromChrome = chrome.stdio[4];

let nextId = 1, buffer = "";
const waiting = new Map(), listeners = [];
fromChrome.on("data", chunk => {
  buffer += chunk.toString("utf8");
  let end;
  while ((end = buffer.indexOf("\0")) >= 0) {
    const message = JSON.parse(buffer.slice(0, end));
    buffer = buffer.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
    } else {
      for (const l of listeners.slice()) l(message);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  const message = { id, method, params };
  if (sessionId) message.sessionId = sessionId;
  toChrome.write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}
function event(name) {
  return new Promise(resolve => {
    const l = m => { if (m.method === name) { listeners.splice(listeners.indexOf(l), 1); resolve(m); } };
    listeners.push(l);
  });
}
const sleep = ms => new Promise(r => setTimeout(r, ms));

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const s = (method, params) => send(method, params, sessionId);
  const js = async expression => {
    const r = await s("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  };
  const until = async (expression, what, ms = 150000) => {
    for (const end = Date.now() + ms; Date.now() < end; await sleep(50))
      if (await js(expression)) return;
    throw new Error("timed out waiting for " + what);
  };
  const shown = n => until(`document.getElementById("page").dataset.page === "${n}" &&
      document.getElementById("page").complete`, "page " + n);
  const click = async id => {
    const box = await js(`(() => { const r = document.getElementById("${id}").getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()`);
    for (const type of ["mousePressed", "mouseReleased"])
      await s("Input.dispatchMouseEvent", { type, x: box.x, y: box.y, button: "left", clickCount: 1 });
  };
  const shot = async file => {
    const { data } = await s("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  };
  const seen = {};

  await s("Emulation.setDeviceMetricsOverride", { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  await s("Page.enable");
  const loaded = event("Page.loadEventFired");
  await s("Page.navigate", { url });
  await loaded;
  await shown(1);
  seen.count = await js(`document.getElementById("count").textContent`);
  seen.title = await js(`document.getElementById("title").textContent`);
  await click("next");
  await shown(2);
  // The page box: select its number, type 3, Return.
  await click("pageBox");
  await js(`document.getElementById("pageBox").select()`);
  await s("Input.insertText", { text: "3" });
  await s("Input.dispatchKeyEvent", { type: "keyDown", key: "Enter", code: "Enter", text: "\r",
    windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
  await s("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", code: "Enter",
    windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
  await shown(3);
  seen.src = await js(`new URL(document.getElementById("page").src).pathname`);
  seen.pageBox = await js(`document.getElementById("pageBox").value`);
  seen.prevEnabled = await js(`!document.getElementById("prev").disabled`);
  // Whole page at first, then page width, then 150 %.
  const size = () => js(`(() => { const i = document.getElementById("page"), v = document.getElementById("view");
      return {w: i.getBoundingClientRect().width, h: i.getBoundingClientRect().height,
              natural: i.naturalWidth, viewW: v.clientWidth, viewH: v.clientHeight}; })()`);
  seen.wholePage = await size();
  const zoom = async value => {
    await js(`(() => { const z = document.getElementById("zoom"); z.value = "${value}";
      z.dispatchEvent(new Event("change")); })()`);
    await sleep(100);
    return size();
  };
  seen.pageWidth = await zoom("width");
  seen.percent150 = await zoom("150");
  await zoom("width");
  await shot(desktopShot);
  seen.downloads = await js(`[...document.getElementById("download").options].map(o => o.value).filter(Boolean)`);
  seen.pdfDownload = await js(`fetch("${new URL(url).pathname}/download?format=pdf").then(r =>
      r.arrayBuffer().then(b => ({status: r.status, type: r.headers.get("content-type"),
        start: new TextDecoder().decode(b.slice(0, 5))})))`);

  // A phone: 390 x 844 CSS pixels at 3 device pixels each.
  await s("Emulation.setDeviceMetricsOverride", { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  await zoom("page");
  await sleep(200);
  seen.phone = await size();
  seen.phone.scrollWidth = await js(`document.documentElement.scrollWidth`);
  seen.phone.barBottom = await js(`document.getElementById("bar").getBoundingClientRect().bottom`);
  await shot(phoneShot);
  return seen;
}

const timer = setTimeout(() => { console.error("the viewer test took too long"); chrome.kill("SIGKILL"); process.exit(3); }, 240000);
main().then(seen => {
  process.stdout.write(JSON.stringify(seen) + "\n");
}, error => {
  console.error(String(error && error.stack || error));
  process.exitCode = 2;
}).finally(() => { clearTimeout(timer); chrome.kill("SIGKILL"); });
