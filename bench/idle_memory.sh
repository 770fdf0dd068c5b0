#!/usr/bin/env bash
# Resident memory of the idle home screen against the minimal SDL program
# (bench_minimal_window, which only clears its window), all started in the
# same run, under the same Xvfb and renderer, and read once they have
# settled. The minimal one drawing a triangle a frame (--draw) shows what
# any window that draws pays a software GL driver; with --surface it only
# fills its window surface, with no GL at all. The app runs twice: as it
# chooses to present (on the CPU where GL is software, see ZIMBLE_RENDERER)
# and through GL (home-gl).
# Prints each one's resident set by mapping (from /proc/PID/smaps: the heap,
# other anonymous memory, stacks and each file mapped, summed over its
# mappings), largest differences (either way) between the home screen and
# the minimal program first, and the ratios of the totals; then the pages
# each one wrote (Private_Dirty: heap, stacks, relocated library data), the memory
# that is really its own rather than library code shared with others.
# Usage: bench/idle_memory.sh [build dir, default build/release] [settle seconds, default 8]
#        [rows of the table, default 25]
set -euo pipefail
BUILD=${1:-build/release}
SETTLE=${2:-8}
ROWS=${3:-25}
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../tools/with-xvfb.sh" bash "$0" "$@"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The resident kilobytes of each mapping, one "name kilobytes" line each.
# Private pages of a file mapping (relocated data, written globals) count
# with the file: they come and go with loading it.
by_mapping() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = $6
      if (name == "") name = "[anon]"
      else if (name !~ /^\[/) { n = split(name, part, "/"); name = part[n] }
      else if (name ~ /^\[stack/) name = "[stack]"
      next
    }
    $1 == "Rss:" { kb[name] += $2 }
    $1 == "Private_Dirty:" { dirty += $2 }
    END { for (k in kb) print k, kb[k]; print "(written)", dirty }' "/proc/$1/smaps"
}
data=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$data"' EXIT
"$BUILD/bench/bench_minimal_window" >/dev/null 2>&1 &
pids+=($!)
"$BUILD/bench/bench_minimal_window" --draw >/dev/null 2>&1 &
pids+=($!)
"$BUILD/bench/bench_minimal_window" --surface >/dev/null 2>&1 &
pids+=($!)
"$BUILD/zimble" --data-dir "$data/home" >/dev/null 2>&1 &
pids+=($!)
ZIMBLE_RENDERER=gpu "$BUILD/zimble" --data-dir "$data/homegl" >/dev/null 2>&1 &
pids+=($!)
sleep "$SETTLE"
names=(minimal draws surface home homegl)
for i in 0 1 2 3 4; do
  kill -0 "${pids[$i]}" 2>/dev/null || { echo "idle_memory: ${names[$i]} did not start" >&2; exit 1; }
  by_mapping "${pids[$i]}" >"$data/${names[$i]}.kb"
done
awk -v rows="$ROWS" '
  FNR == 1 { file++ }
  $1 == "(written)" { written[file] = $2; next }
  { kb[file, $1] = $2; total[file] += $2; names[$1] = 1 }
  END {
    for (k in names) diff[k] = kb[4, k] - kb[1, k]
    printf "%-30s %8s %8s %8s %8s %8s %9s\n", "resident KB by mapping", "minimal", "draws",
           "surface", "home", "home-gl", "home-min"
    # Largest differences first (a plain selection: awk has no portable sort).
    for (r = 0; r < rows; r++) {
      best = ""
      for (k in diff) if (best == "" || (diff[k] < 0 ? -diff[k] : diff[k]) > (diff[best] < 0 ? -diff[best] : diff[best])) best = k
      if (best == "" || diff[best] == 0) break
      printf "%-30s %8d %8d %8d %8d %8d %+9d\n", substr(best, 1, 30), kb[1, best], kb[2, best],
             kb[3, best], kb[4, best], kb[5, best], diff[best]
      shown += diff[best]
      delete diff[best]
    }
    printf "%-30s %44s %+9d\n", "(all other mappings)", "", total[4] - total[1] - shown
    printf "%-30s %8d %8d %8d %8d %8d %+9d\n", "total", total[1], total[2], total[3], total[4],
           total[5], total[4] - total[1]
    printf "minimal %.1f MB; drawing a triangle %.1f MB = %.3fx; on its window surface %.1f MB = %.3fx\n",
           total[1] / 1024, total[2] / 1024, total[2] / total[1], total[3] / 1024, total[3] / total[1]
    printf "home screen %.1f MB = %.3fx the minimal, %.3fx the one on its window surface\n",
           total[4] / 1024, total[4] / total[1], total[4] / total[3]
    printf "home screen through GL %.1f MB = %.3fx the minimal\n", total[5] / 1024, total[5] / total[1]
    printf "written pages of their own (Private_Dirty): minimal %.1f MB, drawing %.1f MB, surface %.1f MB, home %.1f MB = %.3fx the minimal, home through GL %.1f MB\n",
           written[1] / 1024, written[2] / 1024, written[3] / 1024, written[4] / 1024,
           written[4] / written[1], written[5] / 1024
  }' "$data/minimal.kb" "$data/draws.kb" "$data/surface.kb" "$data/home.kb" "$data/homegl.kb"
