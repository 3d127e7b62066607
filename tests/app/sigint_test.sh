#!/usr/bin/env bash
# Starts `sinkhole --headless` without limits, sends SIGINT (then SIGTERM to a second run) and
# expects a clean exit with status 0. The waits are capped generously (60 s) so that a loaded
# sanitizer build, which may take seconds to start or stop, does not fail them.
set -u
bin="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

for sig in INT TERM; do
  out="$data/out-$sig.txt"
  "$bin" --headless --data-dir "$data/d" >"$out" 2>&1 &
  pid=$!
  # Wait until the loop has started (it says so on stdout).
  for _ in $(seq 1 1200); do
    grep -q "headless run" "$out" && break
    sleep 0.05
  done
  grep -q "headless run" "$out" || { echo "FAIL: no headless run within 60 s"; kill -9 "$pid"; cat "$out"; exit 1; }
  kill -s "$sig" "$pid"
  status=0
  for _ in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: still running 60 s after SIG$sig"; kill -9 "$pid"; cat "$out"; exit 1
  fi
  wait "$pid"; status=$?
  if [ "$status" -ne 0 ]; then echo "FAIL: exit status $status after SIG$sig"; cat "$out"; exit 1; fi
  grep -q "stop signal" "$out" || { echo "FAIL: no stop message after SIG$sig"; cat "$out"; exit 1; }
done
echo "ok"
