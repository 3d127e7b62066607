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
              "stuck_runs": 0}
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
        chaos_line = next((l for l in lines if l.startswith("chaos: network_drops")), None)
        if chaos_line:
            c = key_values(chaos_line)
            totals["network_drops"] += int(c.get("network_drops", 0))
            totals["clock_jumps"] += int(c.get("clock_jumps", 0))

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
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if not raw:
            continue
        try:
            event = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            report.fail("analytics", f"line {number} is not complete JSON ({e}): {raw[:80]!r}")
            continue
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
    """Cap between possible daily resets and interval within a run, from the analytics stream."""
    shown = 0
    window = 0                 # impressions since the last possible daily reset
    window_day = None          # the day the counter belongs to
    last_ts = None             # last impression in this run (None after a start or backward jump)
    run = 0
    exe, cap, interval = pacing if pacing else (0, 0, 0)
    for event in events:
        name = event.get("event")
        params = event.get("params") or {}
        ts = event["ts"]
        if name == CHAOS_EVENT:
            kind = params.get("kind")
            before, after = params.get("before", ts), params.get("after", ts)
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
    report.figures["pacing"] = f"exe={exe} cap={cap}/day interval={interval} ms" if pacing else "unknown"


def check(out):
    out = Path(out)
    report = Report()
    params = read_params(out)
    check_runs(out, params, report)
    events = read_analytics(out / "data" / "analytics" / "events.jsonl", report)
    pacing = pacing_in_use(out, report)
    check_interstitials(events, pacing, report)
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
          f"runs_ended_by_viewer={f.get('abandoned_runs', 0)} stuck_runs={f.get('stuck_runs', 0)} "
          f"analytics_lines={f.get('analytics_lines', 0)} stored_level={f.get('stored_level')} "
          f"pacing=[{f.get('pacing')}]")
    for line in f.get("rss", []):
        print(f"soak rss: {line}")
    if report.failures:
        print(f"SOAK FAILED: {len(report.failures)} broken invariant(s):", file=sys.stderr)
        for failure in report.failures[:50]:
            print(f"  {failure}", file=sys.stderr)
        if len(report.failures) > 50:
            print(f"  ... and {len(report.failures) - 50} more", file=sys.stderr)
        return 1
    print("soak: every invariant held (process, callbacks, level, analytics, interstitial, leak)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
