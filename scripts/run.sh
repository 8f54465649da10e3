#!/usr/bin/env bash
# Builds Tapwise.exe and starts it under Wine with the built-in exercises
# (the build copies problems/ beside the executable). Arguments go to the
# program, e.g. scripts/run.sh --lang=en
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

scripts/setup.sh
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" >/dev/null
cmake --build build/win --target Tapwise -j "$(nproc)"
exe=build/win/app/Tapwise.exe
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: run this on a desktop, or see the window under Xvfb with" >&2
  echo "  scripts/screenshot.sh tapwise.png Tapwise $exe $*" >&2
  exit 1
fi
exec wine "$exe" "$@"
