#!/usr/bin/env bash
# The browser build's figures beside the window's: download size, cold start
# in headless Chromium, and frame times of a Classic level of 100 dots with
# 30 pops in flight (tests/web/bench.mjs). Builds what it measures first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/web.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_classic_frames -j"${ZIMBLE_WEB_JOBS:-8}" >/dev/null
cd tests/web && node bench.mjs "$PWD/../../build/release/bench/bench_classic_frames"
