#!/bin/sh
# Runs a Windows program under Wine for ctest. The caller (scripts/test.sh)
# sets WINEPREFIX and DISPLAY and keeps a wineserver running.
#
# Under a heavily parallel ctest, Wine now and then fails to start a program
# at all: it exits non-zero without the program having printed a byte. Every
# test program prints as soon as it runs, so a silent failure is retried (at
# most twice); any run that printed something counts as it is.
if [ -z "$WINEPREFIX" ]; then
  echo "wine-run.sh: WINEPREFIX is not set (run the tests through scripts/test.sh)" >&2
  exit 2
fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

out=$(mktemp) || exit 2
err=$(mktemp) || exit 2
trap 'rm -f "$out" "$err"' EXIT
# TAPWISE_RUN_LIMIT (seconds), when set, ends a program that runs longer.
limit=
[ -n "${TAPWISE_RUN_LIMIT:-}" ] && limit="timeout -k 10 $TAPWISE_RUN_LIMIT"
attempt=1
while :; do
  $limit wine "$@" >"$out" 2>"$err"
  rc=$?
  if [ $rc -eq 0 ] || [ $rc -eq 124 ] || [ -s "$out" ] || [ -s "$err" ] || [ $attempt -ge 3 ]; then
    break
  fi
  attempt=$((attempt + 1))
  sleep 1
done
cat "$out"
cat "$err" >&2
[ $rc -eq 124 ] && [ -n "$limit" ] && echo "wine-run.sh: $1 ended after ${TAPWISE_RUN_LIMIT} s" >&2
exit $rc
