#!/usr/bin/env bash
# The game in a real X window under a virtual X server, driven by real X pointer events (XTEST,
# through xdotool), not injected ones: waits for the start-up advert, presses its close button,
# presses and drags the hole up the first playground, then ends the app and checks its summary:
# play started and at least one item fell through.
#   window_test.sh path/to/sinkhole
# Exit 77 (skipped) when Xvfb or xdotool is missing, except under CI (CI=true), where it fails.
set -euo pipefail
bin="$1"

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    if [ "${CI:-}" = "true" ]; then
      echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1
    fi
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77
  fi
done

tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP_TMP:-}" ] && echo "kept $tmp" || rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- app output:"; grep -v '\[info\]' "$tmp/app.log" 2>/dev/null | tail -30 || true
  exit 1
}
# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
  local what="$1" seconds="$2" i
  for ((i = 0; i < seconds * 10; i++)); do
    if eval "$what"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 800x1100x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
wait_for '[ -s "$tmp/display" ]' 30 || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -1 "$tmp/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# Level 1: a line of cubes straight ahead of the hole. Every advert fills (the start-up one is
# always there). No multisampling: the software rasteriser keeps up better, and this test is
# about input, not looks.
here=$(cd "$(dirname "$0")" && pwd)
"$bin" --data-dir "$tmp/data" --window 540x960 --seed 5 --msaa 0 --start-level 1 \
  --ads-profile "$here/window_test_profile.json" >"$tmp/app.log" 2>&1 &
app_pid=$!

wait_for 'grep -q "^window: showing APP OPEN advert" "$tmp/app.log"' 150 || fail "no start-up advert in the window"
window=$(xdotool search --name '^Sinkhole$' | head -1)
[ -n "$window" ] || fail "no window named Sinkhole"
# The close button: top right of the 1080 x 1920 reference canvas at (-190, -110), half size here.
sleep 0.5
xdotool mousemove --window "$window" 445 55 click 1
sleep 3  # the advert closes and the start menu is up

# A press on the start menu starts play; the drag steers the hole up the line of cubes.
xdotool mousemove --window "$window" 270 820 mousedown 1
for y in $(seq 810 -10 380); do
  xdotool mousemove --window "$window" 270 "$y"
  sleep 0.05
done
xdotool mouseup 1
sleep 5  # the swallowed cubes fall below the ground

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the app exited with status $status"
line=$(grep '^session:' "$tmp/app.log") || fail "no session summary"
echo "$line"
plays=$(sed -n 's/.*plays_started=\([0-9]*\).*/\1/p' <<<"$line")
items=$(sed -n 's/.*items_absorbed=\([0-9]*\).*/\1/p' <<<"$line")
[ "$plays" -ge 1 ] || fail "play never started"
[ "$items" -ge 1 ] || fail "no item fell through the hole"
echo "ok: play started, $items items fell"
