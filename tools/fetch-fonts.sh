#!/usr/bin/env bash
# Fetches the app's fonts (OFL-1.1) from their npm packages into resources/fonts.
# The app falls back to a default font when they are missing, so a failure
# here is reported but does not stop the setup.
set -uo pipefail
cd "$(dirname "$0")/.."
dest=resources/fonts
mkdir -p "$dest"

fetch() { # package version file-in-package target-name
  local target="$dest/$4"
  [ -s "$target" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  if (cd "$tmp" && npm pack --silent "$1@$2" >/dev/null 2>&1); then
    tar -xzf "$tmp"/*.tgz -C "$tmp" "package/files/$3" && cp "$tmp/package/files/$3" "$target"
  else
    echo "setup: could not fetch $1@$2; text uses the fallback font" >&2
  fi
  rm -rf "$tmp"
}

command -v npm >/dev/null 2>&1 || { echo "setup: npm missing; fonts not fetched" >&2; exit 0; }
fetch @fontsource/rubik 5.3.0 rubik-latin-700-normal.woff2 Rubik-Bold.woff2
fetch @fontsource/rubik 5.3.0 rubik-latin-400-normal.woff2 Rubik-Regular.woff2
fetch @fontsource/poppins 5.3.0 poppins-latin-700-normal.woff2 Poppins-Bold.woff2
fetch @fontsource/poppins 5.3.0 poppins-latin-500-normal.woff2 Poppins-Medium.woff2
exit 0
