#!/usr/bin/env bash
# Installs everything the build, the game and the tests need on Debian 12.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev zlib1g-dev
  libcurl4-openssl-dev nlohmann-json3-dev libnotify-dev liblitehtml-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libegl1 libgl1-mesa-dri
  espeak-ng sox lame librsvg2-bin jq libxml2-utils imagemagick
  abcmidi fluidsynth timgm6mb-soundfont mpg123
  fonts-dejavu-core
  desktop-file-utils appstream xdg-utils gettext python3-fonttools python3-brotli
  emscripten dpkg-dev woff2 chromium
  clang-14 libclang-rt-14-dev
  lintian dbus python3-dbusmock systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm fetches the fonts; a machine may already have Node.js from elsewhere,
# whose npm conflicts with Debian's package of it.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser test's driver (playwright-core drives the Chromium above).
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm install --no-audit --no-fund --silent) ||
    echo "setup: playwright-core not installed; the browser test cannot run" >&2
fi

bash tools/fetch-fonts.sh
bash tools/make-sounds.sh || echo "setup: sound files not made; the app plays silence there" >&2
bash tools/make-music.sh || echo "setup: songs not made; the app plays no music" >&2
