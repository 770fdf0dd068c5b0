#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the suite (the programs
# that start threads also under ThreadSanitizer), the Debian package (built,
# linted, installed, run, removed), then the browser build in headless
# Chromium, then each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh release
# The translations: the template matches the code, every catalogue is whole.
bash tools/update-locale.sh --check
# Each test program once, shuffled, in one process; nothing is retried.
bash tools/ci-tests.sh release
# The programs that start threads, once more under ThreadSanitizer: the
# preset builds only them.
bash tools/build.sh tsan
bash tools/ci-tests.sh tsan $(jq -r '.buildPresets[] | select(.name == "tsan") | .targets[]' CMakePresets.json)
bash tools/check-deb.sh build/release
bash tools/web-test.sh
bash tools/fuzz.sh
