#!/usr/bin/env python3
"""The soak checker on small hand-made runs: a clean run passes, and each broken invariant is
caught and named. Run from the repository root (ctest does)."""

import importlib.util
import json
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
spec = importlib.util.spec_from_file_location("soak_check", ROOT / "scripts" / "soak_check.py")
soak_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(soak_check)

HOUR = 3600 * 1000
# 2026-06-10 12:00 UTC; the checks use the machine's zone, so the tests keep clear of midnight
# by placing days far apart.
T0 = 1781092800000


def impression(ts):
    return {"ts": ts, "time": "", "event": "ADSDK_广告位", "params": {"sandbox_interstitial_1": "显示_FULL"}}


def chaos(kind, before, after):
    return {"ts": after, "time": "", "event": "soak_chaos",
            "params": {"kind": kind, "before": before, "after": after, "online": 1}}


def ledger(mono, kind, **fields):
    return dict({"mono": mono, "k": kind}, **fields)


def config_event(ts, cap, interval, log_ctrl="null"):
    return {"ts": ts, "time": "", "event": "soak_chaos",
            "params": {"kind": "config", "first": 0, "exe": 1, "cap": cap, "interval": interval, "log_ctrl": log_ctrl}}


SHIPPED = {"ad_count_ctrl": {"exe": 1, "full_ad_count": 3, "full_ad_interval": 30000},
           "log_ctrl": {"ad_position": 1}}


class Run:
    """A soak output folder with one or more runs, good unless a test spoils it."""

    def __init__(self, folder):
        self.out = Path(folder)
        (self.out / "data" / "analytics").mkdir(parents=True)
        self.params = {"levels": 2, "runs": 1, "run_1_levels": 2, "run_1_start": 47, "wall_limit": 60}
        self.log = ["level 47: completed, 10.00 game s, 5 items, 0 obstacles",
                    "rss: after_level=1 kb=1000",
                    "level 48: lost, 5.00 game s, 2 items, 1 obstacles",
                    "level 48: completed, 10.00 game s, 5 items, 0 obstacles",
                    "summary: levels=2 attempts=3 revives=0 obstacles=1 items=10 frames=9 game_seconds=25.00",
                    "rss: end kb=1050",
                    "callbacks: handed_in=5 answered=4 answered_twice=0 dropped=0 waiting=1",
                    "chaos: network_drops=1 clock_jumps=2 clock_jumps_skipped=0"]
        self.status = "0"
        self.prefs = {"settings_current level": "5"}
        self.events = [chaos("start", T0, T0), impression(T0 + 1000), impression(T0 + 40000)]
        self.shipped = SHIPPED
        self.served = {"ad_count_ctrl": "{exe=1}{full_ad_count=3}{full_ad_interval=30000}",
                       "log_ctrl": "{ad_position=1}"}
        self.raw_tail = b""
        # The sandbox's ledger: ready, every format on, loads answered, one paid showing.
        self.ledger = [ledger(0, "init", main_ready=True),
                       ledger(10, "config", enabled={f: True for f in soak_check.FULL_SCREEN_FORMATS})]
        self.ledger += [ledger(20, "load", f=f, loading=1, cached=0) for f in soak_check.FULL_SCREEN_FORMATS]
        self.ledger += [ledger(500, "answer", f=f, loading=0, cached=1) for f in soak_check.FULL_SCREEN_FORMATS]
        self.ledger += [ledger(1000, "show", f="interstitial", loading=0, cached=0),
                        ledger(1001, "paid", f="interstitial", first=True),
                        ledger(1001, "paid", f="interstitial", first=False),
                        ledger(1002, "load", f="interstitial", loading=1, cached=0),
                        ledger(6000, "close", f="interstitial"), ledger(90000, "end")]
        # Written after the other events; the one paid showing of the ledger.
        self.paid_events = [{"ts": T0 + 1001, "time": "", "event": "ADSDK_广告价值", "params": {}}]

    def write(self):
        (self.out / "params").write_text("".join(f"{k}={v}\n" for k, v in self.params.items()))
        (self.out / "run-1.log").write_text("\n".join(self.log) + "\n")
        (self.out / "run-1.status").write_text(self.status + "\n")
        (self.out / "data" / "prefs.json").write_text(json.dumps(self.prefs))
        (self.out / "shipped.json").write_text(json.dumps(self.shipped))
        (self.out / "served.json").write_text(json.dumps(self.served))
        lines = b"".join(json.dumps(e, ensure_ascii=False).encode() + b"\n" for e in self.events + self.paid_events)
        (self.out / "data" / "analytics" / "events.jsonl").write_bytes(lines + self.raw_tail)
        (self.out / "data" / "soak").mkdir(exist_ok=True)
        (self.out / "data" / "soak" / "sandbox.jsonl").write_text(
            "".join(json.dumps(dict(line, pid=1)) + "\n" for line in self.ledger))

    def failures(self):
        self.write()
        return soak_check.check(self.out).failures


class CheckerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.run = Run(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def assertBroken(self, invariant, fragment):
        failures = self.run.failures()
        self.assertTrue(any(f.startswith(invariant + ":") and fragment in f for f in failures),
                        f"expected a {invariant} failure mentioning {fragment!r}, got {failures}")

    def test_clean_run_passes(self):
        self.assertEqual(self.run.failures(), [])

    def test_process_failures(self):
        cases = [("124", "hung"), ("139", "status 139"), ("3", "status 3")]
        for status, fragment in cases:
            with self.subTest(status=status):
                self.run.status = status
                self.assertBroken("process", fragment)

    def test_game_time_limit_is_a_hang(self):
        self.run.status = "3"
        self.run.log.insert(4, "sinkhole: stopped after 9 frames (game-time limit), 900.00 s of game time")
        self.assertBroken("process", "hung: the game made no progress")

    def test_stuck_runs_name_their_invariant(self):
        cases = [("chaos: stuck: a game callback has waited 900 s with no ad on screen; the app is closed", "callbacks"),
                 ("chaos: stuck: no level finished or lost for 900 s with no ad on screen; the app is closed",
                  "process")]
        for line, invariant in cases:
            with self.subTest(invariant=invariant):
                self.run.log.insert(3, line)
                self.assertBroken(invariant, "stuck")
                self.run.log.remove(line)

    def test_fewer_levels_than_asked(self):
        self.run.log[4] = self.run.log[4].replace("levels=2", "levels=1")
        self.assertBroken("process", "completed 1 of 2")

    def test_callback_failures(self):
        cases = [("handed_in=5 answered=4 answered_twice=1 dropped=0 waiting=1", "second time"),
                 ("handed_in=5 answered=3 answered_twice=0 dropped=1 waiting=1", "dropped"),
                 ("handed_in=9 answered=4 answered_twice=0 dropped=0 waiting=5", "still unanswered"),
                 ("handed_in=6 answered=4 answered_twice=0 dropped=0 waiting=1", "do not add up")]
        good = self.run.log[6]
        for figures, fragment in cases:
            with self.subTest(figures=figures):
                self.run.log[6] = "callbacks: " + figures
                self.assertBroken("callbacks", fragment)
        self.run.log[6] = good

    def test_level_sequence_and_stored_level(self):
        cases = [
            ("log", 3, "level 47: completed, 1 game s, 1 items, 0 obstacles", "after lost level 48"),
            ("log", 0, "level 49: completed, 1 game s, 1 items, 0 obstacles", "outside"),
            ("prefs", None, "0", "outside"),
            ("prefs", None, "12", "not the one after"),
        ]
        for where, index, value, fragment in cases:
            with self.subTest(value=value):
                saved_log, saved_prefs = list(self.run.log), dict(self.run.prefs)
                if where == "log":
                    self.run.log[index] = value
                else:
                    self.run.prefs["settings_current level"] = value
                self.assertBroken("level", fragment)
                self.run.log, self.run.prefs = saved_log, saved_prefs

    def test_restart_goes_on_from_the_stored_level(self):
        self.run.params.update({"run_2_levels": 1})
        self.run.write()
        second = ["level 5: completed, 10.00 game s, 5 items, 0 obstacles",
                  "rss: after_level=1 kb=1000", "summary: levels=1 attempts=1 game_seconds=10.00", "rss: end kb=1000",
                  "callbacks: handed_in=1 answered=1 answered_twice=0 dropped=0 waiting=0"]
        cases = [(None, 5, []), (None, 7, ["after completed level 48 (expected 5)"]), (7, 7, [])]
        for skip, level, fragments in cases:
            with self.subTest(skip=skip, level=level):
                self.run.params.pop("run_2_start", None)
                if skip:
                    self.run.params["run_2_start"] = skip
                self.run.prefs = {"settings_current level": str(level + 1)}
                self.run.write()
                (self.run.out / "run-2.log").write_text("\n".join([second[0].replace("5", str(level), 1)] + second[1:]) + "\n")
                (self.run.out / "run-2.status").write_text("0\n")
                failures = soak_check.check(self.run.out).failures
                for fragment in fragments:
                    self.assertTrue(any(fragment in f for f in failures), failures)
                if not fragments:
                    self.assertEqual(failures, [])

    def test_torn_analytics_line(self):
        self.run.raw_tail = b'{"ts":1,"event":"ADSDK_'
        self.assertBroken("analytics", "middle of a line")

    def test_interval_too_short(self):
        self.run.events.append(impression(T0 + 50000))  # 10 s after the previous one
        self.assertBroken("interstitial", "interval is 30000")

    def test_backward_jump_or_restart_excuses_the_interval(self):
        for marker in (chaos("clock", T0 + 45000, T0 + 20000), chaos("start", T0 + 45000, T0 + 45000)):
            with self.subTest(kind=marker["params"]["kind"]):
                self.run.events = [chaos("start", T0, T0), impression(T0 + 1000), impression(T0 + 40000), marker,
                                   impression(marker["ts"] + 5000)]
                self.assertEqual(self.run.failures(), [])

    def test_cap_per_day(self):
        shows = [impression(T0 + i * 60000) for i in range(4)]
        self.run.events = [chaos("start", T0, T0)] + shows
        self.assertBroken("interstitial", "the cap is 3")

    def test_cap_counts_again_after_a_day_change(self):
        # Three on one day, a jump to another day and back: a reset may have happened.
        first = [impression(T0 + i * 60000) for i in range(3)]
        jump_away = chaos("clock", T0 + 200000, T0 + 30 * HOUR)
        jump_back = chaos("clock", T0 + 30 * HOUR + 1000, T0 + 300000)
        self.run.events = [chaos("start", T0, T0)] + first + [jump_away, jump_back, impression(T0 + 400000)]
        self.assertEqual(self.run.failures(), [])

    def test_cap_counts_again_after_the_app_saw_a_new_stored_day(self):
        shows = [impression(T0 + i * 60000) for i in range(6)]
        self.run.events = [chaos("start", T0, T0)] + shows[:3] + [chaos("day_reset", T0 + 170000, T0 + 170000)] + shows[3:]
        self.assertEqual(self.run.failures(), [])

    def test_configurations_that_disagree(self):
        self.run.served = {"ad_count_ctrl": "{exe=1}{full_ad_count=9}{full_ad_interval=30000}",
                           "log_ctrl": "{ad_position=1}"}
        self.assertBroken("interstitial", "disagree")

    def test_impression_events_switched_off(self):
        self.run.served = dict(self.run.served, log_ctrl="{ad_position=0}")
        self.assertBroken("interstitial", "ad_position=0")

    def test_leak(self):
        self.run.log[5] = "rss: end kb=1200"
        self.assertBroken("leak", "20.0 %")

    def test_no_callbacks_at_all(self):
        self.run.log[6] = "callbacks: handed_in=0 answered=0 answered_twice=0 dropped=0 waiting=0"
        self.assertBroken("callbacks", "no game callback")

    def test_dead_supply(self):
        # The rewarded format answers empty at 500 ms and is never asked again.
        self.run.ledger = [l if not (l["k"] == "answer" and l["f"] == "rewarded") else dict(l, cached=0)
                           for l in self.run.ledger]
        self.assertBroken("supply", "rewarded was switched on with nothing loaded or loading")

    def test_supply_time_pauses_offline_and_for_a_switched_off_format(self):
        starved = [l if not (l["k"] == "answer" and l["f"] == "rewarded") else dict(l, cached=0)
                   for l in self.run.ledger]
        for pause in ([ledger(600, "network", online=False), ledger(80000, "network", online=True)],
                      [ledger(600, "config", enabled={"interstitial": True})],
                      [ledger(600, "init", main_ready=False), ledger(80000, "init", main_ready=True)]):
            with self.subTest(pause=pause[0]["k"]):
                self.run.ledger = starved[:-1] + pause + starved[-1:]
                self.run.ledger.sort(key=lambda l: l["mono"])
                self.assertEqual([f for f in self.run.failures() if f.startswith("supply")], [])

    def test_load_gate_closing_again(self):
        gate = [ledger(5, "load_gate", open=False), ledger(8, "load_gate", open=True),
                ledger(300, "load_gate", open=False), ledger(300, "config", enabled={f: True for f in soak_check.FULL_SCREEN_FORMATS}),
                ledger(310, "load_gate", open=True)]
        self.run.ledger = sorted(self.run.ledger + gate, key=lambda l: l["mono"])
        self.assertEqual([f for f in self.run.failures() if f.startswith("supply")], [])
        self.run.ledger = sorted(self.run.ledger + [ledger(700, "load_gate", open=False)], key=lambda l: l["mono"])
        self.assertBroken("supply", "load gate closed again")

    def test_revenue_against_the_ledger(self):
        self.run.paid_events.append({"ts": T0 + 1002, "time": "", "event": "ADSDK_广告价值", "params": {}})
        self.assertBroken("revenue", "2 paid-value events in analytics against 1 paid showings")

    def test_callback_waiting_without_an_advert(self):
        self.run.log.append("waits: longest_callback_wait_without_ad_s=130.0")
        self.assertBroken("wait", "waited 130 s")

    def test_panel_callback_dropped(self):
        self.run.log.append("panel_callbacks: handed_in=3 answered=2 dropped=1 waiting=0")
        self.assertBroken("callbacks", "MainAdsController dropped 1")

    def test_pacing_of_the_configuration_in_force(self):
        # Cap 5 at first, then lowered to 2 after two shows: the third breaks it; a longer interval
        # set later applies to the shows after it.
        shows = [impression(T0 + i * 60000) for i in range(3)]
        self.run.events = [chaos("start", T0, T0), config_event(T0, 5, 30000)] + shows[:2] + \
                          [config_event(T0 + 70000, 2, 30000), shows[2]]
        self.assertBroken("interstitial", "the cap is 2")
        self.run.events = [chaos("start", T0, T0), config_event(T0, 9, 30000), shows[0],
                           config_event(T0 + 1000, 9, 90000), shows[1]]
        self.assertBroken("interstitial", "the interval is 90000")

    def test_report_switch_of_the_configuration_in_force(self):
        chance = {"ts": T0 + 2000, "time": "", "event": "ADSDK_广告机会数", "params": {"机会数": ""}}
        # A null log_ctrl reads as the defaults, which switch the chance events off.
        self.run.events = self.run.events[:1] + [config_event(T0 + 10, 9, 30000, "null")] + \
                          self.run.events[1:] + [chance]
        self.assertBroken("filter", "ad_total_chance is 0")
        self.run.events[1] = config_event(T0 + 10, 9, 30000, json.dumps({"ad_total_chance": 1}))
        self.assertEqual([f for f in self.run.failures() if f.startswith("filter")], [])

    def test_make_config_copies_pacing_and_log_switches(self):
        shipped = Path(self.tmp.name) / "shipped_in.json"
        base = Path(self.tmp.name) / "base.json"
        served = Path(self.tmp.name) / "served_out.json"
        shipped.write_text(json.dumps(SHIPPED))
        base.write_text(json.dumps({"ad_count_ctrl": "{exe=1}{full_ad_count=15}", "version": "12"}))
        soak_check.make_config(shipped, base, served)
        out = json.loads(served.read_text())
        self.assertEqual(soak_check.count_ctrl(out), (1, 3, 30000))
        self.assertEqual(soak_check.log_switch(out, "ad_position"), 1)
        self.assertEqual(out["version"], "12")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
