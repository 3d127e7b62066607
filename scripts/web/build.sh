#!/usr/bin/env bash
# `make web`: the browser build in build-web/ (index.html, sinkhole.js, sinkhole.worker.js,
# sinkhole.wasm, sinkhole.data). Installs Debian's emscripten, chromium and fonttools when
# missing (scripts/install-deps.sh --web), builds the third-party libraries once
# (scripts/web/thirdparty.sh, kept in build-web/thirdparty), stages the data file and links.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
out="$root/build-web"
jobs="${JOBS:-4}"
export NODE_PATH=/usr/share/nodejs
start=$SECONDS

bash scripts/install-deps.sh --web
JOBS="$jobs" bash scripts/web/thirdparty.sh "$out/thirdparty"

# --- the data file: assets, fonts cut to the characters the game can show, zone files -------
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/usr/share/fonts/truetype/dejavu" "$stage/usr/share/fonts/truetype/wqy" "$stage/usr/share"
cp -r assets "$stage/assets"
python3 scripts/web/font_chars.py > "$out/font-chars.txt"
# Latin text (the game's own and what a configuration may bring): Basic Latin through Latin
# Extended-A, general punctuation, currency signs. CJK: only the characters in the sources and assets.
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --unicodes="U+0020-017F,U+2000-206F,U+20A0-20BF,U+2190-2193,U+25A0-25FF" \
  --text-file="$out/font-chars.txt" --output-file="$stage/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
pyftsubset /usr/share/fonts/truetype/wqy/wqy-microhei.ttc --font-number=0 --text-file="$out/font-chars.txt" \
  --output-file="$stage/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
# The zone files (the page links /etc/localtime to the browser's zone); posix/ and right/ are copies.
cp -r /usr/share/zoneinfo "$stage/usr/share/zoneinfo"
rm -rf "$stage/usr/share/zoneinfo/posix" "$stage/usr/share/zoneinfo/right"

# --- the program -------------------------------------------------------------------------
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DSINKHOLE_WEB_PREFIX="$out/thirdparty/prefix" -DSINKHOLE_WEB_DATA="$stage" >"$out/configure.log" 2>&1 \
  || { tail -40 "$out/configure.log"; exit 1; }
cmake --build "$out/cmake" -j "$jobs" --target sinkhole
for f in sinkhole.js sinkhole.worker.js sinkhole.wasm sinkhole.data; do
  cp "$out/cmake/bin/$f" "$out/$f"
done
cp app/web/index.html "$out/index.html"

echo "web: build-web/ ready in $((SECONDS - start)) s; download (gzip -9):"
total=0
for f in index.html sinkhole.js sinkhole.worker.js sinkhole.wasm sinkhole.data; do
  raw=$(stat -c %s "$out/$f"); gz=$(gzip -9c "$out/$f" | wc -c); total=$((total + gz))
  printf '  %-20s %9d bytes, %9d gzipped\n' "$f" "$raw" "$gz"
done
printf '  %-20s %9s        %9d gzipped\n' total "" "$total"
echo "$total" > "$out/download-bytes"
