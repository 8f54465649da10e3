#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang) and runs each for SECONDS,
# starting from its committed seeds in tests/fuzz/corpus/<target>/. Prints one
# line per target with its executions and crashes; exits non-zero when a target
# crashed or could not run. TAPWISE_FUZZ_SEED fixes libFuzzer's random seed.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

targets=(fuzz_text fuzz_exercise_parse fuzz_exercise_import fuzz_json_string fuzz_history_open
         fuzz_category_name fuzz_import_text fuzz_romaji)
# --list: the targets, one a line (scripts/test.sh counts a target that did
# not report as failed).
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh SECONDS" >&2; exit 2 ;; esac
seed=${TAPWISE_FUZZ_SEED:-0}
dir=build/fuzz
logs=$TAPWISE_CACHE/test-logs
mkdir -p "$logs"
scripts/setup.sh >"$logs/setup-fuzz.log" 2>&1 || { cat "$logs/setup-fuzz.log"; exit 1; }

if ! { CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPWISE_FUZZ=ON -DTAPWISE_BENCH=OFF &&
       cmake --build "$dir" --target tapwise_fuzzers -j 4; } >"$logs/build-fuzz.log" 2>&1; then
  echo "[fuzz] build FAILED (log: $logs/build-fuzz.log)"
  grep -E 'error|FAILED' "$logs/build-fuzz.log" | head -20
  exit 1
fi

failed=0
for t in "${targets[@]}"; do
  work=$dir/corpus/$t artifacts=$dir/artifacts/$t log=$logs/fuzz-$t.log
  # libFuzzer leaves without running exit handlers, so the targets' scratch
  # files go to a folder of their own that is emptied here.
  scratch=$dir/scratch/$t
  rm -rf "$scratch"
  mkdir -p "$work" "$artifacts" "$scratch"
  rm -f "$artifacts"/*
  # New inputs go to the work folder; the committed seeds stay as they are.
  # A run that hangs more than 10 s on one input counts as a crash.
  TMPDIR=$PWD/$scratch ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -seed="$seed" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "tests/fuzz/corpus/$t" \
    </dev/null >"$log" 2>&1
  rc=$?
  rm -rf "$scratch"
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -1)
  crashes=$(find "$artifacts" -type f | wc -l)
  if [ $rc -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  if [ "$crashes" -eq 0 ]; then
    echo "[fuzz] $t: ${execs:-0} executions, 0 crashes"
  else
    failed=1
    echo "[fuzz] $t: ${execs:-?} executions, $crashes crashes FAILED (log: $log)"
    find "$artifacts" -type f | sed 's/^/[fuzz]   reproducer: /'
    grep -m3 -E 'ERROR: |property failed|runtime error' "$log" | sed 's/^/[fuzz]   /'
  fi
done
exit $failed
