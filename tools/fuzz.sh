#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang's libFuzzer with the
# address and undefined-behaviour sanitizers) and runs each one, all at
# once, for FUZZ_SECONDS seconds (60 by default) from its checked-in corpus
# in fuzz/corpus/. A crash, a leak, a slow input or too much memory fails the
# run; the input that did it is left in build/fuzz/findings/, ready to be
# added to the corpus once mended. Inputs found on the way stay in
# build/fuzz/corpus/, outside the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
bash tools/build.sh fuzz
mkdir -p build/fuzz/findings
pids=()
names=()
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  mkdir -p "build/fuzz/corpus/$name" "fuzz/corpus/$name"
  build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" \
    "build/fuzz/corpus/$name" "fuzz/corpus/$name" > "build/fuzz/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $name: ${runs} inputs in ${seconds} s, nothing found"
  else
    failed=1
    echo "fuzz: $name FAILED (build/fuzz/$name.log):"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "build/fuzz/$name.log" | head -20
  fi
done
exit $failed
