#!/usr/bin/env bash
# The built-in player completes levels FIRST..FIRST+COUNT-1 headless without touching an
# obstacle: one "completed ... 0 obstacles" line per level and a summary with obstacles=0.
set -u
bin="$1"; first="$2"; count="$3"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out="$("$bin" --headless --autoplay --levels "$count" --start-level "$first" --seed 11 --data-dir "$data" \
        --max-seconds 3000 | grep -v Vibration)" || fail "status $?: $out"
for ((l = first; l < first + count; l++)); do
    grep -q "^level $l: completed, .* 0 obstacles$" <<<"$out" || fail "level $l not completed cleanly: $out"
done
summary="$(grep '^summary:' <<<"$out")" || fail "no summary line: $out"
for key in levels=$count obstacles=0 revives=0; do
    grep -q " $key " <<<"$summary " || fail "summary lacks $key: $summary"
done
for key in attempts= game_seconds= wall_seconds=; do
    grep -q "$key" <<<"$summary" || fail "summary lacks $key: $summary"
done
echo "$summary"
