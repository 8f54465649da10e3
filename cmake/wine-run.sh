#!/bin/sh
# Runs a Windows program under Wine for ctest. The caller (scripts/test.sh)
# sets WINEPREFIX and DISPLAY and keeps a wineserver running.
if [ -z "$WINEPREFIX" ]; then
  echo "wine-run.sh: WINEPREFIX is not set (run the tests through scripts/test.sh)" >&2
  exit 2
fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
