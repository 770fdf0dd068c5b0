#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop sees:
# the launcher entry and the metainfo validate, the icon is there at every
# size, and the installed program starts headless to the home screen with
# its resources, found beside it, and no options.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
app_id=example.quibbo.zimble
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  identify -format '%w %h' "$png" | grep -qx "$size $size" || fail "the ${size}px icon has the wrong size"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"

res="$prefix/share/zimble/resources"
for kind in "fonts/*.woff2" "sounds/*.wav" "numbers/*.wav" "assets/*.svg"; do
  compgen -G "$res/$kind" >/dev/null || fail "no $kind installed"
done

exe="$prefix/bin/zimble"
version=$(jq -r .CFBundleShortVersionString "$prefix/share/zimble/resources/Info.json")
[ "$("$exe" --version)" = "zimble $version" ] || fail "--version is not the app's version $version"

# Away from the build and source trees, with nothing pointing at them.
cd "$prefix"
out=$(env -u ZIMBLE_ASSETS "$exe" --headless --data-dir "$prefix/data" <<'SCRIPT'
wait 1
tree
quit
SCRIPT
)
echo "$out" | grep -q '"class":"QGHomeViewController\|"class":"QGPlayButton' ||
  fail "the installed program did not reach the home screen"
echo "$out" | grep -q '"image":"' || fail "the installed program found no images"
if echo "$out" | grep -q 'not found\|missing'; then
  echo "$out" | grep 'not found\|missing' >&2
  fail "the installed program misses resources"
fi
echo "check-install: installed and started from $prefix"
