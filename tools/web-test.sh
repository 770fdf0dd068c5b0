#!/usr/bin/env bash
# Builds the browser version (tools/web.sh) and runs its end-to-end test in
# Debian's headless Chromium (tests/web/e2e.test.mjs, node's test runner), and
# the check that its builds with and without SIMD draw the same bytes
# (tests/web/raster-bytes.test.mjs).
# Each wait in the test is bounded; the whole run is cut off after
# ZIMBLE_WEB_TEST_TIMEOUT seconds (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
bash tools/web.sh
built=$SECONDS
(cd tests/web && timeout "${ZIMBLE_WEB_TEST_TIMEOUT:-300}" node --test e2e.test.mjs raster-bytes.test.mjs)
echo "web-test: built in $((built - started)) s, tested in $((SECONDS - built)) s"
