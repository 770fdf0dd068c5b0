#!/usr/bin/env bash
# Builds Zimble for the browser into build/web/site, a folder any static web
# server can serve:
#
#   index.html, manifest.webmanifest, icon-*.png    the page, installable
#   zimble.<hash>.js, zimble.<hash>.wasm            the app
#   zimble-scalar.<hash>.wasm                       the same for browsers without
#                                                   WebAssembly SIMD (the page picks one)
#   resources.<hash>.js, resources.<hash>.data      what the first screen needs
#   media/numbers.<hash>.data, media/<song>.<hash>.ogg
#                                                   spoken numbers and songs, each
#                                                   fetched when first needed
#   sw.js                                           the service worker (offline)
#   each text and binary file also as name.br, name.gz (docs/web-server.md)
#   classic-frames.html, bench/                     the frame-time benchmark
#
#   tools/web.sh            then, for example: python3 -m http.server -d build/web/site 8000
#
# The libraries come from tools/web-deps.sh (built once, cached outside the
# repository). Sounds are packed as Ogg Vorbis, a sixth of their WAV size,
# under the names the app asks for (players tell formats by their content),
# and fonts as TrueType (FreeType here reads no WOFF2).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${ZIMBLE_WEB_JOBS:-8}

log() { echo "web: $*" >&2; }

# Fonts, sounds and music are made by tools/setup.sh and ignored by git, so
# a fresh clone has none: they are made here the same way, and the build
# stops if any is still missing rather than ship blank text or silence.
media_missing() {
  local file
  for file in fonts/Rubik-Bold.woff2 fonts/Rubik-Regular.woff2 fonts/Poppins-Bold.woff2 \
    fonts/Poppins-Medium.woff2 sounds/pop2.caf sounds/a.mp3 numbers/1.wav numbers/200.wav \
    music/CityLights.mp3; do
    [ -s "resources/$file" ] || echo "resources/$file"
  done
}
if [ -n "$(media_missing)" ]; then
  log "making the fonts, sounds and music (as tools/setup.sh does)"
  bash tools/fetch-fonts.sh
  bash tools/make-sounds.sh --jobs "$jobs"
  bash tools/make-music.sh --jobs "$jobs"
  if [ -n "$(media_missing)" ]; then
    log "cannot build a complete site; still missing:" $(media_missing)
    log "run tools/setup.sh (it installs the tools that make them) and try again"
    exit 1
  fi
fi

bash tools/web-deps.sh >/dev/null
# Twice: with WebAssembly's 128-bit vectors (build/web) and without
# (build/web-scalar), for the browsers that have none.
for preset in web web-scalar; do
  cmake --preset $preset >/dev/null
  # Ninja's progress lines aside; a failing build still fails here (pipefail).
  cmake --build --preset $preset -j"$jobs" | { grep -v '^\[' || true; }
done

out=build/web
scalar=build/web-scalar
# Both builds run under the one script the page loads: it must be the same.
for program in zimble classic-frames; do
  if ! cmp -s "$out/$program.js" "$scalar/$program.js"; then
    log "$program.js differs between the builds with and without SIMD; the page cannot load both"
    exit 1
  fi
done
site=$out/site
stage=$out/resources
rm -rf "$site" "$stage"
mkdir -p "$site"
cp -a resources "$stage"

for font in "$stage"/fonts/*.woff2; do
  [ -e "$font" ] || continue
  woff2_decompress "$font" >/dev/null && rm "$font"
done

# Speech and effects: mono 22.05 kHz Vorbis at its lowest quality is still
# clear for short words and clicks; music takes the next quality up. sox
# repeatable (-R) gives the same file for the same sound (Vorbis streams
# are otherwise numbered at random), so its content-named file stays the
# one the browser has kept.
# Debian's sox reads no MP3: lame decodes those first.
encode() { # file quality
  local file=$1 quality=$2 tmp="$1.ogg" source=$1
  if [[ $file == *.mp3 ]]; then
    source="$1.decoded.wav"
    lame --quiet --decode "$file" "$source" || source=$file
  fi
  if sox -R "$source" -C "$quality" -t ogg "$tmp" 2>/dev/null; then
    mv "$tmp" "$file"
  else
    rm -f "$tmp"
    echo "web: kept $file as it was (sox cannot convert it)" >&2
  fi
  [ "$source" = "$file" ] || rm -f "$source"
}
export -f encode
find "$stage" \( -name '*.wav' -o -name '*.mp3' -o -name '*.caf' \) -not -path '*/music/*' -print0 |
  xargs -0 -r -P "$jobs" -I{} bash -c 'encode "$1" -1' _ {}
find "$stage" -path '*/music/*' \( -name '*.wav' -o -name '*.mp3' -o -name '*.caf' \) -print0 |
  xargs -0 -r -P "$jobs" -I{} bash -c 'encode "$1" 0' _ {}

# What the first screen needs comes first (resources.data). The spoken
# numbers (one pack) and each song (a file of its own) stay out of it: the
# app fetches each when first needed and keeps it in the browser's cache
# (platform/web/BrowserMedia.cpp). They are named by their content, as the
# app's files are, and media.json (given to the page) says which file of
# the resources lies where in them.
media=$out/media
rm -rf "$media"
mkdir -p "$media" "$site/media"
mv "$stage/numbers" "$stage/music" "$media/"
python3 /usr/share/emscripten/tools/file_packager.py "$site/resources.data" --preload "$stage@/resources" \
  --js-output="$site/resources.js" --no-node 2>&1 >/dev/null | { grep -v 'FORCE_FILESYSTEM' || true; } >&2
python3 - "$media" "$site" >"$out/media.json" <<'PY'
import hashlib, json, os, sys
source, site = sys.argv[1:]
packs, files = {}, {}
def add(pack, names, extension):
    data, at = b"", 0
    for name in names:
        with open(os.path.join(source, name), "rb") as f:
            part = f.read()
        files[name] = [pack, at, len(part)]
        data += part
        at += len(part)
    digest = hashlib.sha256(data).hexdigest()[:16]
    file = f"media/{pack}.{digest}.{extension}"
    with open(os.path.join(site, file), "wb") as f:
        f.write(data)
    packs[pack] = {"file": file, "size": len(data), "sha256": digest}
numbers = sorted(os.listdir(os.path.join(source, "numbers")))
add("numbers", [f"numbers/{n}" for n in numbers], "data")
for song in sorted(os.listdir(os.path.join(source, "music"))):
    with open(os.path.join(source, "music", song), "rb") as f:
        vorbis = f.read(4) == b"OggS"
    add(os.path.splitext(song)[0], [f"music/{song}"], "ogg" if vorbis else song.rsplit(".", 1)[-1])
json.dump({"packs": packs, "files": files}, sys.stdout, separators=(",", ":"), sort_keys=True)
PY

cp "$out/zimble.js" "$out/zimble.wasm" "$site/"
cp "$scalar/zimble.wasm" "$site/zimble-scalar.wasm"
cp platform/web/manifest.webmanifest "$site/"

# The app's files are named by their content (zimble.<hash>.wasm), so a
# browser's caches never mix two builds; the page finds them through the
# map it is given (its locateFile).
files_map=""
declare -A named
for file in resources.data resources.js zimble.wasm zimble-scalar.wasm zimble.js; do
  hash=$(sha256sum "$site/$file" | cut -c1-16)
  named[$file]=${file%.*}.$hash.${file##*.}
  mv "$site/$file" "$site/${named[$file]}"
  files_map+="${files_map:+, }\"$file\": \"${named[$file]}\""
done
page() { # the app's script
  sed -e "s|src=\"resources.js\"|src=\"${named[resources.js]}\"|" -e "s|src=\"zimble.js\"|src=\"$1\"|" \
    -e "s|var zimbleFiles = {};|var zimbleFiles = {$files_map};|" platform/web/index.html |
    python3 -c 'import sys; media = open(sys.argv[1]).read()
sys.stdout.write(sys.stdin.read().replace("var zimbleMedia = {};", "var zimbleMedia = " + media + ";"))' "$out/media.json"
}
page "${named[zimble.js]}" >"$site/index.html"
# The frame-time benchmark's page (tools/web-bench.sh), on the same resources.
mkdir -p "$site/bench"
cp "$out/classic-frames.js" "$out/classic-frames.wasm" "$site/bench/"
cp "$scalar/classic-frames.wasm" "$site/bench/classic-frames-scalar.wasm"
page bench/classic-frames.js >"$site/classic-frames.html"
rsvg-convert -w 192 -h 192 resources/icons/zimble.svg -o "$site/icon-192.png"
rsvg-convert -w 512 -h 512 resources/icons/zimble.svg -o "$site/icon-512.png"
rsvg-convert -w 180 -h 180 resources/icons/zimble.svg -o "$site/apple-touch-icon.png"
# The maskable icon is cut to the launcher's own shape: its background runs
# to the edges (no rounded corners of its own) and the dots sit inside the
# middle circle every shape keeps.
sed -e 's| rx="[0-9.]*"||' -e 's|^\(  <circle.*\)$|  <g transform="translate(3 3) scale(0.9)">\1</g>|' \
  resources/icons/zimble.svg >"$out/icon-maskable.svg"
rsvg-convert -w 512 -h 512 "$out/icon-maskable.svg" -o "$site/icon-maskable-512.png"

# The service worker keeps what the first visit needs, of the two apps the
# one the page took; its version is the build's files, so a new build
# replaces the old cache. It also lets go of fetched songs and numbers that
# this build no longer has.
precache=(index.html manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png
  apple-touch-icon.png "${named[resources.data]}" "${named[resources.js]}" "${named[zimble.js]}")
app="{\"simd\": \"${named[zimble.wasm]}\", \"scalar\": \"${named[zimble-scalar.wasm]}\"}"
version=$(printf '%s\n' "${precache[@]}" "$app" | sha256sum | cut -c1-16)
list=$(printf '"%s", ' "${precache[@]}")
media_list=$(cd "$site" && printf '"%s", ' media/*)
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|[${list%, }]|" -e "s|@APP@|$app|" -e "s|@MEDIA@|[${media_list%, }]|" \
  platform/web/sw.js >"$site/sw.js"

# Each file also compressed beside itself (name.br, name.gz), for a server
# to send as it is asked (docs/web-server.md).
# Vorbis is compressed already, yet the songs lose a further 7 %.
compressed=(\( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.ogg'
  -o -name '*.webmanifest' \))
find "$site" -type f "${compressed[@]}" -print0 | xargs -0 -r -P "$jobs" -n 8 gzip -9 -k -n -f
find "$site" -type f "${compressed[@]}" -print0 | xargs -0 -r -P "$jobs" -n 4 node -e '
const fs = require("fs"), zlib = require("zlib");
for (const file of process.argv.slice(1)) {
  const data = fs.readFileSync(file);
  fs.writeFileSync(file + ".br", zlib.brotliCompressSync(data, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } }));
}'

log "site in $site ($(du -sh "$site" | cut -f1))"
