#!/usr/bin/env bash
# Plays the home screen and the Classic, Collector, Counting and Confetti
# games headless with each numeric setting they read at extreme and edge
# values (not a number, infinities, the largest float, the settings sliders'
# ends), on phone and tablet, and fails if a run exits badly or the
# sanitizers report anything. Meant for the asan build:
# bash tools/games-extremes.sh [build/asan/zimble]
set -uo pipefail
cd "$(dirname "$0")/.."
zimble=${1:-build/asan/zimble}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

play() {  # device width height
    local w=$2 h=$3 cx=$(($2 / 2)) cy=$(($3 / 2))
    local confetti="drag $cx 700 $cx 300 0.4
wait 1.5
tap $cx 750"
    [ "$1" = tablet ] && confetti="tap $cx 890"
    # The two-tap home button; play on the home screen opens the picker.
    local home="tap 50 52
wait 0.3
tap 50 52
wait 1"
    local picker="tap $cx $cy
wait 0.6"
    cat <<SCRIPT
wait 1.5
$picker
tap $cx 200
wait 1.5
drag 60 200 $((w - 60)) $((h - 100)) 0.5
down 1 $cx $cy
wait 3
up 1
screenshot classic
$home
$picker
tap $cx 430
wait 1.5
drag 60 200 $((w - 60)) $((h - 100)) 0.5
tap $cx $cy
drag $cx $((h - 60)) $cx -40 0.5
wait 2
screenshot collector
$home
$picker
tap $cx 660
wait 1
tap $cx $cy
tap 100 300
tap $((w - 100)) $((h - 200))
wait 2
screenshot counting
$home
$picker
$confetti
wait 0.8
tap $cx $cy
drag 60 200 $((w - 60)) $((h - 200)) 0.5 2
shake
wait 0.5
screenshot confetti
$home
SCRIPT
}

failures=0
runs=0
run() {  # key value device width height
    local dir="$work/$1-$2-$3"
    mkdir -p "$dir"
    # The relaunch makes the home background read the value too.
    { printf 'set %s float %s\nrelaunch\n' "$1" "$2"; play "$3" "$4" "$5"; } >"$dir/script"
    "$zimble" --headless --device "$3" --data-dir "$dir/data" --shots "$dir" \
        --script "$dir/script" >"$dir/out" 2>"$dir/err"
    local rc=$?
    runs=$((runs + 1))
    if [ $rc -ne 0 ] || grep -qE 'runtime error|Sanitizer' "$dir/err"; then
        failures=$((failures + 1))
        echo "FAIL $1=$2 on $3 (exit $rc):"
        grep -m5 -E 'runtime error|Sanitizer|ERROR' "$dir/err" | sed 's/^/  /'
    fi
}

extremes="nan inf -inf 3.4e38 -3.4e38"
declare -A edges=(
    [dotSize]="40 400" [DOT_BORDER_SIZE]="0 28" [dotSpeed]="0 100" [maxLevel]="0 1 100"
    [COUNT_FROM]="0 1" [COUNT_BY]="0 1" [COUNT_TO]="1 101"
)
for key in dotSize DOT_BORDER_SIZE dotSpeed maxLevel COUNT_FROM COUNT_BY COUNT_TO; do
    for value in $extremes ${edges[$key]}; do
        run "$key" "$value" phone 390 844
        run "$key" "$value" tablet 820 1180
    done
done
echo "games-extremes: $runs runs, $failures failed"
[ $failures -eq 0 ]
