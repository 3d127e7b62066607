#!/usr/bin/env bash
# The autoplay run is deterministic for a seed: the same options give the same summary, field for
# field (levels, attempts, revives, obstacles, items, frames, game seconds), on every machine and
# at every speed. A change that alters the figures below changed how the game plays; one that only
# makes it faster leaves them alone. Offline, so no web request's real-time answer enters the run.
set -u
bin="$1"
fail() { echo "FAIL: $*"; exit 1; }

check() {
    local expected="$1"; shift
    local data
    data="$(mktemp -d)"
    local out
    out="$("$bin" --headless --autoplay --offline --data-dir "$data" "$@" 2>&1)"
    local status=$?
    rm -rf "$data"
    local summary
    summary="$(grep '^summary:' <<<"$out" | sed 's/ wall_seconds=.*//')"
    [ "$summary" = "summary: $expected" ] || fail "$* (status $status)
  expected: summary: $expected
  got:      $summary"
    echo "ok: $*"
}

# The first four levels.
check "levels=4 attempts=4 revives=0 obstacles=0 items=64 frames=4269 game_seconds=71.15" --levels 4 --seed 1
# The densest levels.
check "levels=3 attempts=3 revives=0 obstacles=0 items=174 frames=6449 game_seconds=107.48" \
    --levels 3 --start-level 44 --seed 3
# An obstacle in every attempt, the revive declined on the game-over screen, the level restarted.
check "levels=0 attempts=21 revives=0 obstacles=20 items=0 frames=7200 game_seconds=120.00" \
    --levels 1 --start-level 20 --seed 2 --obstacle-after 4 --revive never --max-seconds 120
