#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the suite, then the
# browser build in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh release
ctest --preset release -j"$(nproc)"
bash tools/web-test.sh
