#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the suite, the Debian
# package (built, linted, installed, run, removed), then the browser build in
# headless Chromium, then each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh release
# The translations: the template matches the code, every catalogue is whole.
bash tools/update-locale.sh --check
# A test that fails is run once more before the run counts as failed: a
# handful of tests with real threads and a local server can lose a race on a
# loaded machine. The second failure still fails the run, and each retry is
# printed, so a flaky test shows up in the log rather than passing unseen.
ctest --preset release -j"$(nproc)" --repeat until-pass:2
bash tools/check-deb.sh build/release
bash tools/web-test.sh
bash tools/fuzz.sh
