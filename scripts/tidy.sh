#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over the portable modules
# (every file of ours the native build compiles, tests and benchmarks aside),
# on the native build's compile commands. Exits non-zero on a finding.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/setup.sh >/dev/null || exit 1
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" \
  >/dev/null || exit 1
# Every file of ours that the native build compiles, but for tests and
# benchmarks: that is the portable code, wherever it sits.
files=$(python3 - <<'EOF'
import json, os
root = os.getcwd()
seen = set()
for entry in json.load(open("build/native/compile_commands.json")):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.startswith(("..", "build/", ".cache/", "tests/", "bench/")) or path in seen:
        continue
    seen.add(path)
    print(path)
EOF
) || exit 1
run-clang-tidy-14 -quiet -j "$(nproc)" -p build/native $files
