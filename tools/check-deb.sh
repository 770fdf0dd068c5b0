#!/usr/bin/env bash
# Builds the Debian package of a build, lints it, installs it with apt-get,
# checks that /usr/bin/zimble reports its version and starts headless to the
# home screen, then removes it and checks that none of its files is left.
# Installing needs root (or sudo); on a machine where zimble is already
# installed as a package, or without either, only the build and the lint run.
# Usage: check-deb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "check-deb: $*" >&2; exit 1; }
work=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    $sudo apt-get remove -y -qq zimble >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(compgen -G "$work/out/zimble_*.deb") || fail "cpack made no zimble_*.deb"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "zimble_${version}_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "no dependencies from shlibdeps"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in ./usr/bin/zimble ./usr/share/applications/example.quibbo.zimble.desktop \
  ./usr/share/metainfo/example.quibbo.zimble.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/example.quibbo.zimble.svg \
  ./usr/share/icons/hicolor/256x256/apps/example.quibbo.zimble.png \
  ./usr/share/zimble/resources/Info.json ./usr/share/doc/zimble/copyright \
  ./usr/share/doc/zimble/changelog.gz ./usr/share/man/man6/zimble.6.gz; do
  grep -qx "$path" "$work/contents" || fail "the package has no $path"
done
# Lintian at its default level (errors and warnings), overrides honoured.
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian found problems"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then sudo="sudo -n"; else
    echo "check-deb: built and linted; not root, so not installed"; exit 0
  fi
fi
if dpkg-query -W -f='${Status}' zimble 2>/dev/null | grep -q 'ok installed'; then
  echo "check-deb: built and linted; a zimble package is installed here already, left alone"
  exit 0
fi
[ ! -e /usr/bin/zimble ] || fail "/usr/bin/zimble exists but belongs to no package; not overwriting it"

# apt-get takes dpkg's lock; two checks at once wait for each other.
apt() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 "$@"; }
installed=yes
apt install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install failed"; }
dpkg-query -L zimble >"$work/files"

[ "$(/usr/bin/zimble --version)" = "zimble $version" ] || fail "zimble --version is not $version"
out=$(cd "$work" && env -u ZIMBLE_ASSETS /usr/bin/zimble --headless --data-dir "$work/data" <<'SCRIPT'
wait 1
tree
quit
SCRIPT
)
echo "$out" | grep -q '"class":"QGPlayButton' || fail "the installed program did not reach the home screen"
if echo "$out" | grep -q 'not found\|missing'; then
  echo "$out" | grep 'not found\|missing' >&2
  fail "the installed program misses resources"
fi

# The reminder timers' short run: no window, nothing due, a clean exit.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/zimble --deliver-due-reminders \
  --data-dir "$work/data" 2>/dev/null) || fail "the installed short reminder run failed"

apt remove -y -qq zimble >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
installed=""
left=()
while IFS= read -r path; do
  [ -f "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
dpkg-query -W -f='${Status}' zimble 2>/dev/null | grep -q 'ok installed' && fail "still installed after removal"
echo "check-deb: $(basename "$deb") built, lint clean, installed, ran and removed"
