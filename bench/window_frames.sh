#!/usr/bin/env bash
# Whole frames in a real window: a Classic level of 100 drifting dots with
# 30 pops kept running (bench_classic_frames), on the CPU and through GL,
# at 1x (390 x 844) and 2x (780 x 1688, the window made twice as large;
# 3x, 1170 x 2532, a phone's own density, is there to be asked for).
# For each run the window's own --frame-stats give each drawn frame's work
# (composing, rasterising, presenting) as p50 / p95 / worst and the
# process's CPU share, taken over the seconds after every dot is in. Given
# several builds, their runs interleave, so the load of a shared machine
# falls on each alike; the load average is printed at the start and end.
# Usage: bench/window_frames.sh [-s SECONDS] BUILD_DIR [BUILD_DIR...];
# PATHS="cpu" (or "gpu") measures one path only, SCALES="1" one size (or
# "3" the 3x one), PROGRAM=bench_confetti_frames the Confetti game at its
# cap of 500 particles with a finger dragging, and
# PROGRAM=bench_counting_frames a Counting level of 30 dots filling in.
set -euo pipefail
span=10
if [ "${1:-}" = -s ]; then span=$2; shift 2; fi
[ $# -gt 0 ] || set -- build/release
if [ -z "${DISPLAY:-}" ]; then
  XVFB_SCREEN=1920x2600x24 exec "$(dirname "$0")/../tools/with-xvfb.sh" bash "$0" -s "$span" "$@"
fi
export SDL_AUDIODRIVER=dummy
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
# run BUILD PATH SCALE: prints the window's report once the level is full.
run() {
  local build=$1 path=$2 scale=$3 log="$data/log"
  rm -rf "$data/app"
  ZIMBLE_RENDERER=$path "$build/bench/${PROGRAM:-bench_classic_frames}" --frame-stats \
    --data-dir "$data/app" >"$log" 2>&1 &
  local pid=$!
  if [ "$scale" != 1 ]; then
    local w; w=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
    xdotool windowsize "$w" $((390 * scale)) $((844 * scale))
  fi
  # The level brings its dots in first (the confetti its particles, the
  # Counting game its first round); the first report after that starts
  # counting afresh, so the ones after it cover only a full screen.
  local waited=0
  until grep -q ' frames: ' "$log" || [ $waited -ge 60 ]; do
    sleep 1; waited=$((waited + 1))
  done
  local seen; seen=$(grep -c 'Window:' "$log" || true)
  waited=0
  until [ "$(grep -c 'Window:' "$log" || true)" -ge $((seen + span / 5 + 1)) ] || [ $waited -ge 60 ]; do
    sleep 1; waited=$((waited + 1))
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  grep 'Window:' "$log" | tail -1 | sed "s|^.*Window: |$build $path ${scale}x: |"
}
for path in ${PATHS:-cpu gpu}; do
  for scale in ${SCALES:-1 2}; do
    for build in "$@"; do
      run "$build" "$path" "$scale"
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
