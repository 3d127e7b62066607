#!/usr/bin/env bash
# Builds the C/C++ libraries the browser build links (SDL2, Bullet, pugixml, the date time-zone
# library, libmd) for WebAssembly from Debian's source packages, into $1 (default
# build-web/thirdparty). Sources come through a private APT configuration with deb-src entries,
# so /etc/apt stays untouched. A library already built (its stamp file present) is skipped, so a
# second `make web` does nothing here.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
out="${1:-build-web/thirdparty}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
prefix="$out/prefix"
src="$out/src"
jobs="${JOBS:-4}"
export NODE_PATH=/usr/share/nodejs
# Every object linked into a -pthread program must itself be built with -pthread (shared memory).
export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread"
mkdir -p "$prefix" "$src"

# --- a private APT configuration that also lists the source packages -------------------------
aptdir="$out/apt"
setup_apt() {
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/sources.list.d"
  : > "$aptdir/sources.list"
  # The machine's deb822 entries, turned into deb-src entries.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$aptdir/sources.list.d/$(basename "$f")"
  done
  # One-line entries from sources.list, if any.
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$aptdir/sources.list"
  fi
  cat > "$aptdir/apt.conf" <<CONF
Dir::State::Lists "$aptdir/lists";
Dir::Cache "$aptdir/cache";
Dir::Etc::SourceList "$aptdir/sources.list";
Dir::Etc::SourceParts "$aptdir/sources.list.d";
CONF
  export APT_CONFIG="$aptdir/apt.conf"
  if [ ! -f "$aptdir/updated" ]; then
    echo "web-thirdparty: apt-get update (private source lists)" >&2
    apt-get update -qq >&2
    touch "$aptdir/updated"
  fi
}

# fetch PACKAGE: unpacks Debian's source package once; prints the source folder.
fetch() {
  local pkg="$1"
  if ! ls -d "$src/$pkg"-*/ >/dev/null 2>&1; then
    setup_apt
    echo "web-thirdparty: apt-get source $pkg" >&2
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null)
  fi
  ls -d "$src/$pkg"-*/ | head -1
}

built() { [ -f "$out/stamp-$1" ]; }
# WEB_LIBS limits the run to some of them (e.g. to build two at once); default: all.
wanted() { [ -z "${WEB_LIBS:-}" ] || [[ " $WEB_LIBS " == *" $1 "* ]]; }
done_with() { touch "$out/stamp-$1"; echo "web-thirdparty: $1 ready"; }

cmake_lib() {  # name source-dir cmake-args...
  local name="$1" dir="$2"; shift 2
  emcmake cmake -S "$dir" -B "$out/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$out/build-$name.log" 2>&1 \
    || { tail -30 "$out/build-$name.log"; exit 1; }
  cmake --build "$out/build-$name" -j "$jobs" >>"$out/build-$name.log" 2>&1 \
    || { tail -30 "$out/build-$name.log"; exit 1; }
  cmake --install "$out/build-$name" >>"$out/build-$name.log" 2>&1
}


# Sources first, one apt-get at a time; then SDL2 (its configure checks take minutes, one
# after the other) builds beside the others.
for lib in sdl2:libsdl2 bullet:bullet pugixml:pugixml date:howardhinnant-date libmd:libmd; do
  if wanted "${lib%%:*}" && ! built "${lib%%:*}"; then fetch "${lib#*:}" >/dev/null; fi
done
build_sdl2() {
  if ! wanted sdl2 || built sdl2; then return; fi
  d="$(fetch libsdl2)"
  echo "web-thirdparty: building SDL2 (a few minutes)"
  cmake_lib sdl2 "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DSDL_THREADS=ON
  done_with sdl2
}
build_sdl2 &
sdl_job=$!
if wanted bullet && ! built bullet; then
  d="$(fetch bullet)"
  echo "web-thirdparty: building Bullet"
  cmake_lib bullet "$d" -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF
  done_with bullet
fi

if wanted pugixml && ! built pugixml; then
  d="$(fetch pugixml)"
  echo "web-thirdparty: building pugixml"
  cmake_lib pugixml "$d" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
  done_with pugixml
fi

if wanted date && ! built date; then
  d="$(fetch howardhinnant-date)"
  echo "web-thirdparty: building the date time-zone library"
  cmake_lib date "$d" -DBUILD_TZ_LIB=ON -DUSE_SYSTEM_TZ_DB=ON -DBUILD_SHARED_LIBS=OFF -DENABLE_DATE_TESTING=OFF
  done_with date
fi

if wanted libmd && ! built libmd; then
  d="$(fetch libmd)"
  echo "web-thirdparty: building libmd (MD5 only)"
  # Its configure script does not know Emscripten; MD5 is one file that needs no configuration.
  b="$out/build-libmd"; mkdir -p "$b" "$prefix/include" "$prefix/lib"
  : > "$b/config.h"
  emcc $CFLAGS -I"$b" -I"$d/include" -c "$d/src/md5.c" -o "$b/md5.o"
  emar rcs "$prefix/lib/libmd.a" "$b/md5.o"
  cp "$d/include/md5.h" "$prefix/include/md5.h"
  done_with libmd
fi
# Header-only packages of the desktop build, seen through the prefix (never /usr/include itself,
# whose C library headers are not Emscripten's).
mkdir -p "$prefix/include"
for h in fmt spdlog nlohmann CLI stb; do
  [ -e "$prefix/include/$h" ] || ln -s "/usr/include/$h" "$prefix/include/$h"
done
wait "$sdl_job" || { echo "web-thirdparty: SDL2 failed (see $out/build-sdl2.log)"; exit 1; }
echo "web-thirdparty: libraries in $prefix"
