#!/usr/bin/env bash
# Starts the game: in a window where a display exists, otherwise as a headless autoplay run.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/sinkhole
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
else
  echo "run: no display found, starting a headless autoplay run"
  exec "$bin" --headless --autoplay "$@"
fi
