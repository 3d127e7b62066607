#!/usr/bin/env python3
"""Runs every benchmark executable of a build and prints one table of medians.

    scripts/bench_report.py [--build build-release] [--targets bench/targets.json]
                            [--repetitions 5] [--filter REGEX] [--json FILE] [--strict]

Each executable in BUILD/bench/ runs with repetitions and aggregates only; the table lists every
benchmark's median (real time), the target from the targets file where one is set ("MISS" when
the median is above it), and the ratio comparison-median / median where a comparison is named
("MISS" when it is below min_ratio). Targets whose benchmark does not exist (yet) show "missing".
Then (without --filter) the whole-process rows of the targets file's "processes" (build/bin/sinkhole
runs; game seconds per wall second, median of the runs, "MISS" below min_factor), the time of a
frame by layer over an autoplay of the densest level (sinkhole --frame-profile) and, where valgrind
is installed, the instructions per frame there (callgrind).
Progress goes to stderr, the table to stdout. Exit status: 1 when an executable failed, or with
--strict when a row is MISS or missing; otherwise 0. Standard library only.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
COUNTERS = {}  # figures benchmarks report besides their times (the densest level's number)
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(root, "build-release"), help="build folder (default: build-release)")
    p.add_argument("--targets", default=os.path.join(root, "bench", "targets.json"), help="targets file")
    p.add_argument("--repetitions", type=int, default=5, help="repetitions per benchmark (default 5)")
    p.add_argument("--filter", default="", help="only benchmarks matching this regex (Google Benchmark syntax)")
    p.add_argument("--json", dest="json_out", default="", help="also write all medians as JSON here")
    p.add_argument("--strict", action="store_true", help="exit 1 when a target is missed or missing")
    return p.parse_args()


def load_process_rows(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f).get("processes", [])


def load_targets(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"bench: cannot read targets file {path}: {e}")
    rows = data.get("benchmarks")
    if not isinstance(rows, list):
        sys.exit(f"bench: {path}: expected a \"benchmarks\" list")
    for i, row in enumerate(rows):
        if not isinstance(row, dict) or not isinstance(row.get("name"), str):
            sys.exit(f"bench: {path}: benchmarks[{i}] needs a \"name\" string")
        for key in ("target_us", "min_ratio"):
            if key in row and not isinstance(row[key], (int, float)):
                sys.exit(f"bench: {path}: benchmarks[{i}].{key} must be a number")
    return rows


def executables(build):
    folder = os.path.join(build, "bench")
    if not os.path.isdir(folder):
        sys.exit(f"bench: no benchmarks in {folder} (build the release preset first: make bench)")
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            found.append(path)
    if not found:
        sys.exit(f"bench: no benchmark executables in {folder}")
    return found


def run_one(exe, repetitions, name_filter):
    """Medians in microseconds by benchmark name, or None when the executable failed."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        out_path = out.name
    cmd = [exe, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
           f"--benchmark_out={out_path}", "--benchmark_out_format=json", "--benchmark_format=console"]
    if name_filter:
        cmd.append(f"--benchmark_filter={name_filter}")
    try:
        proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              cwd=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        if proc.returncode != 0:
            tail = "\n".join(proc.stderr.strip().splitlines()[-15:])
            print(f"bench: {os.path.basename(exe)} failed with status {proc.returncode}:\n{tail}", file=sys.stderr)
            return None
        with open(out_path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        print(f"bench: {os.path.basename(exe)}: cannot read its results: {e}", file=sys.stderr)
        return None
    finally:
        try:
            os.unlink(out_path)
        except OSError:
            pass
    medians = {}
    singles = {}
    for b in data.get("benchmarks", []):
        scale = UNIT_TO_US.get(b.get("time_unit", "ns"), 1e-3)
        # A benchmark that sets its own Repetitions() is named ".../repeats:N"; the table uses
        # the plain name so that targets do not depend on it.
        name = re.sub(r"/repeats:\d+$", "", b.get("run_name", b.get("name", "?")))
        if name == "BM_GameFrameDensestLevel" and b.get("aggregate_name", "median") == "median" and b.get("level"):
            COUNTERS["densest_level"] = int(b["level"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b["real_time"] * scale
        else:
            singles.setdefault(name, []).append(b["real_time"] * scale)
    # A benchmark run once (repetitions 1) has no aggregates: its only value is the median.
    for name, values in singles.items():
        if name not in medians:
            values.sort()
            medians[name] = values[len(values) // 2]
    return medians


def fmt_us(us):
    if us is None:
        return "-"
    if us >= 1000:
        return f"{us / 1000:.3f} ms"
    if us >= 1:
        return f"{us:.2f} us"
    return f"{us * 1000:.1f} ns"


def game_binary(build):
    path = os.path.join(build, "bin", "sinkhole")
    return path if os.access(path, os.X_OK) else None


def summary_of(text):
    for line in text.splitlines():
        if line.startswith("summary:"):
            return dict(kv.split("=", 1) for kv in line.split()[1:] if "=" in kv)
    return None


def run_game(binary, args, data_dir):
    """(seconds of the whole process, its stdout) or None when it failed."""
    cmd = [binary, "--data-dir", data_dir] + args
    t0 = time.monotonic()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=ROOT)
    seconds = time.monotonic() - t0
    if proc.returncode != 0:
        print(f"bench: {' '.join(cmd)} failed with status {proc.returncode}", file=sys.stderr)
        return None
    return seconds, proc.stdout


def process_rows(build, rows_spec, repetitions):
    """Whole-process figures: game seconds per wall second of autoplay runs (median of runs)."""
    binary = game_binary(build)
    results = []
    for spec in rows_spec:
        runs = max(1, min(repetitions, spec.get("runs", repetitions)))
        factors = []
        for _ in range(runs):
            if binary is None:
                break
            with tempfile.TemporaryDirectory(prefix="sinkhole-bench-") as data:
                got = run_game(binary, spec["args"], data)
            if got is None:
                break
            seconds, out = got
            summary = summary_of(out)
            if not summary or seconds <= 0:
                break
            factors.append(float(summary["game_seconds"]) / seconds)
        factors.sort()
        median = factors[len(factors) // 2] if len(factors) == runs else None
        results.append((spec, median))
    return results


def frame_breakdown(build, level):
    """Microseconds per frame by layer over one autoplay level, from sinkhole --frame-profile."""
    binary = game_binary(build)
    if binary is None:
        return None
    args = ["--headless", "--autoplay", "--offline", "--seed", "1", "--levels", "1", "--start-level", str(level),
            "--frame-profile"]
    with tempfile.TemporaryDirectory(prefix="sinkhole-bench-") as data:
        got = run_game(binary, args, data)
    if got is None:
        return None
    rows = []
    total = None
    for line in got[1].splitlines():
        m = re.match(r'frame-profile: layer="([^"]+)" us_per_frame=([0-9.]+) share=([0-9.]+)%', line)
        if m:
            rows.append((m.group(1), float(m.group(2)), float(m.group(3))))
        m = re.match(r"frame-profile: frames=(\d+) us_per_frame=([0-9.]+)", line)
        if m:
            total = (int(m.group(1)), float(m.group(2)))
    return total, rows


def instructions_per_frame(build, level):
    """Instructions per frame on the densest level: two runs under callgrind, F1 and F2 frames
    long; the difference divided by F2 - F1 leaves start-up out. None without valgrind."""
    binary = game_binary(build)
    valgrind = shutil.which("valgrind")
    if binary is None or valgrind is None:
        return None
    counts = {}
    for frames in (300, 900):
        with tempfile.TemporaryDirectory(prefix="sinkhole-bench-") as data:
            cmd = [valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null", binary, "--data-dir", data,
                   "--headless", "--autoplay", "--offline", "--seed", "1", "--start-level", str(level),
                   "--frames", str(frames)]
            proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, cwd=ROOT)
        m = re.search(r"Collected\s*:\s*(\d+)", proc.stderr)
        if proc.returncode != 0 or not m:
            print("bench: callgrind run failed", file=sys.stderr)
            return None
        counts[frames] = int(m.group(1))
    return (counts[900] - counts[300]) / 600.0


def main():
    args = parse_args()
    targets = load_targets(args.targets)
    exes = executables(args.build)
    medians = {}
    failed = []
    started = time.monotonic()
    for i, exe in enumerate(exes, 1):
        t0 = time.monotonic()
        print(f"bench: [{i}/{len(exes)}] {os.path.basename(exe)} ...", file=sys.stderr, flush=True)
        result = run_one(exe, args.repetitions, args.filter)
        if result is None:
            failed.append(os.path.basename(exe))
            continue
        medians.update(result)
        print(f"bench:        {len(result)} benchmarks in {time.monotonic() - t0:.1f} s", file=sys.stderr)

    rows = []  # (name, median, target, ratio, status)
    problems = 0
    targeted = set()
    for t in targets:
        name = t["name"]
        targeted.add(name)
        median = medians.get(name)
        target = t.get("target_us")
        target_text = f"< {fmt_us(target)}" if target is not None else ""
        ratio_text = ""
        status = "ok"
        if median is None:
            status = "missing"
        else:
            if target is not None and median > target:
                status = "MISS"
            compare = t.get("compare")
            if compare:
                other = medians.get(compare)
                if other is None or median <= 0:
                    ratio_text = f"{compare}: missing"
                else:
                    ratio = other / median
                    ratio_text = f"{ratio:.1f}x vs {compare}"
                    if "min_ratio" in t:
                        ratio_text += f" (>= {t['min_ratio']}x)"
                        if ratio < t["min_ratio"]:
                            status = "MISS"
        if status != "ok":
            problems += 1
        rows.append((name, fmt_us(median), target_text, ratio_text, status))
    for name in sorted(medians):
        if name not in targeted:
            rows.append((name, fmt_us(medians[name]), "", "", ""))

    head = ("benchmark", "median", "target", "ratio (comparison / this)", "")
    widths = [max(len(r[c]) for r in rows + [head]) for c in range(len(head))]
    line = lambda r: "  ".join(r[c].ljust(widths[c]) for c in range(len(head))).rstrip()
    print(line(head))
    print("  ".join("-" * w for w in widths).rstrip())
    for r in rows:
        print(line(r))

    # Whole-process rows: the autoplay factor.
    factors = {}
    if not args.filter:
        print("bench: whole-process runs ...", file=sys.stderr, flush=True)
        print("\nprocess                       median    target     what")
        for spec, median in process_rows(args.build, load_process_rows(args.targets), args.repetitions):
            status = "missing" if median is None else ("MISS" if median < spec["min_factor"] else "ok")
            if status != "ok":
                problems += 1
            factors[spec["name"]] = median
            value = "-" if median is None else f"{median:.0f}x"
            print(f"{spec['name']:<29} {value:<9} >= {spec['min_factor']}x  {spec.get('what', '')}  {status}")

        level = COUNTERS.get("densest_level")
        if level:
            breakdown = frame_breakdown(args.build, level)
            if breakdown and breakdown[0]:
                (frames, per_frame), rows_by_layer = breakdown
                print(f"\nframe by layer, autoplay of the densest level ({level}), {frames} frames, "
                      f"{per_frame:.1f} us a frame with the profile on:")
                for layer, us, share in sorted(rows_by_layer, key=lambda r: -r[1]):
                    print(f"  {layer:<18} {us:8.2f} us  {share:5.1f} %")
            ipf = instructions_per_frame(args.build, level)
            if ipf is None:
                print("\ninstructions per frame: not measured (valgrind missing or failed)")
            else:
                print(f"\ninstructions per frame, densest level (callgrind, frames 300..900): {ipf / 1e3:.0f} k")

    target_count = len(targets) + (0 if args.filter else len(load_process_rows(args.targets)))
    print(f"\n{len(medians)} benchmarks from {len(exes) - len(failed)} executables in "
          f"{time.monotonic() - started:.0f} s; {problems} of {target_count} targets missed or missing"
          + (f"; FAILED: {', '.join(failed)}" if failed else ""))

    if args.json_out:
        with open(args.json_out, "w", encoding="utf-8") as f:
            json.dump({"median_us": medians, "factors": factors, "failed": failed}, f, indent=1, sort_keys=True)
    if failed or (args.strict and problems):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
