#!/usr/bin/env bash
# `sinkhole-levels check` run from a folder without assets (its default item database comes from
# the assets folder): the shipped levels pass; a file whose second level is broken fails and says
# that level 2 plays a random layout, while level 3 keeps its number.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

assets="$(cd "$(dirname "$0")/../../../assets" && pwd)"
out="$("$bin" check "$assets/levels/levels.json" 2>&1)" || fail "shipped levels: status $?: $out"

cat >broken.json <<'JSON'
{"levels": [
  {"editorName": "one", "items": [{"item": "Sphere", "type": "Normal", "position": [1, 0.5, 1], "scale": [0.6, 0.6, 0.6]}]},
  {"editorName": "two", "items": []},
  {"editorName": "three", "items": [{"item": "Sphere", "type": "Normal", "position": [2, 0.5, 2], "scale": [0.6, 0.6, 0.6]}]}
]}
JSON
out="$("$bin" check broken.json 2>&1)"
status=$?
[ "$status" -ne 0 ] || fail "a broken level passed the check: $out"
grep -q "level 2 plays a random layout" <<<"$out" || fail "no message for level 2: $out"
grep -Eq '^ +3 .* three$' <<<"$out" || fail "level 3 lost its number: $out"
echo "ok"
