#!/usr/bin/env bash
# Builds the libraries the browser build links, for WebAssembly, from
# Debian's source packages: SDL2, FreeType, HarfBuzz, SDL2_ttf, SDL2_image
# (PNG and JPEG through its built-in decoder, SVG built in), SDL2_mixer
# (WAV, Ogg Vorbis and MP3 through its built-in decoders) and nlohmann-json.
# Pages are laid out by the browser's own platform piece, so no HTML engine
# is built here.
#
#   tools/web-deps.sh            prints the install prefix on its last line
#
# Everything lives outside the repository, in $ZIMBLE_WEB_CACHE (default
# ~/.cache/zimble-web): src/ holds the unpacked sources, build/ the build
# trees, prefix/ the installed libraries and their CMake packages. A library
# is rebuilt only when its source version or its recipe below changes.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${ZIMBLE_WEB_CACHE:-$HOME/.cache/zimble-web}
prefix=$cache/prefix
jobs=${ZIMBLE_WEB_JOBS:-8}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$cache/src" "$cache/build" "$prefix"

log() { echo "web-deps: $*" >&2; }

command -v emcmake >/dev/null 2>&1 || { log "emscripten missing (run tools/setup.sh)"; exit 1; }

# apt-get source needs a deb-src entry; add one for the very archive and
# suites the machine's own deb entries use.
ensure_deb_src() {
  if apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then return 0; fi
  local entry=/etc/apt/sources.list.d/zimble-web-src.sources sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  log "adding a deb-src entry ($entry)"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$entry" ] || continue
      # Deb822 stanzas: the same stanza again with Types: deb-src.
      awk 'BEGIN { RS=""; ORS="\n\n" } /(^|\n)Types:[^\n]*deb/ && !/deb-src/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/\1/p' /etc/apt/sources.list | while read -r line; do
        set -- $line
        [[ $1 == \[* ]] && shift
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$1" "$2" "${*:3}"
      done
    fi
  } | $sudo tee "$entry" >/dev/null
  $sudo apt-get update -qq
}

# source_dir PACKAGE: unpacks Debian's source of PACKAGE once and prints its
# directory; fails when the archive does not serve it.
source_dir() {
  local pkg=$1 where=$cache/src/$1 dir
  dir=$(find "$where" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -1)
  if [ -z "$dir" ]; then
    rm -rf "$where" && mkdir -p "$where"
    if ! (cd "$where" && apt-get source -qq "$pkg" >fetch.log 2>&1); then
      log "the archive does not serve the source of $pkg ($(grep -m1 -o '[0-9]\{3\}  *[A-Za-z ]*' "$where/fetch.log" || echo 'see fetch.log'))"
      return 1
    fi
    dir=$(find "$where" -mindepth 1 -maxdepth 1 -type d | head -1)
  fi
  echo "$dir"
}

# cmake_lib NAME PACKAGE [CMAKE ARGS...]: configures, builds and installs one
# library into the prefix unless the stamp says this version and recipe are
# already there.
cmake_lib() {
  local name=$1 pkg=$2
  shift 2
  local src
  src=$(source_dir "$pkg") || return 1
  local stamp=$prefix/.stamp-$name
  local key
  key="$(basename "$src") $(printf '%s ' "$@" | sha1sum | cut -c1-12)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return 0; fi
  local build=$cache/build/$name
  rm -rf "$build"
  log "building $name from $(basename "$src") (log: $build.log)"
  local started=$SECONDS
  if ! {
    emcmake cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-O2 -DCMAKE_CXX_FLAGS=-O2 "$@" &&
      cmake --build "$build" -j"$jobs" && cmake --install "$build"
  } >"$build.log" 2>&1; then
    log "$name failed; the end of $build.log:"
    tail -20 "$build.log" >&2
    return 1
  fi
  echo "$key" >"$stamp"
  log "$name built in $((SECONDS - started)) s"
}

sdl2() {
  cmake_lib sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
}

freetype_harfbuzz() {
  cmake_lib freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON &&
    cmake_lib harfbuzz harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
      -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
}

sdl2_ttf() {
  cmake_lib sdl2_ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
    -DSDL2TTF_SAMPLES=OFF
}

sdl2_image() {
  cmake_lib sdl2_image libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
}

sdl2_mixer() {
  cmake_lib sdl2_mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON \
    -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF
}

# Header-only, but the app finds it as a CMake package inside the prefix.
nlohmann_json() {
  cmake_lib nlohmann_json nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
}

ensure_deb_src

# SDL2's configure is the long pole (a few minutes of compiler checks), so
# the libraries that do not need it build beside it.
pids=()
sdl2 & pids+=($!)
freetype_harfbuzz & pids+=($!)
nlohmann_json & pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { log "failed"; exit 1; }

pids=()
sdl2_ttf & pids+=($!)
sdl2_image & pids+=($!)
sdl2_mixer & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { log "failed"; exit 1; }

echo "$prefix"
