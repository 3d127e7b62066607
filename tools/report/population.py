#!/usr/bin/python3
"""Runs a population of simulated players: many headless autoplay runs of the game in parallel.

Every player gets a data folder of its own, a seed and traits drawn from the population seed, so
two runs with the same arguments play the same games:

  skill      how soon an obstacle is hit in an attempt (never, or after 3 to 40 s of play)
  revive     whether the revive offer is taken: never, the first time, or always
  levels     how many levels a session lasts (half of --levels to --levels)
  sessions   how often the player comes back (1 to --sessions; each a new launch, same data)
  offline    whether the device has no network (--offline-share of the players)

  tools/report/population.py --players 24 --jobs 8 --levels 8 --out build/report/population
  tools/report/population.py --players 24 --config my_config.json --out build/report/b

Layout of --out: player-NNN/data (the data folder), player-NNN/run-K.log (what the game printed
in session K),
player-NNN/player.json (seed and traits), population.json (the arguments). The ad layer's event
switches are all turned on in each player's working ad configuration, so the report sees every
event (requests and loads are off in the shipped copy). --config replaces the shipped ad
configuration for every player (same file, stored form), for an A/B of two configurations.
"""
from __future__ import annotations

import argparse
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import time
from dataclasses import asdict, dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CONFIG_IN_DATA = Path("VelomarkAds") / "Data" / "android_config.json"
# Nothing listens on the discard port of the loopback: network services fail at once and
# identically for everyone, instead of waiting on name resolution of the real hosts.
CLOSED_BACKEND = "http://127.0.0.1:9"
# The game's exit status when the built-in player stopped before its levels were done.
GAVE_UP = 3


@dataclass
class Player:
    index: int
    seed: int
    obstacle_after: float | None  # seconds of play before an obstacle is hit; None: a careful player
    revive: str                   # never | first | always
    levels: int
    sessions: int
    offline: bool


def draw_players(count: int, max_levels: int, max_sessions: int, seed: int,
                 offline_share: float) -> list[Player]:
    rng = random.Random(seed)
    players = []
    for i in range(count):
        careful = rng.random() < 0.3
        players.append(Player(
            index=i + 1,
            seed=rng.randrange(1, 2**31),
            obstacle_after=None if careful else round(rng.uniform(3.0, 40.0), 1),
            revive=rng.choices(["never", "first", "always"], weights=[3, 4, 3])[0],
            levels=rng.randint(max(1, max_levels // 2), max_levels),
            sessions=rng.randint(1, max_sessions),
            offline=rng.random() < offline_share,
        ))
    return players


def working_config(shipped: dict, chosen: dict | None) -> dict:
    """The working copy every player starts with: the chosen configuration (or the shipped one)
    with every event switch on, at least at the shipped version so start-up keeps it."""
    config = json.loads(json.dumps(chosen if chosen is not None else shipped))
    log_ctrl = config.setdefault("log_ctrl", {})
    for key in set(log_ctrl) | set(shipped.get("log_ctrl", {})):
        log_ctrl[key] = 0 if key == "test_mode" else 1
    config["version"] = max(int(config.get("version", 0) or 0), int(shipped.get("version", 0) or 0))
    return config


def game_command(binary: Path, player: Player, data: Path, backend: str) -> list[str]:
    cmd = [str(binary), "--headless", "--autoplay", "--data-dir", str(data),
           "--seed", str(player.seed), "--levels", str(player.levels), "--revive", player.revive,
           # A player who keeps losing gives up: every session ends after two minutes of play a level.
           "--max-seconds", str(120 * player.levels),
           "--config-server", backend, "--country-service", backend + "/json",
           "--remote-config", backend + "/remote_config"]
    if player.obstacle_after is not None:
        cmd += ["--obstacle-after", str(player.obstacle_after)]
    if player.offline:
        cmd.append("--offline")
    return cmd


def game_seconds(log: Path) -> float:
    for line in log.read_text(errors="replace").splitlines():
        if line.startswith("summary:"):
            for part in line.split():
                if part.startswith("game_seconds="):
                    return float(part.split("=", 1)[1])
    return 0.0


def run_player(binary: Path, out: Path, player: Player, config: dict, backend: str,
               wall_limit: float) -> tuple[Player, int, float]:
    folder = out / f"player-{player.index:03d}"
    if folder.exists():
        shutil.rmtree(folder)
    data = folder / "data"
    (data / CONFIG_IN_DATA).parent.mkdir(parents=True)
    (data / CONFIG_IN_DATA).write_text(json.dumps(config, ensure_ascii=False, indent=1))
    (folder / "player.json").write_text(json.dumps(asdict(player), indent=1))
    status, seconds = 0, 0.0
    for session in range(1, player.sessions + 1):
        log = folder / f"run-{session}.log"
        with open(log, "w") as stdout, open(folder / f"run-{session}.err", "w") as stderr:
            try:
                status = subprocess.run(game_command(binary, player, data, backend), cwd=ROOT,
                                        stdout=stdout, stderr=stderr, timeout=wall_limit).returncode
            except subprocess.TimeoutExpired:
                status = -1
        seconds += game_seconds(log)
        if status == GAVE_UP:
            status = 0  # a player who keeps losing gives up: the session ends, the player comes back
        if status != 0:
            break
    return player, status, seconds


def main(argv: list[str] | None = None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("--players", type=int, default=24)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--levels", type=int, default=8, help="longest session in levels")
    ap.add_argument("--sessions", type=int, default=3, help="most launches of one player")
    ap.add_argument("--seed", type=int, default=1, help="seed of the population's traits")
    ap.add_argument("--offline-share", type=float, default=0.1)
    ap.add_argument("--config", type=Path, help="ad configuration (stored form) every player ships with")
    ap.add_argument("--backend", default=CLOSED_BACKEND,
                    help="base address of the configuration, country and remote-config services")
    ap.add_argument("--binary", type=Path, default=ROOT / "build" / "bin" / "sinkhole")
    ap.add_argument("--wall-limit", type=float, default=600.0, help="wall seconds one player may take")
    ap.add_argument("--out", type=Path, required=True)
    args = ap.parse_args(argv)

    for name, value in (("--players", args.players), ("--jobs", args.jobs), ("--levels", args.levels),
                        ("--sessions", args.sessions)):
        if value < 1:
            ap.error(f"{name} must be at least 1")
    if not 0.0 <= args.offline_share <= 1.0:
        ap.error("--offline-share must be between 0 and 1")
    if not args.binary.is_file():
        ap.error(f"{args.binary}: no game binary (run make build)")
    shipped = json.loads((ROOT / "assets" / CONFIG_IN_DATA).read_text())
    chosen = None
    if args.config:
        try:
            chosen = json.loads(args.config.read_text())
        except (OSError, ValueError) as e:
            ap.error(f"{args.config}: {e}")
        if not isinstance(chosen, dict):
            ap.error(f"{args.config}: not an ad configuration (a JSON object)")
    config = working_config(shipped, chosen)

    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "population.json").write_text(json.dumps(
        {"players": args.players, "levels": args.levels, "sessions": args.sessions, "seed": args.seed,
         "offline_share": args.offline_share, "config": str(args.config) if args.config else None},
        indent=1))
    players = draw_players(args.players, args.levels, args.sessions, args.seed, args.offline_share)
    started = time.monotonic()
    done, failed, hours = 0, 0, 0.0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_player, args.binary.resolve(), args.out, p, config, args.backend,
                               args.wall_limit) for p in players]
        for future in concurrent.futures.as_completed(futures):
            player, status, seconds = future.result()
            done += 1
            hours += seconds / 3600.0
            if status != 0:
                failed += 1
                print(f"population: player {player.index} ended with status {status} "
                      f"(see {args.out}/player-{player.index:03d}/run-*.err)", file=sys.stderr)
            elapsed = time.monotonic() - started
            left = elapsed / done * (len(players) - done)
            print(f"population: {done}/{len(players)} players done, {hours:.1f} game hours, "
                  f"{elapsed:.0f} s, about {left:.0f} s left", flush=True)
    elapsed = time.monotonic() - started
    print(f"population: {len(players)} players, {hours:.1f} game hours in {elapsed:.0f} s "
          f"({hours * 3600 / max(elapsed, 1e-9):.0f}x real time), {failed} failed, data in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
