#!/usr/bin/env python3
"""The browser test of the web build: headless Chromium loads build-web/ from scripts/web/serve.py,
closes the start-up advert with a real pointer event (DevTools Input.dispatchMouseEvent), lets the
built-in player finish level 1 (closing any advert on the way the same way), checks that no
console error or exception appeared, reloads and checks that the stored level survived
(IndexedDB). Keeps screenshots in build-web/test/ and prints the frame time in the browser.

Every wait is for a condition, with a generous bound (slow machines, software rendering).
Exit 0 on success, 1 on a failed check, 2 when the set-up is missing.

    python3 scripts/web/browser_test.py [--timeout 600]
"""
import argparse
import base64
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
OUT = REPO / "build-web" / "test"
WIDTH, HEIGHT = 540, 960


class DevTools:
    """The DevTools protocol over --remote-debugging-pipe (fd 3 in, fd 4 out, NUL-separated JSON)."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The child sees our pipe ends as fds 3 and 4.
        def child_fds():
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)  # out of the way of 3 and 4 first
            os.dup2(a, 3)
            os.dup2(b, 4)
        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--remote-debugging-pipe", f"--user-data-dir={profile}", f"--window-size={WIDTH},{HEIGHT}",
             "--no-first-run", "--no-default-browser-check", "--disable-background-timer-throttling",
             "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
             "--autoplay-policy=no-user-gesture-required", "about:blank"],
            pass_fds=(3, 4, to_browser_r, from_browser_w), preexec_fn=child_fds,
            stdout=subprocess.DEVNULL, stderr=open(OUT / "chromium.log", "w"))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 1
        self.events = []
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        ident = self.next_id
        self.next_id += 1
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == ident:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def problems(events):
    """Console errors, uncaught exceptions and error log entries among the DevTools events."""
    found = []
    for e in events:
        method, params = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            found.append("exception: " + (details.get("exception", {}).get("description") or details.get("text", "")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            found.append("console.error: " + " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            found.append(f"log ({entry.get('source')}): {entry.get('text')} {entry.get('url', '')}")
    return found


def console_lines(events):
    for e in events:
        if e.get("method") == "Runtime.consoleAPICalled":
            yield " ".join(str(a.get("value", a.get("description", ""))) for a in e["params"].get("args", []))


def screenshot(tools, name):
    data = tools.call("Page.captureScreenshot", {"format": "png"})["data"]
    path = OUT / name
    path.write_bytes(base64.b64decode(data))
    return path


def click_close(tools, state):
    """Presses and releases the mouse on the advert's close button, as a person would."""
    x, y, w, h = state["adClose"]
    rect = tools.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                          " return [r.left, r.top, r.width, r.height]; })()")
    sx, sy = rect[2] / state["canvasWidth"], rect[3] / state["canvasHeight"]
    px, py = rect[0] + (x + w / 2) * sx, rect[1] + (y + h / 2) * sy
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        params = {"type": kind, "x": px, "y": py, "button": "left" if kind != "mouseMoved" else "none",
                  "buttons": 1 if kind == "mousePressed" else 0, "clickCount": 1 if kind != "mouseMoved" else 0,
                  "pointerType": "mouse"}
        tools.call("Input.dispatchMouseEvent", params)
        time.sleep(0.05)  # a few frames between press and release, as a hand makes them


def wait_for(tools, what, condition, deadline, on_state=None):
    """Polls Module.sinkholeState until condition(state) holds; on_state runs on every poll."""
    while time.monotonic() < deadline:
        state = tools.evaluate("Module.sinkholeState || null")
        if on_state and state:
            on_state(state)
        if state and condition(state):
            return state
        time.sleep(0.25)
    raise TimeoutError(f"timed out waiting for {what}")


def main():
    parser = argparse.ArgumentParser(description="browser test of build-web/")
    parser.add_argument("--timeout", type=float, default=600, help="seconds for the whole test")
    args = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("browser test: chromium not found (scripts/install-deps.sh --web installs it)")
        return 2
    if not (REPO / "build-web" / "index.html").is_file():
        print("browser test: build-web/index.html missing: run `make web` first")
        return 2
    OUT.mkdir(parents=True, exist_ok=True)
    deadline = time.monotonic() + args.timeout
    work = pathlib.Path(tempfile.mkdtemp(prefix="sinkhole-browser-"))
    # The development backend's configuration with app-open adverts switched on, so the loading
    # screen at start-up shows one (the shipped backend configuration has them off).
    config = json.loads((REPO / "tools" / "devserver" / "root" / "config.json").read_text())
    config["open_ads_ctrl"] = "{exe=1}{admob=100}"
    # One recommended app whose pictures come from the backend, so the picture downloads run too.
    app = {"appName": "Stack Tower", "appId": "com.velomark.stack", "title": "Stack Tower",
           "subTitle": "Stack them high", "callToAction": "Play", "customPic": "{base}/pictures/custom.png",
           "icon": "{base}/pictures/icon.png", "fullPic": "{base}/pictures/full.png", "isFull": True,
           "isUnity": False, "linkUrl": "", "isInstall": False}
    config["recommend_json"] = "{recommend_json=" + json.dumps([app]) + "}"
    (OUT / "served-config.json").write_text(json.dumps(config, ensure_ascii=False, indent=2))
    server = subprocess.Popen([sys.executable, str(REPO / "scripts" / "web" / "serve.py"), "--port", "0",
                               "--port-file", str(work / "port"), "--quiet", "--config", str(OUT / "served-config.json")],
                              stdout=open(OUT / "serve.log", "w"), stderr=subprocess.STDOUT)
    tools = None
    failures = []
    try:
        while not (work / "port").exists() or not (work / "port").read_text().strip():
            if server.poll() is not None or time.monotonic() > deadline:
                print("browser test: serve.py did not start; see build-web/test/serve.log")
                return 2
            time.sleep(0.1)
        base = f"http://127.0.0.1:{(work / 'port').read_text().strip()}/"
        tools = DevTools(chromium, work / "profile")
        target = tools.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        tools.session = tools.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                   session=False)["sessionId"]
        for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
            tools.call(domain)

        # 1. First visit: the built-in player plays level 1; we close the adverts.
        tools.call("Page.navigate", {"url": base + "?autoplay&levels=1&seed=3"})
        closes = {"count": 0, "startup": False}
        shots = {"play": None}

        def act(state):
            if state.get("adClose"):
                click_close(tools, state)
                closes["count"] += 1
                if state["levelsCompleted"] == 0 and state["scene"] != "Game":
                    closes["startup"] = True
            elif state["scene"] == "Game" and shots["play"] is None and tools.evaluate("Module.sinkholeFrames || 0") > 300:
                shots["play"] = screenshot(tools, "browser-play.png")

        started = time.monotonic()
        wait_for(tools, "the start-up scene", lambda s: True, deadline)
        print(f"browser test: page running after {time.monotonic() - started:.1f} s")
        first = wait_for(tools, "level 1 to be completed", lambda s: s["levelsCompleted"] >= 1, deadline, act)
        print(f"browser test: level 1 completed after {time.monotonic() - started:.1f} s "
              f"({closes['count']} advert(s) closed by pointer, start-up advert: {closes['startup']})")
        if not closes["startup"]:
            failures.append("the start-up advert did not come up, or was not closed with a pointer event")
        stored = first["level"]
        # The whole network path ran: configuration (its copy written), country, remote config,
        # and the recommended app's pictures in the picture cache.
        pictures = []
        while time.monotonic() < deadline:
            pictures = tools.evaluate("(() => { try { return FS.readdir('/data/VelomarkAds/Download')"
                                      ".filter((n) => n[0] !== '.'); } catch (e) { return []; } })()")
            if pictures:
                break
            time.sleep(0.5)
        print(f"browser test: {len(pictures)} promotion picture(s) in the picture cache")
        if not pictures:
            failures.append("no promotion picture was downloaded")
        # The level is saved at the level's end; wait until the page has written it to IndexedDB.
        while time.monotonic() < deadline and not tools.evaluate("(window.sinkholeSaves || 0) > 0 && !window.sinkholeSaving"):
            time.sleep(0.25)
        stats = tools.evaluate("window.sinkholeFrameStats ? sinkholeFrameStats() : null")
        if shots["play"] is None:
            shots["play"] = screenshot(tools, "browser-play.png")

        # 2. Reload: the stored level comes back from IndexedDB.
        tools.call("Page.navigate", {"url": base})
        again = wait_for(tools, "the game after the reload", lambda s: s["scene"] == "Game" and not s["adClose"], deadline, act)
        if again["level"] != stored or stored < 2:
            failures.append(f"level after reload {again['level']}, stored before it {stored} (expected 2 or more, the same)")
        else:
            print(f"browser test: after the reload the game is at level {again['level']} again")
        screenshot(tools, "browser-reload.png")

        found = problems(tools.events)
        failures += found
        (OUT / "console.log").write_text("\n".join(console_lines(tools.events)) + "\n")
        if stats and stats.get("frames"):
            print("browser test: frame time %.2f ms mean (%.2f ms p95) over %d frames, %.1f frames/s" % (
                stats["meanMs"], stats["p95Ms"], stats["frames"], stats["fps"]))
        print(f"browser test: screenshots in {OUT.relative_to(REPO)}/ (browser-play.png, browser-reload.png)")
    except (TimeoutError, RuntimeError) as error:
        failures.append(str(error))
        if tools:
            failures += problems(tools.events)
            (OUT / "console.log").write_text("\n".join(console_lines(tools.events)) + "\n")
            try:
                screenshot(tools, "browser-failure.png")
            except Exception:
                pass
    finally:
        if tools:
            tools.close()
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("browser test: FAILED: " + failure)
    print(f"{1 if not failures else 0} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
