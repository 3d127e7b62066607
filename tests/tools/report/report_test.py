"""The report's figures on a small fixture whose numbers are known, the page in a real browser,
and a tiny population run of the built game."""
from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tools" / "report"))
import figures  # noqa: E402

T0 = 1_800_000_000_000  # ms


def ev(t: float, name: str, key: str = "", value="") -> dict:
    return {"ts": T0 + int(t * 1000), "event": name, "params": {key: value}}


def win(t: float) -> list[dict]:
    return [ev(t, "游戏界面", "结束", ""), ev(t, "广告机会", "全屏机会", "主_游戏结束")]


# Player A: one launch; wins level 1, loses level 2 once (revive declined), then wins it.
# Two interstitials 40 s apart, one rewarded video, paid events worth 1500 + 500 + 20000 micros.
PLAYER_A = [
    ev(0, "gameopen"),
    ev(1, "ADSDK_广告初始化状态", "Ready", "MobileAds_1_ok"),
    ev(2, "ADSDK_广告位_请求", "ADMOB_FULL", "unit/full/1"),
    ev(3, "ADSDK_广告位_加载成功", "ADMOB_FULL", "unit/full/1"),
    ev(4, "ADSDK_广告位_请求", "ADMOB_FULL", "unit/full/2"),
    ev(5, "ADSDK_广告_错误", "广告加载错误", "adType = [ADMOB_FULL], position = [0], reason = [No fill.]"),
    ev(10, "开局数"),
    *win(20),
    ev(20, "ADSDK_广告位_FULL", "调用显示", "主_游戏结束"),
    ev(20, "ADSDK_广告位_FULL", "广告准备好", "主_游戏结束"),
    ev(20, "ADSDK_广告位_FULL", "显示_主_游戏结束", "unit/full/1"),
    ev(20, "ADSDK_广告位_显示", "ADMOB_FULL", "unit/full/1"),
    ev(21, "ADSDK_广告价值", "ad_full_1", "value_1500 precision_Estimated currency_USD adType_ADMOB_FULL"),
    ev(22, "ADSDK_广告位_FULL", "点击_主_游戏结束", "unit/full/1"),
    ev(25, "开局数"),
    ev(30, "复活界面", "点击", "nothanks"),
    ev(30, "游戏界面", "结束", ""),
    ev(30, "广告机会", "全屏机会", "主_放弃复活"),
    ev(30, "ADSDK_广告位", "全屏广告不展示原因", "小于两个全屏时间间隔30"),
    ev(30, "ADSDK_广告位_FULL", "调用显示", "主_放弃复活"),
    ev(30, "ADSDK_广告位_FULL", "广告没有准备好", "主_放弃复活"),
    ev(31, "开局数"),
    ev(40, "游戏界面", "点击", "复活"),
    ev(40, "广告机会", "激励视频机会", "游戏界面复活激励视频"),
    ev(40, "ADSDK_广告位_VIDEO", "调用显示", "游戏界面复活激励视频"),
    ev(40, "ADSDK_广告位_VIDEO", "广告准备好", "游戏界面复活激励视频"),
    ev(40, "ADSDK_广告位_VIDEO", "显示_游戏界面复活激励视频", "unit/video/1"),
    ev(40, "ADSDK_广告位_显示", "ADMOB_VIDEO", "unit/video/1"),
    ev(41, "ADSDK_广告价值", "ad_video_1", "value_20000 precision_Estimated currency_USD adType_ADMOB_VIDEO"),
    *win(60),
    ev(60, "ADSDK_广告位_FULL", "调用显示", "主_游戏结束"),
    ev(60, "ADSDK_广告位_FULL", "广告准备好", "主_游戏结束"),
    ev(60, "ADSDK_广告位_FULL", "显示_主_游戏结束", "unit/full/1"),
    ev(60, "ADSDK_广告位_显示", "ADMOB_FULL", "unit/full/1"),
    ev(61, "ADSDK_广告价值", "ad_full_1", "value_500 precision_Estimated currency_USD adType_ADMOB_FULL"),
]
LOG_A = "level 1: completed, 10.00 game s, 5 items, 0 obstacles\n" \
        "level 2: completed, 35.00 game s, 9 items, 1 obstacles\n" \
        "summary: levels=2 attempts=3 revives=1 obstacles=1 items=14 frames=3600 game_seconds=72.00\n"

# Player B: offline, one launch, never finishes level 1 (the launch is closed); a configuration
# refresh fails. One damaged line (cut in the middle) is in its file.
PLAYER_B = [
    ev(0, "gameopen"),
    ev(1, "ADSDK_配置", "更新失败_域名", "Cannot resolve destination host"),
    ev(5, "开局数"),
]
LOG_B = "summary: levels=0 attempts=1 revives=0 obstacles=0 items=0 frames=600 game_seconds=18.00\n"

CONFIG = {"version": 1, "ad_count_ctrl": {"full_ad_interval": 30000, "full_ad_count": 20},
          "admob_position_mediation_full_ids": {"idPosition": {"name": "full", "ids": ["unit/full/1", "unit/full/2"]}},
          "admob_position_mediation_video_ids": {"idPosition": {"name": "video", "ids": ["unit/video/1"]}}}


def write_player(root: Path, name: str, events: list[dict], log: str, damaged: bool = False) -> None:
    data = root / name / "data"
    (data / "analytics").mkdir(parents=True)
    with open(data / "analytics" / "events.jsonl", "w") as f:
        for e in events:
            f.write(json.dumps(e, ensure_ascii=False) + "\n")
        if damaged:
            f.write('{"ts": 1800000099000, "event": "开局')
    (root / name / "run-1.log").write_text(log)
    (data / "VelomarkAds" / "Data").mkdir(parents=True)
    (data / "VelomarkAds" / "Data" / "android_config.json").write_text(json.dumps(CONFIG))


class Fixture(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="report-test."))
        self.addCleanup(shutil.rmtree, self.tmp)
        write_player(self.tmp / "pop", "player-001", PLAYER_A, LOG_A)
        write_player(self.tmp / "pop", "player-002", PLAYER_B, LOG_B, damaged=True)


class FiguresTest(Fixture):
    def test_known_figures(self):
        f = figures.compute(figures.load_group([self.tmp / "pop"]))
        self.assertEqual(f["players"], 2)
        self.assertEqual(f["bad_lines"], 1)
        self.assertAlmostEqual(f["game_hours"], 90 / 3600)
        self.assertEqual(f["levels"][1], {"attempts": 2, "completed": 1, "quit": 1})
        self.assertEqual(f["levels"][2], {"attempts": 2, "lost": 1, "completed": 1,
                                          "revive offers": 2, "revives taken": 1})
        self.assertEqual(f["ad_funnel"]["interstitial"],
                         {"chances": 3, "show calls": 3, "ready": 2, "not ready": 1, "impressions": 2,
                          "clicks": 1, "network impressions": 2})
        self.assertEqual(f["placements"]["interstitial / 主_游戏结束"]["impressions"], 2)
        self.assertEqual(f["refusals"], {"小于两个全屏时间间隔30": 1})
        self.assertEqual(f["placements"]["rewarded / 游戏界面复活激励视频"]["impressions"], 1)
        self.assertEqual(f["units"]["unit/full/1"], {"format": "interstitial", "position": 1, "requests": 1,
                                                     "successes": 1, "failures": 0, "fill rate": 1.0,
                                                     "median seconds to fill": 1.0})
        self.assertEqual(f["units"]["unit/full/2"]["position"], 2)
        self.assertEqual(f["units"]["unit/full/2"]["failures"], 1)
        self.assertEqual(f["failure_reasons"], {"interstitial": {"No fill.": 1}})
        r = f["revenue"]
        self.assertAlmostEqual(r["total"], 0.022)
        self.assertEqual(r["per_player"], [0.022, 0.0])
        self.assertAlmostEqual(r["per_impression_by_unit"]["ad_full_1"], 0.001)
        self.assertEqual(r["per_level"], {"1": 0.0015, "2": 0.0205})
        self.assertEqual(r["by_format_minute"], {"interstitial": {0: 0.0015, 1: 0.0005}, "rewarded": {0: 0.02}})
        self.assertEqual(f["pacing"]["gaps_seconds"], [40.0])
        self.assertEqual(f["pacing"]["per_day"], [2])
        self.assertEqual((f["pacing"]["interval_seconds"], f["pacing"]["cap"]), (30.0, 20))
        self.assertEqual(sorted(kind for _, kind, _ in f["timeline"]), ["SDK Ready", "config 更新失败_域名"])

    def test_a_launch_closed_right_after_a_win_counts_the_win(self):
        # The last win of a launch logs neither the end nor the level-end chance; the log has it.
        events = [ev(0, "gameopen"), ev(1, "开局数"), *win(10), ev(11, "开局数")]
        write_player(self.tmp / "short", "p", events, "level 4: completed\nlevel 5: completed\n")
        (player,) = figures.load_group([self.tmp / "short"])
        self.assertEqual([(a["level"], a["outcome"]) for a in figures.attempts(player)],
                         [(4, "completed"), (5, "completed")])

    def test_every_damaged_line_is_skipped_and_counted(self):
        path = self.tmp / "events.jsonl"
        path.write_bytes(b'{"ts": 1, "event": "a", "params": {"k": "v"}}\n'
                         b'not json\n\xff\xfe\n{"event": "no ts"}\n[1, 2]\n'
                         b'{"ts": 2, "event": "b", "params": null}\n{"ts": 3, "ev')
        events, bad = figures.read_events(path)
        self.assertEqual([e.name for e in events], ["a", "b"])
        self.assertEqual(bad, 5)


CHROMIUM = shutil.which("chromium")


@unittest.skipUnless(CHROMIUM or os.environ.get("CI"), "chromium is not installed")
class BrowserTest(Fixture):
    SECTIONS = ["headline", "levels", "ads", "fill", "filltime", "revenue-time", "revenue-unit",
                "revenue-player", "pacing", "timeline"]

    def report(self, *dirs: Path) -> Path:
        out = self.tmp / "out" / "index.html"
        subprocess.run([sys.executable, str(ROOT / "tools" / "report" / "report.py"), *map(str, dirs),
                        "-o", str(out)], check=True, capture_output=True)
        return out

    def dom(self, page: Path) -> str:
        self.assertIsNotNone(CHROMIUM, "chromium must be installed where CI runs")
        result = subprocess.run([CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                                 "--user-data-dir=" + str(self.tmp / "chromium"), "--dump-dom", page.as_uri()],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return result.stdout

    def test_every_plot_renders_in_the_browser(self):
        dom = self.dom(self.report(self.tmp / "pop"))
        check = re.search(r'data-check="images=(\d+) broken=(\d+) errors=(\d+)"', dom)
        self.assertIsNotNone(check, "the page's load check did not run")
        self.assertEqual(check.groups(), (str(len(self.SECTIONS) - 1), "0", "0"))
        for section in self.SECTIONS:
            self.assertIn(f'id="{section}"', dom)

    def test_two_groups_side_by_side(self):
        write_player(self.tmp / "other", "player-001", PLAYER_A, LOG_A)
        dom = self.dom(self.report(self.tmp / "pop", self.tmp / "other"))
        self.assertRegex(dom, r'data-check="images=\d+ broken=0 errors=0"')
        self.assertIn(str(self.tmp / "other"), dom)

    def test_an_empty_folder_says_there_is_no_data(self):
        (self.tmp / "empty").mkdir()
        dom = self.dom(self.report(self.tmp / "empty"))
        self.assertIn('id="empty"', dom)
        self.assertIn("No data", dom)
        self.assertRegex(dom, r'data-check="images=0 broken=0 errors=0"')


GAME = Path(os.environ.get("SINKHOLE_BIN_DIR", ROOT / "build" / "bin")) / "sinkhole"


@unittest.skipUnless(GAME.is_file(), "the game is not built")
class PopulationTest(unittest.TestCase):
    def test_a_small_population_plays_and_is_reported(self):
        tmp = Path(tempfile.mkdtemp(prefix="population-test."))
        self.addCleanup(shutil.rmtree, tmp)
        run = subprocess.run([sys.executable, str(ROOT / "tools" / "report" / "population.py"),
                              "--players", "3", "--jobs", "3", "--levels", "1", "--sessions", "1",
                              "--binary", str(GAME), "--out", str(tmp / "pop")],
                             capture_output=True, text=True, timeout=600)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"population: 3/3 players done")
        self.assertRegex(run.stdout.splitlines()[-1], r"^population: 3 players, [\d.]+ game hours in \d+ s")
        f = figures.compute(figures.load_group([tmp / "pop"]))
        self.assertEqual(f["players"], 3)
        self.assertGreaterEqual(sum(c.get("completed", 0) for c in f["levels"].values()), 1)
        # Every event switch is on in the players' working copy: requests are reported.
        self.assertTrue(any(u["requests"] for u in f["units"].values()))

    def test_bad_arguments_are_refused_with_a_message(self):
        for args, message in ((["--players", "0"], "--players must be at least 1"),
                              (["--offline-share", "2"], "--offline-share must be between 0 and 1"),
                              (["--config", "/nonexistent.json"], "/nonexistent.json")):
            run = subprocess.run([sys.executable, str(ROOT / "tools" / "report" / "population.py"),
                                  "--binary", str(GAME), "--out", "/tmp/unused", *args],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 2, args)
            self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
