#!/usr/bin/python3
"""Writes one self-contained HTML page with the plots of what players and the ad layer did.

  tools/report/report.py DIR [DIR...] -o report.html
  tools/report/report.py --label A build/report/a --label B build/report/b -o ab.html

Each DIR is one group: a data folder of a single run, a soak's output folder, or a population's
output folder (every data folder below it is one player). With two or more groups every plot
shows them side by side, e.g. the populations of two ad configurations. Damaged analytics lines
are counted and skipped. Pictures are embedded, so the page needs no network to be viewed.
"""
from __future__ import annotations

import argparse
import base64
import html
import io
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent))
import figures  # noqa: E402

plt.rcParams.update({"font.family": ["DejaVu Sans", "WenQuanYi Micro Hei"], "font.size": 9,
                     "figure.dpi": 100, "axes.spines.top": False, "axes.spines.right": False})
COLOURS = ["#3b7dd8", "#e8833a", "#4aa564", "#c94f6d", "#8e6bbf"]


def picture(fig) -> str:
    buf = io.BytesIO()
    fig.savefig(buf, format="png", bbox_inches="tight")
    plt.close(fig)
    return base64.b64encode(buf.getvalue()).decode("ascii")


def grouped_bars(ax, categories: list[str], series: dict[str, list[float]], rotate: bool = False,
                 legend: bool = True):
    n = max(1, len(series))
    width = 0.8 / n
    for k, (name, values) in enumerate(series.items()):
        xs = [i + (k - (n - 1) / 2) * width for i in range(len(categories))]
        ax.bar(xs, values, width, label=name, color=COLOURS[k % len(COLOURS)])
    ax.set_xticks(range(len(categories)))
    ax.set_xticklabels(categories, rotation=30 if rotate else 0, ha="right" if rotate else "center")
    if legend and n > 1:
        ax.legend(frameon=False)


def side_by_side(groups: dict[str, dict], draw, height: float = 3.2, width: float = 6.0):
    """One panel per group, drawn by draw(ax, name, figures)."""
    fig, axes = plt.subplots(1, len(groups), figsize=(width * len(groups), height), squeeze=False,
                             sharey=True)
    for ax, (name, f) in zip(axes[0], groups.items()):
        draw(ax, name, f)
        if len(groups) > 1:
            ax.set_title(name)
    return picture(fig)


def level_funnel(groups):
    def draw(ax, name, f):
        levels = sorted(f["levels"])
        steps = ["attempts", "completed", "lost", "quit", "revive offers", "revives taken"]
        grouped_bars(ax, [str(lv) for lv in levels],
                     {s: [f["levels"][lv].get(s, 0) for lv in levels] for s in steps})
        ax.set_xlabel("level")
        ax.set_ylabel("count")
    return side_by_side(groups, draw, width=max(6.0, 0.5 * max((len(f["levels"]) for f in groups.values()), default=1)))


AD_STEPS = ["chances", "show calls", "ready", "impressions", "clicks"]


def ad_funnel(groups):
    formats = [fm for fm in figures.FORMATS if any(fm in f["ad_funnel"] for f in groups.values())]
    fig, axes = plt.subplots(1, max(1, len(formats)), figsize=(3.2 * max(1, len(formats)), 3.2), squeeze=False)
    for ax, fm in zip(axes[0], formats):
        steps = AD_STEPS if fm not in ("banner", "promotion") else ["network impressions", "network clicks"]
        grouped_bars(ax, steps, {g: [f["ad_funnel"].get(fm, {}).get(s, 0) for s in steps]
                                 for g, f in groups.items()}, rotate=True, legend=False)
        ax.set_title(fm)
    if len(groups) > 1:
        handles, labels = axes[0][0].get_legend_handles_labels()
        fig.legend(handles, labels, loc="upper center", ncol=len(groups), frameon=False,
                   bbox_to_anchor=(0.5, 1.08))
    return picture(fig)


def unit_fill(groups):
    def draw(ax, name, f):
        units = list(f["units"])
        labels = [f"{u}\n({f['units'][u]['format']} #{f['units'][u]['position']})" for u in units]
        ok = [f["units"][u]["successes"] for u in units]
        bad = [f["units"][u]["failures"] for u in units]
        ax.barh(labels, ok, color=COLOURS[2], label="filled")
        ax.barh(labels, bad, left=ok, color=COLOURS[3], label="failed")
        ax.invert_yaxis()
        ax.set_xlabel("requests")
        ax.legend(frameon=False)
    return side_by_side(groups, draw, height=0.45 * max((len(f["units"]) for f in groups.values()), default=1) + 1)


def fill_time(groups):
    def draw(ax, name, f):
        units = [u for u in f["units"] if f["units"][u]["median seconds to fill"] is not None]
        ax.barh(units, [f["units"][u]["median seconds to fill"] for u in units], color=COLOURS[0])
        ax.invert_yaxis()
        ax.set_xlabel("median seconds from request to fill")
    return side_by_side(groups, draw, height=0.35 * max((len(f["units"]) for f in groups.values()), default=1) + 1)


def revenue_over_time(groups):
    def draw(ax, name, f):
        for k, (fm, minutes) in enumerate(sorted(f["revenue"]["by_format_minute"].items())):
            xs = sorted(minutes)
            total, ys = 0.0, []
            for m in xs:
                total += minutes[m]
                ys.append(total)
            ax.step(xs, ys, where="post", label=fm, color=COLOURS[k % len(COLOURS)])
        ax.set_xlabel("minutes since the launch")
        ax.set_ylabel("paid value, cumulative (USD)")
        ax.legend(frameon=False)
    return side_by_side(groups, draw)


def revenue_per_unit(groups):
    units = sorted({u for f in groups.values() for u in f["revenue"]["per_impression_by_unit"]})
    fig, ax = plt.subplots(figsize=(max(6, 0.9 * len(units)), 3.2))
    grouped_bars(ax, units, {g: [f["revenue"]["per_impression_by_unit"].get(u, 0) * 1000 for u in units]
                             for g, f in groups.items()}, rotate=True)
    ax.set_ylabel("average value per 1000 paid events (USD)")
    return picture(fig)


def revenue_per_player_and_level(groups):
    fig, (a, b) = plt.subplots(1, 2, figsize=(12, 3.2))
    for k, (g, f) in enumerate(groups.items()):
        a.hist(f["revenue"]["per_player"], bins=12, alpha=0.6, label=g, color=COLOURS[k % len(COLOURS)])
    a.set_xlabel("paid value per player (USD)")
    a.set_ylabel("players")
    levels = sorted({lv for f in groups.values() for lv in f["revenue"]["per_level"]},
                    key=lambda s: (s != "start-up", int(s) if s.isdigit() else 0))
    grouped_bars(b, levels, {g: [f["revenue"]["per_level"].get(lv, 0) for lv in levels] for g, f in groups.items()})
    b.set_xlabel("level being played")
    b.set_ylabel("paid value (USD)")
    if len(groups) > 1:
        a.legend(frameon=False)
    return picture(fig)


def pacing(groups):
    fig, (a, b) = plt.subplots(1, 2, figsize=(12, 3.2))
    interval = cap = None
    for k, (g, f) in enumerate(groups.items()):
        p = f["pacing"]
        colour = COLOURS[k % len(COLOURS)]
        if p["gaps_seconds"]:
            a.hist(p["gaps_seconds"], bins=30, alpha=0.6, label=g, color=colour)
        if p["per_day"]:
            b.hist(p["per_day"], bins=range(0, max(p["per_day"]) + 2), alpha=0.6, label=g, color=colour)
        interval = interval or p["interval_seconds"]
        cap = cap or p["cap"]
    if interval:
        a.axvline(interval, color="black", linestyle="--", label=f"configured interval {interval:g} s")
    if cap:
        b.axvline(cap, color="black", linestyle="--", label=f"daily cap {cap}")
    a.set_xlabel("seconds between two interstitials (one launch)")
    a.set_ylabel("gaps")
    b.set_xlabel("interstitials per player and day")
    b.set_ylabel("player-days")
    a.legend(frameon=False)
    b.legend(frameon=False)
    return picture(fig)


def timeline(groups):
    def draw(ax, name, f):
        kinds = sorted({kind for _, kind, _ in f["timeline"]})
        for k, kind in enumerate(kinds):
            pts = [(t, player) for t, knd, player in f["timeline"] if knd == kind]
            ax.scatter([t * 60 for t, _ in pts], [player for _, player in pts], s=10, label=kind,
                       color=COLOURS[k % len(COLOURS)])
        ax.set_xlabel("minutes since the player's first event")
        ax.set_ylabel("player")
        if kinds:
            ax.legend(frameon=False, fontsize=7)
    return side_by_side(groups, draw)


SECTIONS = [
    ("levels", "Level funnel", "Attempts per level and how they ended (completed, lost, or the launch closed), with the revive offers and the revives taken.", level_funnel),
    ("ads", "Ad funnel per format", "Chances the game gave, show calls, ready at the call, impressions and clicks; banner and cross-promotion count the network's impressions.", ad_funnel),
    ("fill", "Fill per ad unit and waterfall position", "Requests of each unit split into filled and failed (a request ends in one or the other).", unit_fill),
    ("filltime", "Time to fill", "Median time from a unit's request to its load.", fill_time),
    ("revenue-time", "Revenue over the launch", "Paid value by format, cumulative over the minutes since each launch.", revenue_over_time),
    ("revenue-unit", "Value per paid event per unit", "Average paid value of one impression of each unit.", revenue_per_unit),
    ("revenue-player", "Revenue per player and per level", "Paid value per player, and by the level being played when it was paid.", revenue_per_player_and_level),
    ("pacing", "Interstitial pacing", "Gaps between two interstitials of one launch against the configured interval, and interstitials per day against the daily cap.", pacing),
    ("timeline", "Adapter readiness and configuration updates", "Ads SDK start-up results and configuration refresh events over time, one row per player.", timeline),
]


def table(rows: list[list[str]], head: list[str]) -> str:
    out = ["<table><tr>" + "".join(f"<th>{html.escape(h)}</th>" for h in head) + "</tr>"]
    for r in rows:
        out.append("<tr>" + "".join(f"<td>{html.escape(str(c))}</td>" for c in r) + "</tr>")
    return "\n".join(out) + "</table>"


def headline(groups: dict[str, dict]) -> str:
    rows = []
    for g, f in groups.items():
        rows.append([g, f["players"], f["sessions"], f"{f['game_hours']:.2f}", f["impressions"],
                     f"{f['revenue']['total']:.4f}", f"{f['revenue']['per_player_mean']:.4f}",
                     f["events"], f["bad_lines"]])
    return table(rows, ["group", "players", "launches", "game hours", "ads shown", "revenue (USD)",
                        "revenue per player (USD)", "events read", "damaged lines skipped"])


def placement_table(groups: dict[str, dict]) -> str:
    rows = []
    for g, f in groups.items():
        for placement, c in f["placements"].items():
            rows.append([g, placement] + [c.get(s, 0) for s in AD_STEPS + ["not ready"]])
    return table(rows, ["group", "format / placement"] + AD_STEPS + ["not ready"])


def unit_table(groups: dict[str, dict]) -> str:
    rows = []
    for g, f in groups.items():
        for unit, u in f["units"].items():
            t = u["median seconds to fill"]
            rows.append([g, unit, u["format"], u["position"], u["requests"], u["successes"], u["failures"],
                         f"{u['fill rate']:.0%}", "" if t is None else f"{t:.2f}"])
        for fm, reasons in f["failure_reasons"].items():
            for reason, n in reasons.items():
                rows.append([g, f"(failures of {fm})", fm, "", "", "", n, "", reason])
    return table(rows, ["group", "ad unit", "format", "position", "requests", "filled", "failed", "fill rate",
                        "median s to fill / failure reason"])


PAGE_CHECK = """<script>
// Marks the page once every picture decoded, so a browser test can read the result from the DOM.
window.reportErrors = [];
window.addEventListener('error', e => window.reportErrors.push(String(e.message)));
window.addEventListener('load', () => {
  const imgs = [...document.images];
  const broken = imgs.filter(i => !i.complete || i.naturalWidth === 0).length;
  document.body.dataset.check = `images=${imgs.length} broken=${broken} errors=${window.reportErrors.length}`;
});
</script>"""

STYLE = """<style>
body{font-family:system-ui,sans-serif;margin:2em auto;max-width:1400px;color:#222}
h1{font-size:1.6em}h2{font-size:1.2em;margin-top:2em}p.note{color:#555}
table{border-collapse:collapse;font-size:.85em;margin:.5em 0}th,td{border:1px solid #ccc;padding:.2em .5em;text-align:right}
th{background:#f2f2f2}td:nth-child(2){text-align:left}img{max-width:100%}
</style>"""


def render(groups: dict[str, dict], sources: dict[str, list[str]], pictures: Path | None = None) -> str:
    parts = ["<!doctype html><html lang='en'><head><meta charset='utf-8'><title>Sinkhole: players and ads</title>",
             STYLE, PAGE_CHECK, "</head><body>", "<h1>Sinkhole: players and ads</h1>"]
    parts.append("<p class='note'>" + "; ".join(f"<b>{html.escape(g)}</b>: {html.escape(', '.join(s))}"
                                                  for g, s in sources.items()) + "</p>")
    if not any(f["players"] and f["events"] for f in groups.values()):
        parts.append("<section id='empty'><h2>No data</h2><p>No analytics events were found in the folders "
                     "given (a data folder holds <code>analytics/events.jsonl</code>).</p></section>")
        parts.append("</body></html>")
        return "\n".join(parts)
    parts.append("<section id='headline'><h2>Headline</h2>" + headline(groups) + "</section>")
    for key, title, note, draw in SECTIONS:
        parts.append(f"<section id='{key}'><h2>{html.escape(title)}</h2><p class='note'>{html.escape(note)}</p>")
        png = draw(groups)
        if pictures:
            pictures.mkdir(parents=True, exist_ok=True)
            (pictures / f"{key}.png").write_bytes(base64.b64decode(png))
        parts.append(f"<img alt='{html.escape(title)}' src='data:image/png;base64,{png}'>")
        if key == "ads":
            parts.append(placement_table(groups))
            parts.append("<p class='note'>Interstitials the pacing policy refused (counted as not ready above):</p>")
            parts.append(table([[g, reason, n] for g, f in groups.items() for reason, n in f["refusals"].items()],
                               ["group", "reason", "refusals"]))
        if key == "fill":
            parts.append(unit_table(groups))
        parts.append("</section>")
    parts.append("</body></html>")
    return "\n".join(parts)


def main(argv: list[str] | None = None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], epilog=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dirs", nargs="*", type=Path, help="a group: a data folder, soak or population folder")
    ap.add_argument("--label", nargs=2, action="append", metavar=("NAME", "DIR"), default=[],
                    help="a named group (repeatable)")
    ap.add_argument("-o", "--output", type=Path, required=True)
    ap.add_argument("--pictures", type=Path, help="also write each plot as SECTION.png into this folder")
    args = ap.parse_args(argv)
    named = [(name, Path(d)) for name, d in args.label] + [(str(d), d) for d in args.dirs]
    if not named:
        ap.error("give at least one folder")
    missing = [str(d) for _, d in named if not d.is_dir()]
    if missing:
        ap.error("not a folder: " + ", ".join(missing))
    groups, sources = {}, {}
    for name, d in named:
        players = figures.load_group([d])
        groups[name] = figures.compute(players)
        sources[name] = [str(d)]
        f = groups[name]
        print(f"report: {name}: {f['players']} data folders, {f['events']} events, "
              f"{f['bad_lines']} damaged lines skipped", file=sys.stderr)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_text(render(groups, sources, args.pictures), encoding="utf-8")
    print(f"report: wrote {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
