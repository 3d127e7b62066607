"""Reads data folders of the game (a run, a soak, a population) and computes the report's figures.

Pure data work, no plotting: `load_group` reads the folders below some paths, `compute` turns the
players of one group into plain dictionaries and lists that the page and the tests read.

A data folder is any folder with `analytics/events.jsonl`. The game's own log of a session
(`run*.log` beside the data folder, as the population and the soak keep them) adds the level
results: "level N: completed|lost, ..." lines and the closing "summary:" line.
"""
from __future__ import annotations

import json
import re
from collections import Counter, defaultdict
from dataclasses import dataclass, field
from pathlib import Path
from statistics import median

# Ad formats as the page names them, in display order.
FORMATS = ["interstitial", "rewarded", "rewarded interstitial", "app-open", "banner", "promotion"]

# Category of the show steps of each full-screen format.
SHOW_CATEGORY = {
    "ADSDK_广告位_FULL": "interstitial",
    "ADSDK_广告位_VIDEO": "rewarded",
    "ADSDK_广告位_REWARD_FULL_AD": "rewarded interstitial",
    "ADSDK_广告位_OPEN_AD": "app-open",
}
# Action of the game's "广告机会" (ad chance) events for each format.
CHANCE_ACTION = {"全屏机会": "interstitial", "激励视频机会": "rewarded", "激励全屏机会": "rewarded interstitial"}

LEVEL_LINE = re.compile(r"^level (-?\d+): (completed|lost)\b")
KEY_VALUE = re.compile(r"(\w+)=(-?[\d.]+)")
PAID_LABEL = re.compile(r"value_(-?\d+)\s+precision_(\S*)\s+currency_(\S*)\s+adType_(\S*)")
ERROR_LABEL = re.compile(r"adType = \[(.*?)\], position = \[(.*?)\], reason = \[(.*)\]")

UNIT_LISTS = {
    "interstitial": "admob_position_mediation_full_ids",
    "rewarded": "admob_position_mediation_video_ids",
    "banner": "admob_position_mediation_banner_ids",
    "app-open": "admob_position_mediation_openad_ids",
    "rewarded interstitial": "admob_position_mediation_reward_full_ids",
}


def format_of_type(ad_type: str) -> str:
    """The format of an ad type text of the adapter (ADMOB_FULL, FACEBOOK_VIDEO, RECOMMEND_FULL_...)."""
    t = ad_type.upper()
    if "RECOMMEND" in t:
        return "promotion"
    if "REWARDED_INTERSTITIAL" in t or "REWARD_FULL" in t:
        return "rewarded interstitial"
    if "OPEN" in t:
        return "app-open"
    if "BANNER" in t:
        return "banner"
    if "VIDEO" in t:
        return "rewarded"
    if "FULL" in t:
        return "interstitial"
    return "other"


@dataclass
class Event:
    ts: int          # wall-clock milliseconds (virtual clock in headless runs)
    name: str
    key: str         # the event's one parameter name ("" when it has none or a table)
    value: object    # that parameter's value
    params: dict


@dataclass
class Player:
    folder: Path
    events: list[Event] = field(default_factory=list)
    bad_lines: int = 0
    levels: list[list[int]] = field(default_factory=list)  # completed levels, one list per logged session
    game_seconds: float = 0.0
    sessions: int = 0
    config: dict = field(default_factory=dict)


def read_events(path: Path) -> tuple[list[Event], int]:
    """Every whole, valid line of an analytics file; damaged lines are counted and skipped."""
    events, bad = [], 0
    with open(path, "rb") as f:
        for raw in f:
            try:
                row = json.loads(raw.decode("utf-8"))
                params = row.get("params") or {}
                if not isinstance(params, dict):
                    params = {}
                key, value = (next(iter(params.items())) if len(params) == 1 else ("", None))
                events.append(Event(int(row["ts"]), str(row["event"]), str(key), value, params))
            except (ValueError, KeyError, TypeError, AttributeError):
                bad += 1
    # File order is time order within a launch; a new launch may start its clock earlier.
    return events, bad


def read_logs(player: Player, logs: list[Path]) -> None:
    for log in logs:
        player.levels.append([])
        for line in log.read_text(errors="replace").splitlines():
            m = LEVEL_LINE.match(line)
            if m and m.group(2) == "completed":
                player.levels[-1].append(int(m.group(1)))
            elif line.startswith("summary:"):
                values = dict(KEY_VALUE.findall(line))
                player.game_seconds += float(values.get("game_seconds", 0))


def natural_key(path: Path):
    return [int(p) if p.isdigit() else p for p in re.split(r"(\d+)", path.name)]


def load_player(data: Path) -> Player:
    player = Player(folder=data)
    player.events, player.bad_lines = read_events(data / "analytics" / "events.jsonl")
    logs = sorted({*data.parent.glob("run*.log"), *data.glob("run*.log")}, key=natural_key)
    read_logs(player, logs)
    player.sessions = sum(1 for e in player.events if e.name == "gameopen")
    if not logs and player.events:
        # No log of the sessions: the span of the events stands for the time played.
        player.game_seconds = (player.events[-1].ts - player.events[0].ts) / 1000.0
    config_file = data / "VelomarkAds" / "Data" / "android_config.json"
    try:
        player.config = json.loads(config_file.read_text())
    except (OSError, ValueError):
        player.config = {}
    return player


def find_data_folders(root: Path) -> list[Path]:
    if (root / "analytics" / "events.jsonl").is_file():
        return [root]
    return sorted((p.parent.parent for p in root.rglob("analytics/events.jsonl")), key=str)


def load_group(paths: list[Path]) -> list[Player]:
    return [load_player(d) for root in paths for d in find_data_folders(root)]


def session_attempts(events: list[Event], first: int, completed_levels: list[int] | None) -> list[dict]:
    """The attempts of one launch (events[first:] up to the next "gameopen"), see `attempts`."""
    out: list[dict] = []
    current, ended = None, False
    for i in range(first, len(events)):
        e = events[i]
        if e.name == "gameopen" and i != first:
            break
        if e.name == "开局数":
            if current is not None and not current["outcome"]:
                current["outcome"] = "lost" if ended else "quit"
            current = {"start": i, "outcome": None, "level": None}
            out.append(current)
            ended = False
        elif current is not None and e.name == "游戏界面" and e.key == "结束":
            ended = True
        elif current is not None and ended and e.name == "广告机会" and e.value == "主_游戏结束":
            current["outcome"] = "completed"
            current, ended = None, False
    if current is not None and not current["outcome"]:
        current["outcome"] = "lost" if ended else "quit"
    if completed_levels is not None:
        # A launch closed right after its last win logged neither the end nor the level-end chance.
        done = sum(a["outcome"] == "completed" for a in out)
        for a in reversed(out):
            if done >= len(completed_levels):
                break
            if a["outcome"] != "completed":
                a["outcome"] = "completed"
                done += 1
        wins = iter(completed_levels)
        for a in out:
            if a["outcome"] == "completed":
                a["level"] = next(wins, None)
    return out


def attempts(player: Player) -> list[dict]:
    """The player's attempts in order, from the analytics: each game start ("开局数") begins one;
    it ends completed when the level-end interstitial chance ("主_游戏结束") follows its end
    ("游戏界面" / "结束"), lost when the game restarts instead, and quit when the launch ends
    first. Completed attempts take their level numbers from the launch's log; a lost or quit
    attempt is at the level completed next in its launch (the same level is retried), or one past
    the last completed level."""
    firsts = [i for i, e in enumerate(player.events) if e.name == "gameopen"] or [0]
    logs_match = len(player.levels) == len(firsts)
    out: list[dict] = []
    for k, first in enumerate(firsts):
        out.extend(session_attempts(player.events, first, player.levels[k] if logs_match else None))
    if not logs_match:
        wins = iter([lv for session in player.levels for lv in session])
        for a in out:
            if a["outcome"] == "completed":
                a["level"] = next(wins, None)
    following = None
    for a in reversed(out):
        if a["outcome"] == "completed":
            following = a["level"]
        elif a["level"] is None:
            a["level"] = following
    last = 0
    for a in out:
        if a["level"] is None:
            a["level"] = last + 1
        elif a["outcome"] == "completed":
            last = a["level"]
    return out


def attempt_of_each_event(player: Player) -> list[int | None]:
    """The level being played at each event; None before the first game start."""
    levels: list[int | None] = [None] * len(player.events)
    runs = attempts(player)
    for k, a in enumerate(runs):
        end = runs[k + 1]["start"] if k + 1 < len(runs) else len(player.events)
        for i in range(a["start"], end):
            levels[i] = a["level"]
    return levels


def unit_positions(config: dict) -> dict[str, tuple[str, int]]:
    """Ad unit id -> (format, 1-based position in its waterfall) from a working configuration."""
    out = {}
    for fmt, key in UNIT_LISTS.items():
        ids = ((config.get(key) or {}).get("idPosition") or {}).get("ids") or []
        for i, unit in enumerate(ids):
            out.setdefault(str(unit), (fmt, i + 1))
    return out


def compute(players: list[Player]) -> dict:
    """Every figure of the page for one group of players."""
    fig: dict = {"players": len(players), "bad_lines": sum(p.bad_lines for p in players),
                 "events": sum(len(p.events) for p in players),
                 "game_hours": sum(p.game_seconds for p in players) / 3600.0,
                 "sessions": sum(p.sessions for p in players)}

    # Level funnel.
    levels: dict[int, Counter] = defaultdict(Counter)
    for p in players:
        for a in attempts(p):
            levels[a["level"]]["attempts"] += 1
            levels[a["level"]][a["outcome"]] += 1
        for e, level in zip(p.events, attempt_of_each_event(p)):
            if level is None:
                continue
            if e.name == "游戏界面" and e.key == "点击" and e.value == "复活":
                levels[level]["revives taken"] += 1
                levels[level]["revive offers"] += 1
            elif e.name == "复活界面" and e.key == "点击" and e.value == "nothanks":
                levels[level]["revive offers"] += 1
    fig["levels"] = {lv: dict(c) for lv, c in sorted(levels.items())}

    # Ad funnel per format and per placement.
    funnel: dict[str, Counter] = defaultdict(Counter)
    placements: dict[tuple[str, str], Counter] = defaultdict(Counter)
    impressions_by_format: Counter = Counter()
    refusals: Counter = Counter()  # interstitials the pacing policy refused, by reason
    for p in players:
        for e in p.events:
            if e.name == "广告机会" and e.key in CHANCE_ACTION:
                fmt = CHANCE_ACTION[e.key]
                funnel[fmt]["chances"] += 1
                placements[(fmt, str(e.value))]["chances"] += 1
            elif e.name in SHOW_CATEGORY:
                fmt = SHOW_CATEGORY[e.name]
                step = {"调用显示": "show calls", "广告准备好": "ready", "广告没有准备好": "not ready",
                        "总调用机会": "chances"}.get(e.key)
                placement = str(e.value)
                if step is None and e.key.startswith("显示_"):
                    step, placement = "impressions", e.key[len("显示_"):]
                elif step is None and e.key.startswith("点击_"):
                    step, placement = "clicks", e.key[len("点击_"):]
                if step:
                    funnel[fmt][step] += 1
                    placements[(fmt, placement)][step] += 1
            elif e.name == "ADSDK_广告位_显示":
                impressions_by_format[format_of_type(e.key)] += 1
            elif e.name == "ADSDK_广告位" and e.key == "全屏广告不展示原因":
                refusals[str(e.value)] += 1
            elif e.name == "ADSDK_广告位_点击":
                funnel[format_of_type(e.key)]["network clicks"] += 1
    for fmt, n in impressions_by_format.items():
        funnel[fmt]["network impressions"] += n
    fig["ad_funnel"] = {f: dict(funnel[f]) for f in FORMATS if funnel[f]}
    fig["placements"] = {f"{fmt} / {pl}": dict(c) for (fmt, pl), c in sorted(placements.items())}
    fig["impressions"] = sum(impressions_by_format.values())
    fig["refusals"] = dict(refusals.most_common())

    # Fill per ad unit and waterfall position.
    units: dict[str, Counter] = defaultdict(Counter)
    fill_ms: dict[str, list[int]] = defaultdict(list)
    failure_reasons: dict[str, Counter] = defaultdict(Counter)
    position_of: dict[str, tuple[str, int]] = {}
    for p in players:
        position_of.update({u: v for u, v in unit_positions(p.config).items() if u not in position_of})
        pending: dict[str, int] = {}
        for e in p.events:
            if e.name == "ADSDK_广告位_请求":
                unit = str(e.value)
                units[unit]["requests"] += 1
                units[unit].setdefault("format", 0)
                pending[unit] = e.ts
            elif e.name == "ADSDK_广告位_加载成功":
                unit = str(e.value)
                units[unit]["successes"] += 1
                if unit in pending:
                    fill_ms[unit].append(e.ts - pending.pop(unit))
            elif e.name == "ADSDK_广告_错误":
                m = ERROR_LABEL.match(str(e.value))
                if m:
                    failure_reasons[format_of_type(m.group(1))][m.group(3)] += 1
    fig["units"] = {}
    for unit, c in sorted(units.items(), key=lambda kv: (position_of.get(kv[0], ("", 99)), kv[0])):
        fmt, pos = position_of.get(unit, ("?", 0))
        times = fill_ms.get(unit, [])
        fig["units"][unit] = {
            "format": fmt, "position": pos, "requests": c["requests"], "successes": c["successes"],
            "failures": max(0, c["requests"] - c["successes"]),
            "fill rate": c["successes"] / c["requests"] if c["requests"] else 0.0,
            "median seconds to fill": median(times) / 1000.0 if times else None,
        }
    fig["failure_reasons"] = {f: dict(c.most_common()) for f, c in failure_reasons.items()}

    # Revenue (paid events carry micros).
    by_unit: dict[str, list[int]] = defaultdict(list)
    by_format_minute: dict[str, Counter] = defaultdict(Counter)
    per_player, per_level = [], Counter()
    currencies: Counter = Counter()
    for p in players:
        total, session_start = 0, None
        for e, level in zip(p.events, attempt_of_each_event(p)):
            if e.name == "gameopen" or session_start is None:
                session_start = e.ts
            if e.name != "ADSDK_广告价值":
                continue
            m = PAID_LABEL.match(str(e.value))
            if not m:
                continue
            micros = int(m.group(1))
            currencies[m.group(3)] += 1
            by_unit[e.key].append(micros)
            by_format_minute[format_of_type(m.group(4))][int((e.ts - session_start) / 60000)] += micros
            per_level["start-up" if level is None else str(level)] += micros
            total += micros
        per_player.append(total)
    fig["revenue"] = {
        "total": sum(per_player) / 1e6,
        "per_player": [v / 1e6 for v in per_player],
        "per_impression_by_unit": {u: sum(v) / len(v) / 1e6 for u, v in sorted(by_unit.items())},
        "paid_events_by_unit": {u: len(v) for u, v in sorted(by_unit.items())},
        "by_format_minute": {f: {m: v / 1e6 for m, v in sorted(c.items())} for f, c in by_format_minute.items()},
        "per_level": {k: v / 1e6 for k, v in sorted(per_level.items(), key=lambda kv: (kv[0] != "start-up", int(kv[0]) if kv[0].isdigit() else 0))},
        "currencies": dict(currencies),
    }
    fig["revenue"]["per_player_mean"] = fig["revenue"]["total"] / len(players) if players else 0.0

    # Pacing of interstitials (the app's own; promotion stands-ins are not interstitials).
    gaps, per_day = [], []
    interval_ms, cap = None, None
    for p in players:
        ctl = p.config.get("ad_count_ctrl") or {}
        interval_ms = interval_ms or ctl.get("full_ad_interval")
        cap = cap or ctl.get("full_ad_count")
        last, days = None, Counter()
        for e in p.events:
            if e.name == "gameopen":
                last = None  # the interval counts within one launch
            if e.name == "ADSDK_广告位_显示" and format_of_type(e.key) == "interstitial":
                if last is not None:
                    gaps.append((e.ts - last) / 1000.0)
                last = e.ts
                days[e.ts // 86_400_000] += 1
        per_day.extend(days.values())
    fig["pacing"] = {"gaps_seconds": gaps, "per_day": per_day,
                     "interval_seconds": interval_ms / 1000.0 if interval_ms else None, "cap": cap}

    # Adapter readiness and configuration updates over time.
    timeline = []
    for i, p in enumerate(players):
        if not p.events:
            continue
        t0 = p.events[0].ts
        for e in p.events:
            if e.name == "ADSDK_广告初始化状态":
                timeline.append(((e.ts - t0) / 3.6e6, f"SDK {e.key}", i))
            elif e.name == "ADSDK_配置":
                timeline.append(((e.ts - t0) / 3.6e6, f"config {e.key}", i))
    fig["timeline"] = timeline
    return fig
