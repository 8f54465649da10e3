#!/usr/bin/env bash
# Runs a Windows program under a private Xvfb display and Wine, waits for its
# window and saves the screen as a PNG:
#   scripts/screenshot.sh OUT.png WINDOW_TITLE PROGRAM.exe [program arguments...]
# Set TAPWISE_WINEPREFIX to use a prefix of your own; TAPWISE_SHOT_DELAY
# (seconds, default 1.5) is the wait after the window appears.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
out=${1:?usage: scripts/screenshot.sh OUT.png WINDOW_TITLE PROGRAM.exe [arguments]}
title=${2:?window title missing}
program=${3:?program missing}
shift 3
scripts/wine-prefix.sh >/dev/null || exit 1
source scripts/wine-session.sh
warmup=$(dirname "$program")/../support/wine_warmup.exe
wine_session_start "$warmup" || { echo "cannot start Xvfb and Wine" >&2; exit 1; }
cmake/wine-run.sh "$program" "$@" </dev/null >/dev/null 2>&1 &
program_pid=$!
rc=0
if timeout 30 xdotool search --sync --onlyvisible --name "$title" >/dev/null 2>&1; then
  sleep "${TAPWISE_SHOT_DELAY:-1.5}"
  import -window root "$out" || rc=1
else
  echo "no window named '$title' appeared" >&2
  rc=1
fi
kill "$program_pid" 2>/dev/null
wine_session_stop
wait "$program_pid" 2>/dev/null
[ $rc -eq 0 ] && echo "saved $out"
exit $rc
