#!/usr/bin/env bash
# Runs every test of a built preset once: each GoogleTest program in one
# process with its tests shuffled, the programs side by side, and the other
# registered tests (scripts, the X server runs) through ctest. Nothing is
# retried: a test that fails only in some orders leaks state or races, and
# the seed printed replays the order.
#
# usage: tools/ci-tests.sh [PRESET [PROGRAM...]]
#   PRESET   the build to test (build/PRESET), release by default
#   PROGRAM  only these test programs (test_toolkit_media ...), no scripts
#   ZIMBLE_TEST_SEED  the shuffle seed (1-99999), random by default
#   ZIMBLE_TEST_JOBS  programs run at once, at most 8 by default
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift $(($# > 0 ? 1 : 0))
only=("$@")
build=$PWD/build/$preset
seed=${ZIMBLE_TEST_SEED:-$((RANDOM % 99999 + 1))}
jobs=${ZIMBLE_TEST_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! ctest --test-dir "$build" --show-only=json-v1 >"$out/tests.json"; then
  echo "ci-tests: no tests registered in $build"
  echo "0 passed, 1 failed"
  exit 1
fi
# A discovered GoogleTest case names its program, a test_* program of the
# build, and the emulator the program may run through (a private message
# bus); the program is run that way once for all its cases. Every other
# registered test (scripts, the runs in an X server) is run by ctest as it
# is. A program not built has a placeholder test with no command.
program_at='(.command // []) as $c | if ($c | index(["--gtest_also_run_disabled_tests"])) then
  ($c | map(startswith($build + "/tests/test_")) | index(true)) else null end'
jq -r --arg build "$build" ".tests[] | ($program_at) as \$i | select(\$i != null) |
  .command[\$i] + \"\\t\" + (.command[:\$i] | join(\" \"))" "$out/tests.json" |
  sort -u >"$out/commands"
cut -f1 "$out/commands" >"$out/programs"
jq -r --arg build "$build" ".tests[] | select(($program_at) == null) | .name" "$out/tests.json" \
  >"$out/others"
if [ ${#only[@]} -gt 0 ]; then
  printf '%s\n' "${only[@]}" | sed "s|^|$build/tests/|" | grep -xFf "$out/programs" >"$out/chosen"
  mv "$out/chosen" "$out/programs"
  : >"$out/others"
fi

if [ ! -s "$out/programs" ]; then
  echo "ci-tests: no test programs built in $build${only[*]:+ among ${only[*]}}"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "ci-tests: $(wc -l <"$out/programs") programs shuffled with seed $seed" \
  "(replay one with: PROGRAM --gtest_shuffle --gtest_random_seed=$seed," \
  "or all with ZIMBLE_TEST_SEED=$seed)"

# One program or one other test; writes its log and "passed failed" counts.
run_one() {
  local kind=$1 what=$2 name log start status
  name=$(basename "$what")
  log=$out/$name.log
  start=$SECONDS
  if [ "$kind" = program ]; then
    local emulator
    emulator=$(grep -F "$what"$'\t' "$out/commands" | cut -f2)
    # shellcheck disable=SC2086 # the emulator's words
    (cd "$build/tests" && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
      timeout 1200 $emulator "$what" --gtest_shuffle --gtest_random_seed="$seed" \
      --gtest_output=json:"$out/$name.json") >"$log" 2>&1
    status=$?
    local passed=0 failed=0
    if [ -s "$out/$name.json" ]; then
      passed=$(jq '[.testsuites[].testsuite[] | select(.status == "RUN" and .result == "COMPLETED")
        | select((.failures // []) | length == 0)] | length' "$out/$name.json")
      failed=$(jq '[.testsuites[].testsuite[] | select((.failures // []) | length > 0)] | length' \
        "$out/$name.json")
    fi
    # A crash, a hang or an exit that no failed test explains fails the program.
    if [ $status -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
    echo "$passed $failed" >"$out/$name.counts"
  else
    ctest --test-dir "$build" -R "^${what//./\\.}\$" --output-on-failure >"$log" 2>&1
    status=$?
    if [ $status -eq 0 ]; then echo "1 0"; else echo "0 1"; fi >"$out/$name.counts"
  fi
  if [ $status -eq 0 ]; then
    echo "ci-tests: ok $name ($((SECONDS - start)) s)"
  else
    echo "ci-tests: FAILED $name (exit $status, $((SECONDS - start)) s):"
    grep -E '^\[  FAILED  \]|Failure|error:|Sanitizer|^[^ ]*\.cpp:[0-9]+' "$log" | head -40
    echo "--- last lines of $name:"
    tail -30 "$log"
  fi
}
export -f run_one
export out build seed

{
  sed 's/^/program /' "$out/programs"
  sed 's/^/other /' "$out/others"
} | xargs -P "$jobs" -L 1 bash -c 'report=$(run_one "$0" "$1"); printf "%s\n" "$report"'

passed=0 failed=0
while read -r p f; do
  passed=$((passed + p))
  failed=$((failed + f))
done < <(cat "$out"/*.counts 2>/dev/null)
expected=$(($(wc -l <"$out/programs") + $(wc -l <"$out/others")))
if [ "$(ls "$out"/*.counts 2>/dev/null | wc -l)" -ne "$expected" ]; then
  echo "ci-tests: some programs did not report"
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
