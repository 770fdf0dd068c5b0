#!/usr/bin/env bash
# Sets everything up, builds and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh release
exec build/release/zimble "$@"
