#!/usr/bin/env bash
# Fetches the app's fonts (OFL-1.1) from their npm packages into resources/fonts.
# Each face is its packages' Latin and Latin Extended subsets merged into one
# file, so that every language the app speaks (Polish too) has its letters.
# The app falls back to a default font when they are missing, so a failure
# here is reported but does not stop the setup.
set -uo pipefail
cd "$(dirname "$0")/.."
dest=resources/fonts
mkdir -p "$dest"
python=/usr/bin/python3  # Debian's, which has fontTools

# Whether a font file has the letters of every language (ł stands for them).
complete() {
  "$python" - "$1" <<'PY' 2>/dev/null
import sys
from fontTools.ttLib import TTFont
sys.exit(0 if 0x142 in TTFont(sys.argv[1]).getBestCmap() else 1)
PY
}

merge() { # target inputs...
  "$python" - "$@" <<'PY'
import sys
from fontTools.merge import Merger
target, *inputs = sys.argv[1:]
font = Merger().merge(inputs)
font.flavor = "woff2"
font.save(target)
PY
}

fetch() { # package version face target-name   (face: rubik-{subset}-700-normal)
  local target="$dest/$4"
  [ -s "$target" ] && complete "$target" && return 0
  local tmp files
  tmp=$(mktemp -d)
  if (cd "$tmp" && npm pack --silent "$1@$2" >/dev/null 2>&1) &&
    tar -xzf "$tmp"/*.tgz -C "$tmp" "package/files/${3/\{subset\}/latin}.woff2" \
      "package/files/${3/\{subset\}/latin-ext}.woff2"; then
    files=("$tmp/package/files/${3/\{subset\}/latin}.woff2" "$tmp/package/files/${3/\{subset\}/latin-ext}.woff2")
    merge "$target" "${files[@]}" 2>/dev/null || {
      echo "setup: could not merge the subsets of $4; Polish letters will not show" >&2
      cp "${files[0]}" "$target"
    }
  else
    echo "setup: could not fetch $1@$2; text uses the fallback font" >&2
  fi
  rm -rf "$tmp"
}

command -v npm >/dev/null 2>&1 || { echo "setup: npm missing; fonts not fetched" >&2; exit 0; }
fetch @fontsource/rubik 5.3.0 'rubik-{subset}-700-normal' Rubik-Bold.woff2
fetch @fontsource/rubik 5.3.0 'rubik-{subset}-400-normal' Rubik-Regular.woff2
fetch @fontsource/poppins 5.3.0 'poppins-{subset}-700-normal' Poppins-Bold.woff2
fetch @fontsource/poppins 5.3.0 'poppins-{subset}-500-normal' Poppins-Medium.woff2
exit 0
