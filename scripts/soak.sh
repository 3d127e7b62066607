#!/usr/bin/env bash
# Long headless runs of the whole app under injected faults, then the invariant check
# (scripts/soak_check.py). `make soak` runs it; `make sanitize` runs the short form.
#
#   scripts/soak.sh [--short] [--keep]
#
# Faults: the chaos ad profile (assets/ads/chaos_profile.json: failed and timed-out requests, a
# slow first initialisation that reports NotReady after a later call reported Ready, failed shows
# of every format, every event twice, events after the close, ads that never close, events from
# other threads), the network flapping, the virtual clock jumping by hours and, with
# SOAK_BACKGROUND=1, trips to the background (the app's --chaos-* options), configuration churn (the development backend answers every refresh with a higher
# version and changed ad unit lists, switches, caps and intervals; the app refreshes every
# SOAK_REFRESH game seconds, so changes land while adverts load and are on screen), a working copy
# whose "log_ctrl" is null before every restart, and the backend behind a proxy that answers
# garbage (tests/soak/garbage_proxy.py). The sandbox keeps its own ledger of loads, showings,
# paid events and faults (data/soak/sandbox.jsonl), which the checker holds against the app.
# The levels are played in runs of 48 (6 with --short) that share one data folder, so every
# restart reads what the last run stored.
#
# Settings (environment):
#   SOAK_LEVELS       levels in total (default 96, i.e. every level twice; --short: 12)
#   SOAK_SEED         seed of the game, the sandbox and the fault schedules (default 7)
#   SOAK_BUILD_DIR    build folder with bin/sinkhole and bin/sinkhole-devserver (default build)
#   SOAK_WALL_LIMIT   wall seconds one run may take before it counts as hung
#                     (default 40 per level, at least 120)
#   SOAK_GARBAGE      share of backend answers replaced by garbage (default 0.3)
#   SOAK_PROFILE      sandbox ad profile (default assets/ads/chaos_profile.json)
#   SOAK_BACKGROUND   1: the app also goes to the background now and then (warm starts)
#   SOAK_REFRESH      game seconds between configuration refreshes (default 30; --short: 15)
#   SOAK_OUT          folder for the logs and the data folder (default a new one under /tmp);
#                     kept when the soak fails or with --keep
set -uo pipefail
cd "$(dirname "$0")/.."

short=0
keep=0
for arg in "$@"; do
  case "$arg" in
    --short) short=1 ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,33p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown argument '$arg' (use --short, --keep or --help)" >&2; exit 2 ;;
  esac
done

# Fault schedules in loop seconds: a short run flaps and jumps more often so that every fault
# still happens a few times.
if [ "$short" = 1 ]; then
  levels=${SOAK_LEVELS:-12}; per_run=6; net_period=8; jump_every=15; background_every=40; refresh=${SOAK_REFRESH:-15}
else
  levels=${SOAK_LEVELS:-96}; per_run=48; net_period=45; jump_every=150; background_every=240; refresh=${SOAK_REFRESH:-30}
fi
case "$levels" in ''|*[!0-9]*|0) echo "soak: SOAK_LEVELS must be a positive number, got '$levels'" >&2; exit 2 ;; esac
seed=${SOAK_SEED:-7}
profile=${SOAK_PROFILE:-assets/ads/chaos_profile.json}
build=${SOAK_BUILD_DIR:-build}
garbage=${SOAK_GARBAGE:-0.3}
bin=$build/bin/sinkhole
devserver=$build/bin/sinkhole-devserver
for tool in "$bin" "$devserver"; do
  [ -x "$tool" ] || { echo "soak: $tool not found; build first (make build, or set SOAK_BUILD_DIR)" >&2; exit 2; }
done
command -v timeout >/dev/null || { echo "soak: needs timeout (coreutils)" >&2; exit 2; }

out=${SOAK_OUT:-$(mktemp -d /tmp/sinkhole-soak.XXXXXX)}
mkdir -p "$out"
rm -rf "$out/data" "$out"/run-* "$out/params"
data=$out/data
mkdir -p "$data"
# The ad layer's days turn at the machine's local midnight; the checker reads the same zone.
unset TZ

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
trap 'echo "soak: interrupted" >&2; exit 130' INT TERM

# The backend serves the sample configuration with the shipped pacing and log switches, so the
# pacing in use is known whichever copy the app holds (the checker verifies that).
cp assets/VelomarkAds/Data/android_config.json "$out/shipped.json"
python3 scripts/soak_check.py make-config --shipped "$out/shipped.json" \
  --base tools/devserver/root/config.json --out "$out/served.json" || exit 2

wait_port() {  # file -> port, or nothing after 10 s
  for _ in $(seq 100); do [ -s "$1" ] && { cat "$1"; return; }; sleep 0.1; done
}
"$devserver" --port 0 --root tools/devserver/root --config "$out/served.json" --churn "$seed" \
  --port-file "$out/devserver.port" --request-log "$out/devserver-requests.log" \
  >"$out/devserver.log" 2>&1 &
pids+=($!)
dev_port=$(wait_port "$out/devserver.port")
[ -n "$dev_port" ] || { echo "soak: the development backend did not start (see $out/devserver.log)" >&2; exit 2; }
python3 tests/soak/garbage_proxy.py --upstream "http://127.0.0.1:$dev_port" --rate "$garbage" --seed "$seed" \
  --port-file "$out/proxy.port" >"$out/garbage.log" 2>&1 &
proxy_pid=$!
pids+=($proxy_pid)
proxy_port=$(wait_port "$out/proxy.port")
[ -n "$proxy_port" ] || { echo "soak: the garbage proxy did not start (see $out/garbage.log)" >&2; exit 2; }
base="http://127.0.0.1:$proxy_port"

# Options of the app; one it does not know yet is reported and left out (that fault is then
# missing from the run, and said so).
help=$("$bin" --help 2>&1)
args=(--headless --autoplay --data-dir "$data")
missing=()
want() {  # option value...
  if grep -q -- "$1" <<<"$help"; then args+=("$@"); else missing+=("$1"); fi
}
want --clock virtual
want --ads-profile "$profile"
want --revive always
want --obstacle-after 8
want --config-server "$base"
want --country-service "$base/country"
want --remote-config "$base/remote_config"
want --chaos-network "$net_period"
want --chaos-clock 6
want --chaos-clock-every "$jump_every"
# Trips to the background (warm starts) only when asked: the headless loop keeps the game
# running while "in the background", which a phone does not, so what they find needs a look.
if [ "${SOAK_BACKGROUND:-0}" = 1 ]; then want --chaos-background "$background_every"; fi
want --config-refresh "$refresh"
want --ads-ledger "$data/soak/sandbox.jsonl"
if [ "${#missing[@]}" -gt 0 ]; then
  echo "soak: WARNING: the app lacks ${missing[*]}; those faults are not injected" >&2
fi

planned=$(( (levels + per_run - 1) / per_run ))
# A run that ends early (the viewer left an ad on screen, or the run got stuck and was closed)
# is followed by another one for the levels still to play; the limit stops a soak whose runs
# keep ending before they get anywhere.
max_runs=$(( planned * 2 + levels / 2 ))
per_level_wall=40
wall=${SOAK_WALL_LIMIT:-$(( per_run * per_level_wall > 120 ? per_run * per_level_wall : 120 ))}
{
  echo "levels=$levels"; echo "planned_runs=$planned"; echo "seed=$seed"; echo "wall_limit=$wall"
  echo "garbage_rate=$garbage"; echo "missing_options=${missing[*]}"; echo "short=$short"
  echo "profile=$profile"; echo "refresh_s=$refresh"
} >"$out/params"

echo "soak: $levels levels in $planned run(s) of up to $per_run, seed $seed, output in $out"
status=0
done_levels=0
run=0
while [ "$done_levels" -lt "$levels" ]; do
  run=$(( run + 1 ))
  if [ "$run" -gt "$max_runs" ]; then
    echo "soak: no progress after $max_runs runs ($done_levels of $levels levels)" >&2
    echo "no_progress=1" >>"$out/params"
    break
  fi
  n=$(( levels - done_levels < per_run ? levels - done_levels : per_run ))
  # Only the first run sets the level; later ones go on from the stored one (checked), unless
  # the last run got stuck before completing anything: then the level it was stuck on is
  # skipped, so one broken level does not hold up the rest of the soak (the checker knows).
  start_args=()
  if [ "$run" = 1 ]; then
    start_args=(--start-level 1); echo "run_1_start=1" >>"$out/params"
  elif [ -n "${skip_to:-}" ]; then
    start_args=(--start-level "$skip_to"); echo "run_${run}_start=$skip_to" >>"$out/params"
    echo "soak: run $((run - 1)) got stuck before completing a level; skipping to level $skip_to"
  fi
  skip_to=""
  echo "run_${run}_levels=$n" >>"$out/params"
  # A working copy left with "log_ctrl": null (as an older version could write it): the report
  # switches must read as their defaults, not as "no filter".
  # Each run's virtual clock starts at the real time, which lies before where the last run's
  # clock ended; the stored refresh time is dropped so that the hourly gate does not read a
  # refresh "in the future" and keep the churn away for the whole run.
  if [ -f "$data/prefs.json" ]; then
    python3 -c 'import json,sys; p=sys.argv[1]; d=json.load(open(p, encoding="utf-8")); d.pop("last_config_update_time", None); json.dump(d, open(p, "w", encoding="utf-8"), ensure_ascii=False)' \
      "$data/prefs.json"
  fi
  working=$data/VelomarkAds/Data/android_config.json
  if [ -f "$working" ]; then
    python3 -c 'import json,sys; p=sys.argv[1]; d=json.load(open(p, encoding="utf-8")); d["log_ctrl"]=None; json.dump(d, open(p, "w", encoding="utf-8"), ensure_ascii=False)' \
      "$working" && echo "run_${run}_null_log_ctrl=1" >>"$out/params"
  fi
  echo "soak: run $run: $n levels ($done_levels of $levels done, wall limit ${wall}s)"
  # Each run its own seed (game, sandbox, fault schedule). Game-time guard as well: a run stuck
  # in a loop that still renders frames ends too.
  timeout --signal=TERM --kill-after=15 "$wall" \
    "$bin" "${args[@]}" --seed $(( seed + run - 1 )) --levels "$n" "${start_args[@]}" --max-seconds $(( n * 900 + 1200 )) \
    >"$out/run-$run.log" 2>"$out/run-$run.err"
  rc=$?
  echo "$rc" >"$out/run-$run.status"
  grep -E '^(summary|callbacks|panel_callbacks|waits|churn|chaos|rss):' "$out/run-$run.log" | sed 's/^/  /'
  completed=$(sed -n 's/^summary: levels=\([0-9]*\).*/\1/p' "$out/run-$run.log")
  if grep -q '^chaos: a full-screen ad stayed up' "$out/run-$run.log"; then
    echo "run_${run}_abandoned=1" >>"$out/params"
  elif grep -q '^chaos: stuck:' "$out/run-$run.log"; then
    # Reported by the checker; the next run goes on from the stored level.
    echo "run_${run}_stuck=1" >>"$out/params"
    if [ "${completed:-0}" = 0 ]; then
      stored=$(python3 -c 'import json,sys; print(int(json.load(open(sys.argv[1])).get("settings_current level", 1)))' \
               "$data/prefs.json" 2>/dev/null || echo 1)
      skip_to=$(( stored >= 48 ? 5 : stored + 1 ))
    fi
  elif [ "$rc" != 0 ]; then
    echo "soak: run $run ended with status $rc"
    done_levels=$(( done_levels + n ))  # counted as played: the checker reports the failure
    continue
  fi
  done_levels=$(( done_levels + ${completed:-0} ))
done
echo "runs=$run" >>"$out/params"

kill -TERM "$proxy_pid" 2>/dev/null
wait "$proxy_pid" 2>/dev/null
sed 's/^/  /' "$out/garbage.log"

python3 scripts/soak_check.py check "$out" || status=1
if [ "$status" != 0 ]; then
  echo "soak: FAILED; logs and data kept in $out" >&2
elif [ "$keep" = 1 ] || [ -n "${SOAK_OUT:-}" ]; then
  echo "soak: logs and data in $out"
else
  rm -rf "$out"
fi
exit "$status"
