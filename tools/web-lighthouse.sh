#!/usr/bin/env bash
# Lighthouse 12.2.3's audit of the browser build, mobile preset, against the
# site served on 127.0.0.1 in Debian's Chromium (tests/web/lighthouse/run.mjs
# says how the app's own hosts are answered there). Builds the site first
# unless ZIMBLE_WEB_SKIP_BUILD=1; installs Lighthouse beside the script on
# first use. Arguments go to the script:
#
#   tools/web-lighthouse.sh [--runs N] [--trace FILE] [--gpu-compositing]
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${ZIMBLE_WEB_SKIP_BUILD:-0}" = 1 ] || bash tools/web.sh
if [ ! -d tests/web/lighthouse/node_modules/lighthouse ]; then
  (cd tests/web/lighthouse && npm install --no-audit --no-fund --silent --no-package-lock)
fi
cd tests/web/lighthouse && node run.mjs "$@"
