// Test driver of the native-messaging host. It finds the test's meeting
// page (http://127.0.0.1:<port>/meet.html), connects to the host and then
// repeats: fetch the next command from the page's server, fill its
// placeholders, send it to the host, post the host's reply back.
//
// A command is {"send": <message>} or {"wait": true}. Inside a message
// these strings are replaced: "$now" (milliseconds since 1970), "$tab",
// "$window", "$bounds", "$title", "$profile", "$epoch" (the epoch of the
// last reply's session) and "$hostTime" (the last reply's hostTime plus
// the seconds since it arrived).
const profile = crypto.randomUUID().toUpperCase();
let last = {epoch: null, hostTime: null, at: 0};

async function meetingTab() {
  for (;;) {
    const tabs = await chrome.tabs.query({url: "http://127.0.0.1/*"});
    const tab = tabs.find((t) => t.url.endsWith("/meet.html") && t.title === "Meet - abc-defg-hij");
    if (tab) return tab;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function fill(value, context) {
  if (typeof value === "string") {
    switch (value) {
      case "$now": return Date.now();
      case "$tab": return context.tab.id;
      case "$window": return context.tab.windowId;
      case "$bounds": return context.bounds;
      case "$title": return context.tab.title;
      case "$profile": return profile;
      case "$epoch": return last.epoch;
      case "$hostTime": return last.hostTime + (performance.now() - last.at) / 1000;
      default: return value;
    }
  }
  if (Array.isArray(value)) return value.map((v) => fill(v, context));
  if (value && typeof value === "object") {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = fill(v, context);
    return out;
  }
  return value;
}

async function run() {
  const tab = await meetingTab();
  const win = await chrome.windows.get(tab.windowId);
  const context = {tab, bounds: {x: win.left, y: win.top, width: win.width, height: win.height}};
  const server = new URL(tab.url).origin;
  const port = chrome.runtime.connectNative("local.mirvak.detector");
  const pending = [];
  port.onMessage.addListener((reply) => {
    if (reply && reply.session && reply.session.epoch) last.epoch = reply.session.epoch;
    if (reply && typeof reply.hostTime === "number") {
      last.hostTime = reply.hostTime;
      last.at = performance.now();
    }
    const resolve = pending.shift();
    if (resolve) resolve(reply);
  });
  const disconnected = new Promise((resolve) =>
    port.onDisconnect.addListener(() => resolve({disconnected: chrome.runtime.lastError?.message ?? ""})));
  for (;;) {
    const command = await (await fetch(server + "/next")).json();
    if (!command.send) continue;
    const replied = new Promise((resolve) => pending.push(resolve));
    port.postMessage(fill(command.send, context));
    const reply = await Promise.race([replied, disconnected]);
    await fetch(server + "/reply", {
      method: "POST",
      headers: {"Content-Type": "application/json"},
      body: JSON.stringify({reply, tab: tab.id, window: tab.windowId, profile, bounds: context.bounds}),
    });
    if (reply.disconnected !== undefined) return;
  }
}

run();
