#!/usr/bin/env bash
# A still screen's CPU and memory in the window against the minimal SDL
# program (bench_minimal_window), both under Xvfb with Mesa's software
# renderer, over the same seconds. Prints CPU seconds, % of a core, the
# ratio, and resident memory. The app presents as it chooses (on the CPU
# where GL is software, see ZIMBLE_RENDERER) and is set against the
# minimal program that fills its window's surface (--surface); its animated
# home screen is measured once more through GL, against the minimal GL
# program. Sampling starts once the screen has settled (its dots faded in).
# Usage: bench/idle_cpu.sh [build dir, default build/release] [seconds, default 10]
set -euo pipefail
BUILD=${1:-build/release}
SPAN=${2:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
# measure NAME ACTION COMMAND...: starts it, lets it settle, runs ACTION, then
# counts the CPU it uses over SPAN seconds.
measure() {
  local name=$1 action=$2; shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 5
  $action "$pid"
  sleep 1
  local t0; t0=$(cpu "$pid")
  sleep "$SPAN"
  local t1; t1=$(cpu "$pid")
  local mem; mem=$(rss "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  local used; used=$(awk -v a="$t0" -v b="$t1" -v t="$ticks" 'BEGIN {print (b - a) / t}')
  echo "$name $used $mem"
}
nothing() { :; }
# Taps the home screen's play button (the middle of the screen, 420 of 844
# points down) to open the game picker.
open_picker() {
  local w; w=$(xdotool search --sync --onlyvisible --pid "$1" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" $((WIDTH / 2)) $((HEIGHT * 420 / 844)) click 1
  sleep 2
}
# Each run starts as a first launch, in a data folder of its own.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
read -r _ base base_mem < <(measure minimal nothing "$BUILD/bench/bench_minimal_window")
read -r _ surf surf_mem < <(measure minimal-surface nothing "$BUILD/bench/bench_minimal_window" --surface)
read -r _ home home_mem < <(measure home nothing "$BUILD/zimble" --data-dir "$data/home")
read -r _ homegl homegl_mem < <(measure home-gl nothing env ZIMBLE_RENDERER=gpu \
  "$BUILD/zimble" --data-dir "$data/homegl")
read -r _ picker picker_mem < <(measure picker open_picker "$BUILD/zimble" --data-dir "$data/picker")
awk -v s="$SPAN" -v b="$base" -v f="$surf" -v h="$home" -v p="$picker" -v bm="$base_mem" \
    -v fm="$surf_mem" -v hm="$home_mem" -v pm="$picker_mem" -v g="$homegl" -v gm="$homegl_mem" 'BEGIN {
  printf "over %d s: minimal through GL %.2f s (%.0f%% of a core), %d KB resident\n", s, b, 100 * b / s, bm
  printf "minimal on its window surface %.2f s (%.0f%% of a core), %d KB resident\n", f, 100 * f / s, fm
  printf "home screen %.2f s (%.0f%%), %d KB: CPU %.2fx the surface floor, %.2fx the GL one; memory %.2fx\n", h, 100 * h / s, hm, h / f, h / b, hm / fm
  printf "home screen through GL %.2f s (%.0f%%), %d KB: CPU %.2fx the GL floor; memory %.2fx\n", g, 100 * g / s, gm, g / b, gm / bm
  printf "game picker %.2f s (%.0f%%), %d KB: CPU %.2fx the surface floor, %.2fx the GL one\n", p, 100 * p / s, pm, p / f, p / b
}'
