#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for SECONDS each, on a copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [BUILD_DIR]      (defaults: 30, build-fuzz; `make fuzz` builds first)
#
# Target BUILD_DIR/fuzz/fuzz_NAME uses tests/fuzz/corpus/NAME as seeds. The runs work in a
# temporary folder (the corpus in the tree is never written); inputs found to crash, leak or
# hang are copied to BUILD_DIR/fuzz-findings/NAME/ with the command that replays them, and the
# script fails. Extra libFuzzer flags may be given in FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build="${2:-build-fuzz}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz: SECONDS must be a whole number >= 1, not '$seconds'" >&2
  exit 2
fi

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz (build them with: make fuzz)" >&2
  exit 2
fi

# A memory-backed folder when there is one: the prefs target writes and flushes a file per input.
base="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
work="$(mktemp -d "$base/sinkhole-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failed=()
echo "fuzz: ${#targets[@]} targets, ${seconds} s each"
for exe in "${targets[@]}"; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  name="${name#fuzz_}"
  seeds="tests/fuzz/corpus/$name"
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz: $name has no seed corpus in $seeds" >&2
    failed+=("$name (no corpus)")
    continue
  fi
  corpus="$work/corpus/$name"
  artifacts="$work/artifacts/$name"
  mkdir -p "$corpus" "$artifacts" "$work/tmp/$name"
  cp -r "$seeds"/. "$corpus"/
  log="$work/$name.log"
  start=$(date +%s)
  status=0
  # -timeout: one input taking longer than 10 s counts as a hang; -rss_limit_mb: a leak or a
  # runaway allocation fails instead of taking the machine's memory.
  TMPDIR="$work/tmp/$name" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} "$corpus" >"$log" 2>&1 || status=$?
  took=$(( $(date +%s) - start ))
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  found=$(( $(ls -A "$corpus" | wc -l) - $(ls -A "$seeds" | wc -l) ))
  if [ "$status" -eq 0 ]; then
    printf 'fuzz: %-24s ok      %6s runs in %3d s, %d new corpus inputs\n' "$name" "${runs:-?}" "$took" "$found"
    continue
  fi
  failed+=("$name")
  keep="$build/fuzz-findings/$name"
  mkdir -p "$keep"
  cp -r "$artifacts"/. "$keep"/ 2>/dev/null || true
  cp "$log" "$keep/fuzz.log"
  echo "fuzz: $name FAILED (exit $status) after ${took} s; last lines of its log:" >&2
  grep -v '^#[0-9]' "$log" | tail -40 | sed 's/^/  | /' >&2
  for artifact in "$keep"/*; do
    case "$artifact" in */fuzz.log) continue ;; esac
    echo "fuzz: finding kept: $artifact" >&2
    echo "fuzz:   replay with: $exe $artifact" >&2
  done
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets ran ${seconds} s without a finding"
