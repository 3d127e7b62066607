#!/usr/bin/env bash
# Formats every tracked C++ file (.h, .cpp, .inc) with the repository's .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list the files that are not formatted and fail
# Needs clang-format 14 (scripts/install-deps.sh installs it); other versions lay out differently.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
case "${1:-}" in
  --check) mode=check ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

tool=clang-format-14
command -v "$tool" >/dev/null || tool=clang-format
if ! "$tool" --version | grep -q "version 14\."; then
  echo "format: needs clang-format 14, found: $("$tool" --version)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.inc')
if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" -i --style=file
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

# One file per line whose formatted text differs from what is committed.
export tool
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" sh -c \
  'for f; do "$tool" --style=file "$f" | cmp -s - "$f" || echo "$f"; done' sh | sort)
if [ -n "$bad" ]; then
  echo "format: $(echo "$bad" | wc -l) of ${#files[@]} files are not formatted (run scripts/format.sh):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
echo "format: ${#files[@]} files formatted"
