#!/usr/bin/env bash
# Builds Tapwise.exe and starts it under Wine with the built-in exercises.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

scripts/setup.sh
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" >/dev/null
cmake --build build/win -j "$(nproc)"
exe=build/win/app/Tapwise.exe
if [ ! -f "$exe" ]; then
  echo "Tapwise.exe is not built yet: the application itself is still under construction." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: run this on a desktop, or use scripts/screenshot.sh to see the window under Xvfb." >&2
  exit 1
fi
exec cmake/wine-run.sh "$exe" "$@"
