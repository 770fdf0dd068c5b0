#!/usr/bin/env bash
# Runs a command in a virtual X server of its own: Xvfb picks a free display
# itself (-displayfd), so runs side by side never share or race for one, and
# it keeps running between the command's clients (-noreset).
# Usage: with-xvfb.sh COMMAND [ARGS...]; XVFB_SCREEN=WxHxD sets the screen
# (1920x1080x24 by default).
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${XVFB_SCREEN:-1920x1080x24}" 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
display=""
read -r -t 20 display <"$fifo" || true
[ -n "$display" ] || { echo "with-xvfb: the virtual X server did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
