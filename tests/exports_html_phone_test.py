#!/usr/bin/env python3
"""velk-tally's HTML page as a phone shows it: rendered in headless Chromium at 390 px wide (and,
for comparison, at 1280 px), through the DevTools protocol on a pipe. On the phone every chart
keeps text of at least 10 px (a chart scrolls sideways rather than shrink), every table heading
stays on one line, and only charts and wide tables scroll sideways, never the page; on the
desktop the charts stand at their full width without scrolling. Skips (status 77) without
Chromium.

usage: exports_html_phone_test.py VELK_TALLY SAMPLES_DIR
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TALLY, SAMPLES = sys.argv[1:3]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
if CHROMIUM is None:
    print("SKIP: chromium is not installed (scripts/install-deps installs it)")
    sys.exit(77)

MEASURE = r"""(() => {
  const out = {viewport: window.innerWidth, charts: [], labels: []};
  for (const svg of document.querySelectorAll('figure svg')) {
    const scale = svg.getScreenCTM().a;
    let least = Infinity;
    for (const t of svg.querySelectorAll('text'))
      least = Math.min(least, parseFloat(getComputedStyle(t).fontSize) * scale);
    const figure = svg.parentElement;
    out.charts.push({id: figure.id, scale: scale, leastText: least,
                     scrolls: figure.scrollWidth > figure.clientWidth});
  }
  for (const th of document.querySelectorAll('th')) {
    if (!th.textContent.trim()) continue;
    const range = document.createRange();
    range.selectNodeContents(th);
    const lines = new Set([...range.getClientRects()].map(r => Math.round(r.top))).size;
    out.labels.push({text: th.textContent.trim(), lines: lines});
  }
  out.pageScrolls = document.documentElement.scrollWidth > window.innerWidth;
  return JSON.stringify(out);
})()"""


class Browser:
    """One headless Chromium, driven over --remote-debugging-pipe (fd 3 in, fd 4 out)."""

    def __init__(self, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
             "about:blank"],
            pass_fds=(3, 4), preexec_fn=fds, start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buf = b""
        self.next_id = 0
        self.events = []

    def _message(self):
        while b"\0" not in self.buf:
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buf += chunk
        raw, self.buf = self.buf.split(b"\0", 1)
        return json.loads(raw)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        while True:
            m = self._message()
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m["result"]
            self.events.append(m)

    def wait_event(self, method):
        while True:
            for i, m in enumerate(self.events):
                if m.get("method") == method:
                    del self.events[i]
                    return m
            self.events.append(self._message())

    def measure(self, path, width):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        s = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": 844, "deviceScaleFactor": 1, "mobile": width < 800},
                  s)
        self.send("Page.enable", {}, s)
        self.events.clear()
        self.send("Page.navigate", {"url": "file://" + path}, s)
        self.wait_event("Page.loadEventFired")
        value = self.send("Runtime.evaluate", {"expression": MEASURE, "returnByValue": True}, s)
        self.send("Target.closeTarget", {"targetId": target})
        return json.loads(value["result"]["value"])

    def close(self):
        try:
            self.send("Browser.close")
            self.proc.wait(timeout=30)
        except Exception:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        # Its helper processes, in the session it was started in, end soon after it.
        for _ in range(100):
            try:
                os.killpg(self.proc.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)
        os.killpg(self.proc.pid, signal.SIGKILL)


def main():
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL: " + what)

    signal.alarm(240)  # the page loads in about a second; never hang the suite
    with tempfile.TemporaryDirectory() as tmp:
        # A log under a long name, so the files chart's labels are long too.
        logs = [os.path.join(SAMPLES, n) for n in ("cafe_1998-04.log", "gear_1998-05.log")]
        long_name = os.path.join(tmp, "a_conference_room_log_with_a_long_name.log")
        shutil.copy(logs[0], long_name)
        page = os.path.join(tmp, "page.html")
        subprocess.run([TALLY, "--format", "html", "-o", page, *logs, long_name], check=True,
                       stdout=subprocess.DEVNULL)
        browser = Browser(os.path.join(tmp, "profile"))
        try:
            phone = browser.measure(page, 390)
            desktop = browser.measure(page, 1280)
        finally:
            browser.close()

    check(phone["viewport"] == 390, "the phone's viewport is %s px" % phone["viewport"])
    check(len(phone["charts"]) == 4, "four charts")
    for c in phone["charts"]:
        check(c["leastText"] >= 10, "%s: smallest text %.1f px on the phone" % (c["id"], c["leastText"]))
        check(c["scrolls"], "%s scrolls sideways on the phone" % c["id"])
    for label in phone["labels"]:
        check(label["lines"] == 1, "heading %s on %d lines on the phone" % (label["text"], label["lines"]))
    check(not phone["pageScrolls"], "the page itself does not scroll sideways on the phone")
    for c in desktop["charts"]:
        check(abs(c["scale"] - 1) < 1e-6 and not c["scrolls"],
              "%s at full width on the desktop (scale %.3f)" % (c["id"], c["scale"]))
    check(not desktop["pageScrolls"], "the page does not scroll sideways on the desktop")
    print("%d failed" % len(failures))
    return 1 if failures else 0


sys.exit(main())
