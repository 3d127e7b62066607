#!/usr/bin/env bash
# Starts the game: in a window where a display exists, otherwise as a headless autoplay run.
# The development backend (build/bin/sinkhole-devserver) runs beside it on a free port and the
# game is pointed at it; it is stopped when the game exits. Without the backend the game plays on.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/sinkhole
dev_args=()
dev_pid=""
if [ -x build/bin/sinkhole-devserver ]; then
  port_file=$(mktemp)
  build/bin/sinkhole-devserver --port 0 --root tools/devserver/root --port-file "$port_file" >/dev/null &
  dev_pid=$!
  trap 'kill "$dev_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
  for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
  if [ -s "$port_file" ]; then
    base="http://127.0.0.1:$(cat "$port_file")"
    dev_args=(--config-server "$base" --country-service "$base/country" --remote-config "$base/remote_config")
    echo "run: development backend at $base"
  else
    echo "run: development backend did not start; playing without it"
  fi
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin" "${dev_args[@]}" "$@"
else
  # Headless: the built-in player plays a few levels (RUN_ARGS="--levels N" for more) and stops.
  level_args=(--levels 5)
  case " $* " in *" --levels "*|*" --levels="*|*" --max-seconds "*|*" --frames "*) level_args=() ;; esac
  echo "run: no display found, starting a headless autoplay run"
  "$bin" --headless --autoplay "${level_args[@]}" "${dev_args[@]}" "$@"
fi
