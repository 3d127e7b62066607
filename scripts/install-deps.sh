#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Does nothing for packages already present; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1 libgles2 libglx-mesa0
  # the windowed test: a virtual X server and real X pointer events
  xvfb xdotool
  libbullet-dev
  nlohmann-json3-dev libpugixml-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libfmt-dev libspdlog-dev libcli11-dev libhowardhinnant-date-dev tzdata
  libstb-dev fonts-dejavu-core fonts-wqy-microhei libmd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libboost-dev
  python3 openssl
  # make report: the population report's plots (Debian's Python) and its browser test.
  python3-matplotlib chromium
  # make fuzz: clang with libFuzzer's runtime (libclang-rt-14-dev); llvm for llvm-symbolizer,
  # which names the functions in sanitizer and fuzzer stack traces.
  clang libclang-rt-14-dev llvm
  # make bench: instructions per frame (callgrind).
  valgrind
  # scripts/format.sh (CI's format check): the layout of .clang-format is clang-format 14's.
  clang-format
)
# --web (make web, the browser test): Emscripten, dpkg-dev for `apt-get source` of the libraries
# it builds, fonttools to cut the fonts, Chromium for the browser test.
if [ "${1:-}" = "--web" ]; then
  packages=(emscripten dpkg-dev fonttools chromium python3 tzdata fonts-dejavu-core fonts-wqy-microhei cmake ninja-build)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
