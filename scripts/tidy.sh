#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over the portable modules
# (core, history, analysis, the keyboard model and the portable parts of
# app), on the native build's compile commands. Exits non-zero on a finding.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/setup.sh >/dev/null || exit 1
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" \
  >/dev/null || exit 1
files=$(ls core/*.cpp history/*.cpp analysis/*.cpp widgets/keyboard_layout.cpp widgets/keyboard_hint.cpp \
  widgets/kana_layout.cpp app/messages*.cpp app/display_language.cpp app/exercise_catalog.cpp \
  app/practice_flow*.cpp app/practice_finish.cpp app/results_summary.cpp app/course.cpp \
  app/jis_scan_codes.cpp app/pending_runs.cpp 2>/dev/null)
run-clang-tidy-14 -quiet -j "$(nproc)" -p build/native $files
