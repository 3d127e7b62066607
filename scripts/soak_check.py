#!/usr/bin/env python3
"""Invariant checker of a soak run (scripts/soak.sh), and the soak's served configuration.

    soak_check.py check OUT         check the run kept in folder OUT (exit 1 when one breaks)
    soak_check.py make-config --shipped FILE --base FILE --out FILE
                                    the configuration the soak's backend answers: the backend's
                                    sample with the shipped interstitial pacing and log switches

OUT holds what soak.sh wrote: params (key=value lines), run-N.log / run-N.status / run-N.err per
app run, data/ (the app's data folder: prefs.json, analytics/events.jsonl) and the configurations
in use (shipped.json, served.json).

Invariants (each failure names the invariant; every one is checked, then all failures are listed):
  process       every run ended with status 0 (no crash, signal or wall-time limit) and
                completed the levels it was asked for
  callbacks     every game callback handed to the ad layer was answered exactly once: none
                answered twice, none dropped unanswered, at most one per callback slot (4) still
                waiting for an ad on screen at the end of a run
  level         every per-level line names a level 1..48; after a completed level the next line
                is the next level (48 -> 5), after a lost one the same level; the stored level in
                prefs.json is 1..48 and the one after the last completed level
  analytics     events.jsonl holds only complete JSON lines (objects with "ts", ending in "\\n")
  interstitial  interstitial impressions (event "ADSDK_广告位" with a "显示_FULL" value) never
                exceed the daily cap of the configuration in use between two possible daily
                resets (a local day-of-month change of the clock, jumps included, or a restart
                on another day), and two of them in one run are at least the interval apart on
                the ad layer's clock unless the clock was moved back between them
  leak          resident memory at the end of a run within 10 % of the figure after level 1
  wait          no game callback (of the ad layer or of MainAdsController) waited longer than the
                longest advert of the profile plus a margin with no full-screen advert on screen
  supply        while the SDK reports ready (a late NotReady pauses it), every full-screen format that the configuration
                in force switches on and that has nothing loaded or loading in the sandbox is
                requested again within 60 s of (monotonic) game time, unless offline or while a
                full-screen advert is on screen or the app in the background (data/soak/sandbox.jsonl);
                the helper's load gate (ad_load_delay after start-up) closes again after it opened
                only when a configuration is applied (a new delay), never when the device clock
                moves
  revenue       the paid-value events in analytics ("ADSDK_广告价值") equal the showings for which
                the sandbox delivered a paid event to a subscriber (its own ledger; repeats not
                counted)
  filter        no ad-layer event of a category whose report switch is 0 in the configuration in
                force (a null "log_ctrl" reads as the default switches)
The interstitial cap and interval are those of the configuration in force at each impression,
as the app records each configuration it applies ("soak_chaos" events of kind "config").
"""

import argparse
import datetime
import json
import os
import re
import sys
from pathlib import Path

FIRST_LEVEL, LAST_LEVEL, WRAP_LEVEL = 1, 48, 5
CALLBACK_SLOTS = 4  # full, open, rewarded video, rewarded interstitial
LEAK_TOLERANCE = 0.10
# Under AddressSanitizer freed memory sits in its quarantine, so resident memory grows without a
# leak; there LeakSanitizer checks leaks and the resident-memory figures are only reported.
RSS_IS_A_LEAK_CHECK = os.environ.get("SOAK_SANITIZER", "") != "address"
IMPRESSION_EVENT = "ADSDK_广告位"
IMPRESSION_VALUE = "显示_FULL"
CHAOS_EVENT = "soak_chaos"
LEVEL_KEY = "settings_current level"

PAID_EVENT = "ADSDK_广告价值"
SUPPLY_LIMIT_MS = 60_000
WAIT_MARGIN_S = 30.0
FULL_SCREEN_FORMATS = ("interstitial", "rewarded", "rewarded_interstitial", "app_open")
# Report switches of the ad layer: category -> (stored-form key, default value).
REPORT_SWITCHES = {
    "ADSDK_广告位": ("ad_position", 1), "ADSDK_广告_错误": ("ad_error", 0),
    "ADSDK_广告位_FULL": ("ad_position_full", 1), "ADSDK_广告位_VIDEO": ("ad_position_video", 1),
    "ADSDK_广告统计数": ("ad_statistics", 0), "ADSDK_REFER_ERROR": ("refer_error", 0),
    "ADSDK_广告机会数": ("ad_total_chance", 0), "ADSDK_广告展示数": ("ad_total_impression", 0),
    "ADSDK_广告位_请求": ("ad_request", 0), "ADSDK_广告位_加载成功": ("ad_loaded", 0),
    "ADSDK_广告位_点击": ("ad_click", 0), "ADSDK_广告位_显示": ("ad_impression", 0),
    "ADSDK_配置": ("ad_config", 0), "ADSDK_广告初始化状态": ("ad_init_status", 1),
    "ADSDK_广告网络状态": ("ad_network_status", 1), "ADSDK_广告自定义错误": ("ad_custom_error", 0),
}

LEVEL_LINE = re.compile(r"^level (\d+): (completed|lost)\b")
KV = re.compile(r"(\w+)=(-?[\d.]+)")


class Report:
    def __init__(self):
        self.failures = []
        self.figures = {}

    def fail(self, invariant, message):
        self.failures.append(f"{invariant}: {message}")


# ---- configuration ---------------------------------------------------------------------------

def parse_server_block(text):
    """'{exe=1}{full_ad_count=15}' -> {'exe': '1', 'full_ad_count': '15'}"""
    return dict(re.findall(r"\{([^=}]+)=([^}]*)\}", text or ""))


def count_ctrl(config):
    """(exe, count, interval_ms) of an ad configuration in stored (objects) or server (strings) form."""
    block = config.get("ad_count_ctrl")
    if isinstance(block, str):
        block = parse_server_block(block)
    if not isinstance(block, dict):
        block = {}
    return (int(block.get("exe", 0)), int(block.get("full_ad_count", 0)), int(block.get("full_ad_interval", 0)))


def log_switch(config, name):
    block = config.get("log_ctrl")
    if isinstance(block, str):
        block = parse_server_block(block)
    if not isinstance(block, dict):
        return None
    value = block.get(name)
    return None if value is None else int(value)


def make_config(shipped_path, base_path, out_path):
    shipped = json.loads(Path(shipped_path).read_text(encoding="utf-8"))
    served = json.loads(Path(base_path).read_text(encoding="utf-8"))
    pacing = shipped.get("ad_count_ctrl", {})
    keys = ["exe", "full_ad_count", "full_ad_interval", "recommend_ad_interval"]
    served["ad_count_ctrl"] = "".join(f"{{{k}={pacing[k]}}}" for k in keys if k in pacing)
    logs = shipped.get("log_ctrl", {})
    served["log_ctrl"] = "".join(f"{{{k}={v}}}" for k, v in logs.items())
    tmp = Path(str(out_path) + ".tmp")
    tmp.write_text(json.dumps(served, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    os.replace(tmp, out_path)


def pacing_in_use(out, report):
    """The interstitial pacing every configuration of the run agrees on, or None."""
    configs = {}
    for name in ("shipped.json", "served.json"):
        path = out / name
        if path.exists():
            configs[name] = json.loads(path.read_text(encoding="utf-8"))
    working = out / "data" / "VelomarkAds" / "Data" / "android_config.json"
    if working.exists():
        try:
            configs["working copy"] = json.loads(working.read_text(encoding="utf-8"))
        except ValueError as e:
            report.fail("interstitial", f"the working configuration {working} is not JSON: {e}")
    if not configs:
        report.fail("interstitial", "no configuration found to check the interstitial pacing against")
        return None
    pacings = {name: count_ctrl(c) for name, c in configs.items()}
    if len(set(pacings.values())) != 1:
        report.fail("interstitial", f"the configurations disagree on the pacing, cannot tell which was in use: {pacings}")
        return None
    for name, c in configs.items():
        if log_switch(c, "ad_position") == 0:
            report.fail("interstitial", f"{name} switches the impression events off (log_ctrl ad_position=0)")
    return next(iter(pacings.values()))


# ---- run logs --------------------------------------------------------------------------------

def key_values(line):
    return {k: float(v) for k, v in KV.findall(line)}


def read_params(out):
    params = {}
    path = out / "params"
    if path.exists():
        for line in path.read_text().splitlines():
            if "=" in line:
                k, v = line.split("=", 1)
                params[k.strip()] = v.strip()
    return params


def next_level(level):
    return WRAP_LEVEL if level >= LAST_LEVEL else level + 1


def check_runs(out, params, report):
    runs = sorted(out.glob("run-*.log"), key=lambda p: int(p.stem.split("-")[1]))
    if not runs:
        report.fail("process", f"no run logs in {out}")
    wall_limit = params.get("wall_limit", "?")
    totals = {"levels": 0, "attempts": 0, "revives": 0, "game_seconds": 0.0, "handed_in": 0, "answered": 0,
              "network_drops": 0, "clock_jumps": 0, "abandoned_runs": 0,
              "stuck_runs": 0, "panel_handed_in": 0, "panel_answered": 0, "longest_wait_s": 0.0,
              "churn": {}}
    wait_limit = longest_advert_seconds(params) + WAIT_MARGIN_S
    last_completed = None
    previous = None  # (level, outcome) of the last per-level line, carried across restarts
    previous_run = None
    for log in runs:
        n = log.stem.split("-")[1]
        name = f"run {n}"
        lines = log.read_text(errors="replace").splitlines()
        status_path = log.with_suffix(".status")
        status = status_path.read_text().strip() if status_path.exists() else "missing"
        asked = int(params.get(f"run_{n}_levels", "0") or 0)
        start = int(params.get(f"run_{n}_start", "0") or 0)
        err_tail = ""
        err = log.with_suffix(".err")
        if err.exists():
            err_tail = " | ".join(err.read_text(errors="replace").strip().splitlines()[-3:])
        abandoned = params.get(f"run_{n}_abandoned") == "1"
        stuck = next((l for l in lines if l.startswith("chaos: stuck:")), None)
        if stuck:
            invariant = "callbacks" if "callback" in stuck else "process"
            last = next((l for l in reversed(lines) if LEVEL_LINE.match(l)), "no level finished")
            report.fail(invariant, f"{name} {stuck[len('chaos: '):]} (last level line: {last})")
            abandoned = True  # ended early on purpose; the failure is the one above
            totals["stuck_runs"] += 1
        elif abandoned:
            totals["abandoned_runs"] += 1
            if status not in ("0", "3"):
                report.fail("process", f"{name} ended with status {status} after the viewer left an ad on screen")
        elif status == "124" or status == "137":
            report.fail("process", f"{name} hung: stopped at the wall-time limit of {wall_limit} s (status {status})")
        elif any("(game-time limit)" in l for l in lines):
            stuck = next((l for l in reversed(lines) if LEVEL_LINE.match(l)), "no level finished")
            report.fail("process", f"{name} hung: the game made no progress until the game-time limit "
                                   f"(last level line: {stuck})")
        elif status != "0":
            report.fail("process", f"{name} ended with status {status} (crash or failure); stderr: {err_tail}")

        summary = next((l for l in lines if l.startswith("summary:")), None)
        completed_here = int(key_values(summary).get("levels", 0)) if summary else 0
        if summary is None:
            report.fail("process", f"{name} printed no summary line")
        else:
            s = key_values(summary)
            if asked and not abandoned and int(s.get("levels", 0)) < asked:
                report.fail("process", f"{name} completed {int(s.get('levels', 0))} of {asked} levels")
            totals["levels"] += int(s.get("levels", 0))
            totals["attempts"] += int(s.get("attempts", 0))
            totals["revives"] += int(s.get("revives", 0))
            totals["game_seconds"] += s.get("game_seconds", 0.0)

        # callbacks
        cb_line = next((l for l in lines if l.startswith("callbacks:")), None)
        if cb_line is None:
            report.fail("callbacks", f"{name} printed no callbacks line")
        else:
            cb = {k: int(v) for k, v in key_values(cb_line).items()}
            totals["handed_in"] += cb.get("handed_in", 0)
            totals["answered"] += cb.get("answered", 0)
            if cb.get("answered_twice", 0):
                report.fail("callbacks", f"{name}: the ad layer answered {cb['answered_twice']} callback(s) a second time")
            if cb.get("dropped", 0):
                report.fail("callbacks", f"{name}: {cb['dropped']} callback(s) were dropped without an answer")
            if cb.get("waiting", 0) > CALLBACK_SLOTS:
                report.fail("callbacks", f"{name}: {cb['waiting']} callbacks still unanswered at the end "
                                         f"(at most {CALLBACK_SLOTS} can wait for an ad on screen)")
            if cb.get("handed_in", 0) != cb.get("answered", 0) + cb.get("dropped", 0) + cb.get("waiting", 0):
                report.fail("callbacks", f"{name}: the figures do not add up: {cb_line}")
        panel = next((l for l in lines if l.startswith("panel_callbacks:")), None)
        if panel:
            pc = {k: int(v) for k, v in key_values(panel).items()}
            totals["panel_handed_in"] += pc.get("handed_in", 0)
            totals["panel_answered"] += pc.get("answered", 0)
            if pc.get("dropped", 0):
                report.fail("callbacks", f"{name}: MainAdsController dropped {pc['dropped']} game callback(s) "
                                         "without an answer")
            if pc.get("waiting", 0) > 1:
                report.fail("callbacks", f"{name}: {pc['waiting']} MainAdsController callbacks still unanswered "
                                         "at the end (one request waits at a time)")
        waits = next((l for l in lines if l.startswith("waits:")), None)
        if waits:
            longest = key_values(waits).get("longest_callback_wait_without_ad_s", 0.0)
            totals["longest_wait_s"] = max(totals["longest_wait_s"], longest)
            if longest > wait_limit:
                report.fail("wait", f"{name}: a game callback waited {longest:.0f} s with no advert on screen "
                                    f"(limit: the longest advert plus {WAIT_MARGIN_S:.0f} s = {wait_limit:.0f} s)")
        churn = next((l for l in lines if l.startswith("churn:")), None)
        if churn:
            for k, v in key_values(churn).items():
                totals["churn"][k] = totals["churn"].get(k, 0) + int(v)
        chaos_line = next((l for l in lines if l.startswith("chaos: network_drops")), None)
        if chaos_line:
            c = key_values(chaos_line)
            totals["network_drops"] += int(c.get("network_drops", 0))
            totals["clock_jumps"] += int(c.get("clock_jumps", 0))
            totals["background_trips"] = totals.get("background_trips", 0) + int(c.get("background_trips", 0))

        # levels from the per-level lines; a restart goes on like a retry of the level in play
        for i, line in enumerate(lines):
            m = LEVEL_LINE.match(line)
            if not m:
                continue
            level, outcome = int(m.group(1)), m.group(2)
            if not FIRST_LEVEL <= level <= LAST_LEVEL:
                report.fail("level", f"{name} line {i + 1}: level {level} outside {FIRST_LEVEL}..{LAST_LEVEL}")
            if previous is None or (start and previous_run != n):
                # The first run, or a run the soak started at a level of its choosing.
                if start and level != start:
                    report.fail("level", f"{name}: started at level {level}, asked for {start}")
            else:
                want = next_level(previous[0]) if previous[1] == "completed" else previous[0]
                if level != want:
                    report.fail("level", f"{name} line {i + 1}: level {level} after {previous[1]} level "
                                         f"{previous[0]} (expected {want})")
            previous = (level, outcome)
            previous_run = n
            if outcome == "completed":
                last_completed = level

        # leak
        rss = {}
        for line in lines:
            if line.startswith("rss:"):
                kv = key_values(line)
                when = "first" if "after_level=1" in line else ("end" if " end " in line + " " else None)
                if when:
                    rss[when] = kv.get("kb", 0)
        if "first" in rss and "end" in rss and rss["first"] > 0:
            growth = rss["end"] / rss["first"] - 1.0
            report.figures.setdefault("rss", []).append(f"{name}: {int(rss['first'])} -> {int(rss['end'])} kB "
                                                        f"({growth * 100:+.1f} %)")
            if growth > LEAK_TOLERANCE and RSS_IS_A_LEAK_CHECK:
                report.fail("leak", f"{name}: resident memory grew from {int(rss['first'])} kB after level 1 to "
                                    f"{int(rss['end'])} kB at the end ({growth * 100:.1f} % > "
                                    f"{LEAK_TOLERANCE * 100:.0f} %)")
        elif asked and not abandoned and completed_here > 1:
            # A run of one level ends in the frame that completes it: it has no baseline.
            report.fail("leak", f"{name} printed no resident-memory figures (rss after level 1 and at the end)")

    # stored level
    prefs = out / "data" / "prefs.json"
    if prefs.exists():
        try:
            stored = json.loads(prefs.read_text(encoding="utf-8")).get(LEVEL_KEY)
            # The settings store keeps its values as text.
            if isinstance(stored, str) and re.fullmatch(r"-?\d+", stored):
                stored = int(stored)
        except ValueError as e:
            stored = None
            report.fail("level", f"prefs.json is not JSON: {e}")
        if not isinstance(stored, int) or not FIRST_LEVEL <= stored <= LAST_LEVEL:
            report.fail("level", f"stored level {stored!r} outside {FIRST_LEVEL}..{LAST_LEVEL}")
        elif last_completed is not None and stored != next_level(last_completed):
            report.fail("level", f"stored level {stored} is not the one after the last completed level "
                                 f"{last_completed}")
        report.figures["stored_level"] = stored
    elif runs:
        report.fail("level", f"no prefs.json in {out / 'data'}")
    if params.get("no_progress") == "1":
        report.fail("process", "the runs stopped making progress (every run ended before a level was completed)")
    report.figures.update(totals)


# ---- JSON-lines files (the analytics file, the sandbox's ledger) ------------------------------

def json_lines(data, path, invariant, report):
    """(line number, raw bytes, parsed value) of each non-empty JSON line of `data`; a line that
    is not complete JSON fails `invariant` and is skipped."""
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if not raw:
            continue
        try:
            yield number, raw, json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            report.fail(invariant, f"{path} line {number} is not complete JSON ({e}): {raw[:80]!r}")


# ---- analytics -------------------------------------------------------------------------------

def read_analytics(path, report):
    """The parsed lines; a torn or bad line fails the analytics invariant."""
    if not path.exists():
        report.fail("analytics", f"no analytics file {path}")
        return []
    data = path.read_bytes()
    if data and not data.endswith(b"\n"):
        report.fail("analytics", f"{path} ends in the middle of a line")
    events = []
    for number, raw, event in json_lines(data, path, "analytics", report):
        if not isinstance(event, dict) or not isinstance(event.get("ts"), int) or \
                not ("event" in event or "user_property" in event):
            report.fail("analytics", f"line {number} is not an event object with a ts: {raw[:80]!r}")
            continue
        events.append(event)
    report.figures["analytics_lines"] = len(events)
    return events


def local_day(ms):
    """Day of the month on the machine's local calendar, as the ad layer's daily reset sees it."""
    return datetime.datetime.fromtimestamp(ms / 1000.0).day


def check_interstitials(events, pacing, report):
    """Cap between possible daily resets and interval within a run, from the analytics stream, with
    the pacing of the configuration in force (the app's "config" records; else `pacing`)."""
    shown = 0
    window = 0                 # impressions since the last possible daily reset
    window_day = None          # the day the counter belongs to
    last_ts = None             # last impression in this run (None after a start or backward jump)
    run = 0
    exe, cap, interval = pacing if pacing else (0, 0, 0)
    changes = 0
    for event in events:
        name = event.get("event")
        params = event.get("params") or {}
        ts = event["ts"]
        if name == CHAOS_EVENT and params.get("kind") == "config":
            exe, cap, interval = int(params.get("exe", 0)), int(params.get("cap", 0)), int(params.get("interval", 0))
            changes += 1
            continue
        if name == CHAOS_EVENT:
            kind = params.get("kind")
            before, after = params.get("before", ts), params.get("after", ts)
            if kind == "day_reset":
                # The app saw the ad layer store a new day: its count starts again here.
                window, window_day = 0, local_day(after)
                continue
            if kind == "start":
                run += 1
                last_ts = None  # a restart forgets the last show time
                if window_day is not None and local_day(after) != window_day:
                    window, window_day = 0, local_day(after)
            elif kind == "clock":
                if after < before:
                    last_ts = None
                if window_day is not None and (local_day(after) != window_day or abs(after - before) >= 86400000):
                    window, window_day = 0, local_day(after)
            continue
        if name != IMPRESSION_EVENT or IMPRESSION_VALUE not in params.values():
            continue
        shown += 1
        day = local_day(ts)
        if window_day is None or day != window_day:
            window, window_day = 0, day
        window += 1
        if exe == 1 and window > cap:
            report.fail("interstitial", f"impression {shown} (ts {ts}, run {max(run, 1)}) is number {window} "
                                        f"since the last possible daily reset; the cap is {cap}")
        if exe == 1 and last_ts is not None and ts - last_ts < interval:
            report.fail("interstitial", f"impression {shown} (ts {ts}, run {max(run, 1)}) came "
                                        f"{ts - last_ts} ms after the previous one; the interval is {interval} ms")
        last_ts = ts
    report.figures["interstitials_shown"] = shown
    if changes:
        report.figures["pacing"] = f"{changes} configurations recorded, the last exe={exe} cap={cap}/day interval={interval} ms"
    else:
        report.figures["pacing"] = f"exe={exe} cap={cap}/day interval={interval} ms" if pacing else "unknown"


def longest_advert_seconds(params):
    """The longest a full-screen advert of the profile stays up: countdown plus the viewer's close delay."""
    path = Path(params.get("profile", "assets/ads/chaos_profile.json"))
    try:
        profile = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return 60.0
    def upper(value, default):
        if isinstance(value, list) and value:
            return float(value[-1])
        return float(value) if isinstance(value, (int, float)) else default
    defaults = profile.get("defaults", {})
    longest = 0.0
    for key in FULL_SCREEN_FORMATS:
        block = profile.get("formats", {}).get(key, {})
        duration = upper(block.get("duration_s", defaults.get("duration_s")), 5.0)
        viewer = dict(defaults.get("viewer", {}), **block.get("viewer", {}))
        close = upper(viewer.get("close_delay_ms"), 800.0) / 1000.0
        longest = max(longest, duration + close)
    return longest


def read_ledger(path, report):
    """The sandbox's ledger lines grouped by process, in file order."""
    runs = {}
    if not path.exists():
        report.fail("supply", f"no sandbox ledger {path} (is --ads-ledger passed?)")
        return runs
    for _, _, line in json_lines(path.read_bytes(), path, "supply", report):
        runs.setdefault(line.get("pid"), []).append(line)
    return runs


def check_supply(runs, report):
    """No dead supply: an enabled full-screen format with nothing loaded or loading is requested
    again within SUPPLY_LIMIT_MS of the time in which it could be (SDK ready, online, no
    full-screen advert up, the helper's load gate open): that time is added up, not reset, while
    one of those conditions pauses it."""
    faults = {}
    worst = 0
    gate_closed_ms = 0
    for pid, lines in runs.items():
        ready = False
        online = True
        gate = True
        gate_opened = False
        gate_reclosed = None  # monotonic ms of a close after opening, until a configuration explains it
        last_config = None  # monotonic ms of the last configuration applied
        paused = False
        showing = 0
        enabled = None
        supply = {f: (0, 0) for f in FULL_SCREEN_FORMATS}
        starved = {}  # format -> eligible milliseconds with nothing loaded or loading
        previous = None
        for line in lines:
            mono, kind, fmt = line.get("mono", 0), line.get("k"), line.get("f")
            elapsed = mono - previous if previous is not None else 0
            previous = mono
            if not gate and ready:
                gate_closed_ms += elapsed
            can_load = ready and online and gate and not paused and showing == 0 and enabled is not None
            for f in FULL_SCREEN_FORMATS:
                loading, cached = supply[f]
                if not (enabled or {}).get(f, False) or loading or cached:
                    starved.pop(f, None)
                    continue
                if can_load:
                    starved[f] = starved.get(f, 0) + elapsed
                    worst = max(worst, starved[f])
                    if starved[f] > SUPPLY_LIMIT_MS and starved[f] - elapsed <= SUPPLY_LIMIT_MS:
                        report.fail("supply", f"process {pid}: {f} was switched on with nothing loaded or loading "
                                              f"for {starved[f] / 1000:.0f} s of game time in which it could load "
                                              f"(SDK ready, online, no advert up; up to monotonic {mono} ms; "
                                              f"limit {SUPPLY_LIMIT_MS // 1000} s)")
            if gate_reclosed is not None and not (kind == "config" and mono == gate_reclosed) and mono != gate_reclosed:
                report.fail("supply", f"process {pid}: the helper's load gate closed again at monotonic {gate_reclosed} ms "
                                      f"after it had opened, with no new configuration (the load delay must count "
                                      f"elapsed time, not the device clock)")
                gate_reclosed = None
            if kind == "config" and mono == gate_reclosed:
                gate_reclosed = None
            if kind == "fault":
                key = line.get("kind", "?") + (f"/{fmt}" if fmt else "")
                faults[key] = faults.get(key, 0) + 1
            elif kind == "init":
                # A late NotReady takes readiness away again (the adapter loads nothing until the
                # SDK is asked again and answers Ready).
                ready = bool(line.get("main_ready"))
            elif kind == "network":
                online = bool(line.get("online"))
            elif kind == "load_gate":
                gate = bool(line.get("open"))
                if gate:
                    gate_opened = True
                elif gate_opened and mono != last_config:
                    gate_reclosed = mono
            elif kind == "paused":
                paused = bool(line.get("paused"))
            elif kind == "config":
                enabled = line.get("enabled", {})
                last_config = mono
            elif kind == "show" and fmt in FULL_SCREEN_FORMATS:
                showing += 1
            elif kind == "close" and fmt in FULL_SCREEN_FORMATS:
                showing = max(0, showing - 1)
            if fmt in supply and "loading" in line:
                supply[fmt] = (line["loading"], line["cached"])
    report.figures["sdk_faults"] = faults
    report.figures["longest_starved_s"] = worst / 1000.0
    report.figures["load_gate_closed_s"] = gate_closed_ms / 1000.0


def check_revenue(events, runs, report):
    reported = sum(1 for e in events if e.get("event") == PAID_EVENT)
    delivered = sum(1 for lines in runs.values() for l in lines if l.get("k") == "paid" and l.get("first"))
    repeats = sum(1 for lines in runs.values() for l in lines if l.get("k") == "paid" and not l.get("first"))
    report.figures["revenue"] = f"analytics={reported} sandbox_showings_paid={delivered} repeated_paid_events={repeats}"
    if reported != delivered:
        report.fail("revenue", f"{reported} paid-value events in analytics against {delivered} paid showings in the "
                               f"sandbox ledger ({repeats} repeated paid events heard besides)")


def switches_of(log_ctrl_text):
    """Report switches in force from a recorded log_ctrl (JSON text; null reads as the defaults)."""
    try:
        block = json.loads(log_ctrl_text) if isinstance(log_ctrl_text, str) else None
    except ValueError:
        block = None
    block = block if isinstance(block, dict) else {}
    return {key: int(block.get(key, default)) for key, default in REPORT_SWITCHES.values()}


def check_filter(events, report):
    defaults = switches_of("null")
    configs = [(i, e["ts"], switches_of((e.get("params") or {}).get("log_ctrl")))
               for i, e in enumerate(events)
               if e.get("event") == CHAOS_EVENT and (e.get("params") or {}).get("kind") == "config"]
    in_force = defaults
    next_config = 0
    filtered = 0
    for i, event in enumerate(events):
        params = event.get("params") or {}
        if event.get("event") == CHAOS_EVENT:
            kind = params.get("kind")
            if kind == "config":
                in_force = switches_of(params.get("log_ctrl"))
                next_config += 1
            elif kind == "start":
                in_force = defaults  # a new process reads its configuration afresh
            continue
        switch = REPORT_SWITCHES.get(event.get("event"))
        if not switch or in_force[switch[0]] != 0:
            continue
        # The app records a configuration in the frame after it was applied: an event of that
        # frame already follows it.
        if next_config < len(configs):
            _, ts, upcoming = configs[next_config]
            if ts - event["ts"] <= 200 and upcoming[switch[0]] != 0:
                continue
        filtered += 1
        if filtered <= 5:
            report.fail("filter", f"event {event.get('event')} (ts {event['ts']}) was sent although its switch "
                                  f"{switch[0]} is 0 in the configuration in force")
    if filtered > 5:
        report.fail("filter", f"... {filtered} such events in all")


def check(out):
    out = Path(out)
    report = Report()
    params = read_params(out)
    check_runs(out, params, report)
    events = read_analytics(out / "data" / "analytics" / "events.jsonl", report)
    churned = any(e.get("event") == CHAOS_EVENT and (e.get("params") or {}).get("kind") == "config" for e in events)
    pacing = None if churned else pacing_in_use(out, report)
    check_interstitials(events, pacing, report)
    if churned:
        check_filter(events, report)
    ledger = out / "data" / "soak" / "sandbox.jsonl"
    if params.get("ledger", "1") == "1":
        runs = read_ledger(ledger, report)
        check_supply(runs, report)
        check_revenue(events, runs, report)
    if params.get("require_ads", "1") == "1" and report.figures.get("handed_in", 0) == 0 and \
            report.figures.get("levels", 0) > 0:
        report.fail("callbacks", "no game callback reached the ad layer: the check proves nothing "
                                 "(are the ads wired into the app?)")
    return report


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("check", help="check the soak run kept in OUT")
    c.add_argument("out")
    m = sub.add_parser("make-config", help="write the configuration the soak's backend serves")
    m.add_argument("--shipped", required=True)
    m.add_argument("--base", required=True)
    m.add_argument("--out", required=True)
    args = parser.parse_args(argv)

    if args.command == "make-config":
        make_config(args.shipped, args.base, args.out)
        return 0

    report = check(args.out)
    f = report.figures
    print(f"soak figures: levels={f.get('levels', 0)} attempts={f.get('attempts', 0)} revives={f.get('revives', 0)} "
          f"game_hours={f.get('game_seconds', 0.0) / 3600:.2f} interstitials_shown={f.get('interstitials_shown', 0)} "
          f"callbacks_handed_in={f.get('handed_in', 0)} answered={f.get('answered', 0)} "
          f"network_drops={f.get('network_drops', 0)} clock_jumps={f.get('clock_jumps', 0)} "
          f"background_trips={f.get('background_trips', 0)} "
          f"runs_ended_by_viewer={f.get('abandoned_runs', 0)} stuck_runs={f.get('stuck_runs', 0)} "
          f"analytics_lines={f.get('analytics_lines', 0)} stored_level={f.get('stored_level')} "
          f"pacing=[{f.get('pacing')}]")
    print(f"soak ads: panel_callbacks_handed_in={f.get('panel_handed_in', 0)} answered={f.get('panel_answered', 0)} "
          f"longest_callback_wait_without_ad_s={f.get('longest_wait_s', 0.0):.1f} "
          f"longest_starved_s={f.get('longest_starved_s', 0.0):.1f} "
          f"load_gate_closed_s={f.get('load_gate_closed_s', 0.0):.0f} revenue=[{f.get('revenue')}]")
    churn = f.get("churn", {})
    if churn:
        per_format = " ".join(f"{k}={v}" for k, v in sorted(churn.items()) if k != "applied")
        print(f"soak churn: configuration_changes_applied={churn.get('applied', 0)} {per_format}")
    faults = f.get("sdk_faults", {})
    if faults:
        print("soak sdk faults: " + " ".join(f"{k}={v}" for k, v in sorted(faults.items())))
    for line in f.get("rss", []):
        print(f"soak rss: {line}")
    if report.failures:
        print(f"SOAK FAILED: {len(report.failures)} broken invariant(s):", file=sys.stderr)
        for failure in report.failures[:50]:
            print(f"  {failure}", file=sys.stderr)
        if len(report.failures) > 50:
            print(f"  ... and {len(report.failures) - 50} more", file=sys.stderr)
        return 1
    print("soak: every invariant held (process, callbacks, level, analytics, interstitial, leak, wait, supply, "
          "revenue, filter)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
