#!/usr/bin/env bash
# Runs every test: set-up, the native build (plain and with sanitizers) and the
# Windows build under Wine on a private Xvfb display, the package check and a
# fuzz smoke run. Ends with one line "N passed, N failed, N skipped" over
# everything it ran; a build that failed, a test run that gave no result and a
# fuzz target that did not report each count as one failed. Exits non-zero on
# any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

scripts/setup.sh || exit 1

# TAPWISE_JOBS caps the parallel jobs (the default is one per core).
jobs=${TAPWISE_JOBS:-$(nproc)}
logs=$TAPWISE_CACHE/test-logs
mkdir -p "$logs"
passed=0
failed=0
skipped=0
problems=()

note() { printf '[test] %s\n' "$*"; }
# fail_step WHAT: a step that could not give its results counts as failed.
fail_step() {
  failed=$((failed + 1))
  problems+=("$1")
}

configure_and_build() {  # name, extra cmake arguments...
  local name=$1
  shift
  local dir=build/$name
  if ! { cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"; } >"$logs/build-$name.log" 2>&1; then
    note "build $name FAILED"
    grep -E 'error|Error|FAILED' "$logs/build-$name.log" | head -40
    return 1
  fi
}

# run_ctest NAME DIR: runs one build's tests and adds them to the totals.
run_ctest() {
  local name=$1 dir=$2 log=$logs/ctest-$1.log
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 </dev/null >"$log" 2>&1
  local rc=$?
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    note "$name: ctest gave no summary (exit $rc)"
    tail -40 "$log"
    fail_step "$name: no test results"
    return
  fi
  local f t s
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  # Cases that skipped themselves (GTEST_SKIP) are listed as "(Skipped)".
  s=$(grep -c '(Skipped)' "$log")
  passed=$((passed + t - f - s))
  failed=$((failed + f))
  skipped=$((skipped + s))
  note "$name: $line${s:+, $s skipped}"
  if [ "$f" -ne 0 ] || [ $rc -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$log"
    grep -B2 -A30 -E '\[  FAILED  \]|Failure$' "$log" | head -150
    [ "$f" -ne 0 ] || fail_step "$name: ctest exited with $rc"
  fi
}

# The include lines: modules and folders include downward only, with no
# circle between them (scripts/include_check.py). Counts as one test.
if python3 scripts/include_check.py >"$logs/include-check.log" 2>&1; then
  passed=$((passed + 1))
  note "$(tail -1 "$logs/include-check.log")"
else
  failed=$((failed + 1))
  note "include check FAILED"
  cat "$logs/include-check.log"
fi

# Three builds; they share nothing, so they compile side by side.
note "building native, sanitizer and Windows builds"
sqlite_dir=-DSQLITE_AMALGAMATION_DIR=$SQLITE_DIR
configure_and_build native "$sqlite_dir" -DCMAKE_BUILD_TYPE=Release &
p1=$!
configure_and_build asan "$sqlite_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPWISE_SANITIZE=ON -DTAPWISE_BENCH=OFF &
p2=$!
configure_and_build win "$sqlite_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake &
p3=$!
built_native=0 built_asan=0 built_win=0
wait $p1 && built_native=1
wait $p2 && built_asan=1
wait $p3 && built_win=1

if [ $built_native = 1 ]; then run_ctest native build/native; else fail_step "native build"; fi
if [ $built_asan = 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest sanitizers build/asan
else
  fail_step "sanitizer build"
fi

if [ $built_win = 1 ]; then
  source scripts/wine-session.sh
  if wine_session_start; then
    run_ctest windows build/win
  else
    note "could not start Xvfb and Wine"
    fail_step "Xvfb and Wine for the Windows tests"
  fi
  wine_session_stop
else
  fail_step "Windows build"
fi

# The package as the README makes it, from a shell with no locale set: the
# zip must hold Tapwise.exe, the notices of its word lists and every committed
# exercise file, byte for byte, and nothing else. Counts as one test.
if [ $built_win = 1 ]; then
  note "package, built with no LANG or LC_* set"
  rm -f build/win/Tapwise-*.zip build/win/Tapwise-*.zip.part
  if env -i PATH="$PATH" HOME="$HOME" cmake --build build/win --target package >"$logs/package.log" 2>&1 &&
    git ls-files -z problems | python3 -c '
import glob, sys, zipfile
zips = glob.glob("build/win/Tapwise-*-win64.zip")
assert len(zips) == 1, zips
want = {"Tapwise.exe": "build/win/app/Tapwise.exe", "NOTICE.txt": "resources/NOTICE.txt"}
want.update({p: p for p in sys.stdin.buffer.read().decode("utf-8").split("\0") if p})
with zipfile.ZipFile(zips[0]) as z:
    files = [i for i in z.infolist() if not i.is_dir()]
    for i in files:
        print(i.file_size, i.filename)
    names = {i.filename for i in files}
    assert names == set(want), (sorted(names ^ set(want)))
    for name, path in want.items():
        assert z.read(name) == open(path, "rb").read(), name
print(len(files), "entries, each the same as its file")
' >>"$logs/package.log" 2>&1; then
    passed=$((passed + 1))
    note "package: $(tail -1 "$logs/package.log")"
  else
    failed=$((failed + 1))
    note "package FAILED (log: $logs/package.log)"
    tail -20 "$logs/package.log"
  fi
fi

# The installer as the README makes it, installed, started, upgraded and
# removed under Wine in a fresh prefix (scripts/installer-test.sh), from a
# shell with no locale set. Counts as one test.
if [ $built_win = 1 ]; then
  note "installer, built and tried in a fresh Wine prefix"
  if env -i PATH="$PATH" HOME="$HOME" scripts/installer-test.sh build/win >"$logs/installer.log" 2>&1; then
    passed=$((passed + 1))
    note "$(tail -1 "$logs/installer.log")"
  else
    failed=$((failed + 1))
    note "installer FAILED (log: $logs/installer.log)"
    tail -20 "$logs/installer.log"
  fi
fi

# Fuzz smoke run: every libFuzzer target for 5 s from its committed seeds
# with a fixed seed (scripts/fuzz.sh); each target counts as one test.
note "fuzz smoke run"
TAPWISE_FUZZ_SEED=1 scripts/fuzz.sh 5 </dev/null >"$logs/fuzz.log" 2>&1
fuzz_rc=$?
cat "$logs/fuzz.log"
# A target that crashed reports itself FAILED; one that never reported (the
# fuzz build failed, or the script stopped) counts as failed too.
fuzz_targets=$(scripts/fuzz.sh --list | wc -l)
fuzz_ok=$(grep -c '^\[fuzz\] .*, 0 crashes$' "$logs/fuzz.log")
fuzz_bad=$((fuzz_targets - fuzz_ok))
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_bad))
[ $fuzz_bad = 0 ] || problems+=("fuzz: $fuzz_bad of $fuzz_targets targets crashed or did not run")
[ $fuzz_rc = 0 ] || [ $fuzz_bad -gt 0 ] || fail_step "fuzz: exited with $fuzz_rc"

for p in "${problems[@]}"; do note "FAILED: $p (logs in $logs)"; done
echo "$passed passed, $failed failed, $skipped skipped"
[ $failed = 0 ]
