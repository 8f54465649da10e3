#!/usr/bin/env bash
# Runs the tests of one Windows build folder under Wine on a private Xvfb
# display: scripts/wine-ctest.sh BUILD_DIR [ctest arguments...]
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
dir=${1:?usage: scripts/wine-ctest.sh BUILD_DIR [ctest arguments]}
shift
scripts/wine-prefix.sh >/dev/null || exit 1
source scripts/wine-session.sh
wine_session_start "$dir/tests/support/wine_warmup.exe" || { echo "cannot start Xvfb and Wine" >&2; exit 1; }
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure "$@" </dev/null
rc=$?
wine_session_stop
exit $rc
