#!/usr/bin/env bash
# Resident memory of the idle home screen against the minimal SDL program
# (bench_minimal_window), both started in the same run, under the same Xvfb
# and renderer, and read once both have settled. Prints each one's resident
# set by mapping (from /proc/PID/smaps: the heap, other anonymous memory,
# stacks and each file mapped, summed over its mappings), the difference, and
# the ratio of the totals.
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
    END { for (k in kb) print k, kb[k] }' "/proc/$1/smaps"
}
data=$(mktemp -d)
"$BUILD/bench/bench_minimal_window" >/dev/null 2>&1 &
minimal=$!
"$BUILD/zimble" --data-dir "$data/home" >/dev/null 2>&1 &
home=$!
trap 'kill "$minimal" "$home" 2>/dev/null; wait 2>/dev/null; rm -rf "$data"' EXIT
sleep "$SETTLE"
for pid in "$minimal" "$home"; do
  kill -0 "$pid" 2>/dev/null || { echo "idle_memory: a program did not start" >&2; exit 1; }
done
by_mapping "$minimal" >"$data/minimal"
by_mapping "$home" >"$data/home.kb"
awk -v rows="$ROWS" '
  FNR == 1 { file++ }
  file == 1 { m[$1] = $2; names[$1] = 1; mt += $2 }
  file == 2 { h[$1] = $2; names[$1] = 1; ht += $2 }
  END {
    for (k in names) diff[k] = h[k] - m[k]
    printf "%-36s %9s %9s %9s\n", "resident KB by mapping", "minimal", "home", "home-min"
    # Largest differences first (a plain selection: awk has no portable sort).
    for (r = 0; r < rows; r++) {
      best = ""
      for (k in diff) if (best == "" || diff[k] > diff[best]) best = k
      if (best == "" || diff[best] <= 0) break
      printf "%-36s %9d %9d %+9d\n", best, m[best], h[best], diff[best]
      rest -= diff[best]
      delete diff[best]
    }
    rest += ht - mt
    printf "%-36s %9s %9s %+9d\n", "(all other mappings)", "", "", rest
    printf "%-36s %9d %9d %+9d\n", "total", mt, ht, ht - mt
    printf "home screen %.1f MB, minimal %.1f MB: %.3fx\n", ht / 1024, mt / 1024, ht / mt
  }' "$data/minimal" "$data/home.kb"
