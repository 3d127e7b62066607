#!/usr/bin/env bash
# --frames and --max-seconds end a headless run by themselves with status 0; --help exits 0;
# a bad option exits non-zero.
set -u
bin="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out="$("$bin" --headless --data-dir "$data" --frames 120 --seed 7)" || fail "--frames status $?"
grep -q "after 120 frames (frame limit)" <<<"$out" || fail "--frames output: $out"

out="$("$bin" --headless --data-dir "$data" --max-seconds 3)" || fail "--max-seconds status $?"
grep -q "(game-time limit)" <<<"$out" || fail "--max-seconds output: $out"

"$bin" --help >/dev/null || fail "--help status $?"
if "$bin" --frames nope >/dev/null 2>&1; then fail "bad --frames accepted"; fi
echo "ok"
