#!/usr/bin/env bash
# Builds and runs every benchmark of the project, the native ones (bench/core,
# bench/history, bench/analysis) and the Windows ones under Wine + Xvfb
# (bench/widgets, bench/app, bench/e2e), and prints one table of results
# against the baselines measured in the same run.
#   scripts/bench.sh [OUTPUT_FOLDER]
# Environment: TAPWISE_BENCH_NATIVE_DIR, TAPWISE_BENCH_WIN_DIR (build folders,
# default build/bench-native and build/bench-win), TAPWISE_BENCH_KEYS
# (keystrokes per run, default 5000), TAPWISE_BENCH_ROUNDS (start-up rounds,
# default 20), TAPWISE_BENCH_E2E_KEYS (keys per program of the end-to-end
# keystroke benchmark, default 300), TAPWISE_WINEPREFIX.
# The end-to-end benchmark compares with TIPP10, a native typing tutor from
# Debian: when it is missing and this runs as root, it is installed here (for
# the benchmark only; nothing else of the project uses it).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

native=${TAPWISE_BENCH_NATIVE_DIR:-build/bench-native}
win=${TAPWISE_BENCH_WIN_DIR:-build/bench-win}
keys=${TAPWISE_BENCH_KEYS:-5000}
rounds=${TAPWISE_BENCH_ROUNDS:-20}
e2e_keys=${TAPWISE_BENCH_E2E_KEYS:-300}
out=${1:-$(mktemp -d /tmp/tapwise-bench.XXXXXX)}
mkdir -p "$out"
log() { printf '[bench] %s\n' "$*" >&2; }
# A benchmark left waiting (a dialog nobody answers) must not stop the run:
# each Windows program gets at most this many seconds, then its rows are
# missing from the table ("no result") and the next one runs.
export TAPWISE_RUN_LIMIT=${TAPWISE_RUN_LIMIT:-2700}
scripts/setup.sh >"$out/setup.txt" 2>&1 || { cat "$out/setup.txt" >&2; exit 1; }
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
# The host's share of this machine's CPU time during the run (steal): a load
# average inside the machine does not show it, and Wine's timings follow it.
cpu_start=$(head -1 /proc/stat)

log "building ($native, $win)"
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" >"$out/cmake-native.txt" 2>&1 || { cat "$out/cmake-native.txt" >&2; exit 1; }
native_targets=(bench_history_export bench_history_backup analysis_bench growth_bench)
grep -q 'core benchmarks are not built' "$out/cmake-native.txt" || native_targets+=(core_bench)
cmake --build "$native" --target "${native_targets[@]}" -j4 >"$out/build-native.txt" 2>&1 ||
  { tail -30 "$out/build-native.txt" >&2; exit 1; }
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DSQLITE_AMALGAMATION_DIR="$SQLITE_DIR" >"$out/cmake-win.txt" 2>&1 || { cat "$out/cmake-win.txt" >&2; exit 1; }
cmake --build "$win" --target Tapwise startup_baseline app_bench widgets_bench startup_parts_bench wine_warmup growth_bench bench_history_backup -j4 \
  >"$out/build-win.txt" 2>&1 || { tail -30 "$out/build-win.txt" >&2; exit 1; }

# ---- Native benchmarks.
if [ -x "$native/bench/core/core_bench" ]; then
  log "bench/core"
  "$native/bench/core/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/core.json" 2>"$out/core-stderr.txt"
fi
log "bench/history (about 70 s: ten alternating runs of each export and of the sqlite3 tool)"
"$native/bench/history/bench_history_export" >"$out/history.txt" 2>&1
log "bench/analysis (about a minute)"
"$native/bench/analysis/analysis_bench" "$out/analysis-data" 7 >"$out/analysis.txt" 2>&1
rm -rf "$out/analysis-data"
# Histories of 0.1, 1, 10 and 50 million events (1.7 GB for the largest),
# made once and kept under the cache folder; the Wine run reads the same files.
growth=$TAPWISE_CACHE/growth
log "bench/analysis growth (the first run generates about 2 GB, a minute or two)"
"$native/bench/analysis/growth_bench" "$growth" --generate >"$out/growth-native.txt" 2>&1
log "bench/history: the daily backup of the 50 M history, in one step and in steps"
"$native/bench/history/bench_history_backup" "$growth/growth-50M.sqlite3" >"$out/backup-native.txt" 2>&1

# TIPP10 for the end-to-end comparison (its SQLite driver is only recommended
# by the package, and TIPP10 cannot start without it).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if ! installed tipp10 || ! installed libqt6sql6-sqlite; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    log "installing tipp10 for the end-to-end keystroke comparison"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends tipp10 libqt6sql6-sqlite \
      >"$out/tipp10-install.txt" 2>&1 || log "tipp10 could not be installed: its rows are left out"
  else
    log "tipp10 is missing: the end-to-end rows compare with notepad only"
  fi
fi

# ---- Windows benchmarks, one Wine session.
scripts/wine-prefix.sh >/dev/null || exit 1
source scripts/wine-session.sh
wine_session_start "$win/tests/support/wine_warmup.exe" || { log "cannot start Xvfb and Wine"; exit 1; }
trap wine_session_stop EXIT
log "bench/analysis growth under Wine"
cmake/wine-run.sh "$win/bench/analysis/growth_bench.exe" "$(winepath -w "$growth")" \
  >"$out/growth-wine.txt" 2>&1
log "bench/history: the daily backup under Wine"
cmake/wine-run.sh "$win/bench/history/bench_history_backup.exe" "$(winepath -w "$growth/growth-50M.sqlite3")" \
  >"$out/backup-wine.txt" 2>&1
log "bench/widgets"
cmake/wine-run.sh "$win/bench/widgets/widgets_bench.exe" --rounds=20 >"$out/widgets.txt" 2>&1
cmake/wine-run.sh "$win/bench/widgets/startup_parts_bench.exe" >"$out/widget-startup-parts.txt" 2>&1

# The large history (5,000 sessions, 2,000,000 events over two years up to
# the day it is made), kept in the build folder and made again after a day,
# or when an older generator made it without the mark of a summarised history.
large=$win/bench/app/large-history.sqlite3
if [ ! -f "$large" ] || [ -n "$(find "$large" -mtime +0)" ] ||
  [ "$(sqlite3 "$large" "SELECT count(*) FROM meta WHERE key = 'summaries_complete';" 2>/dev/null)" != 1 ]; then
  log "generating the large history"
  rm -f "$large"
  cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--generate=$(winepath -w "$PWD/$large")" \
    >"$out/generate.txt" 2>&1 || { cat "$out/generate.txt" >&2; exit 1; }
fi
large_win=$(winepath -w "$PWD/$large")
log "bench/app: in-process driver, empty history ($keys keystrokes a run)"
cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--large=$large_win" --variant=empty \
  --keys="$keys" >"$out/app-empty.txt" 2>&1
log "bench/app: in-process driver, large history"
cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--large=$large_win" --variant=large \
  --keys="$keys" >"$out/app-large.txt" 2>&1
log "bench/app: in-process driver, empty history, main window maximised at 144 DPI"
cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--large=$large_win" --variant=maximised \
  --keys="$keys" >"$out/app-maximised.txt" 2>&1
log "bench/app: the count of sessions waiting for summaries on the large history"
cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--pending-count=$large_win" >"$out/pending.txt" 2>&1
log "bench/app: the idle summary steps, on the large history unsummarised and on a damaged one"
cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--summary-steps=$large_win" >"$out/steps.txt" 2>&1
# The pictures through their windows on the growth histories: the largest
# against the smallest of the same run.
for size in 0.1M 50M; do
  log "bench/app: the pictures on the $size-event growth history"
  cmake/wine-run.sh "$win/bench/app/app_bench.exe" "--pictures=$(winepath -w "$growth/growth-$size.sqlite3")" \
    >"$out/pictures-$size.txt" 2>&1
done
log "bench/app: start-up, $rounds rounds"
python3 bench/app/startup_bench.py --tapwise "$win/app/Tapwise.exe" \
  --baseline "$win/bench/app/startup_baseline.exe" --large "$large" --rounds "$rounds" \
  >"$out/startup.txt" 2>&1
log "bench/e2e: X key to first damage, Tapwise, notepad and TIPP10 ($e2e_keys keys each)"
python3 bench/e2e/keystroke_e2e.py --tapwise "$win/app/Tapwise.exe" --keys "$e2e_keys" --rounds 3 \
  >"$out/e2e.txt" 2>&1

# A history of 200,000 short sessions for the History window's list, made
# once beside the growth histories.
"$native/bench/analysis/growth_bench" "$growth" --generate-sessions >"$out/sessions-generate.txt" 2>&1
log "bench/e2e: the tool windows, key to last damage (empty, 50M events, 200,000 sessions)"
python3 bench/e2e/window_e2e.py --tapwise "$win/app/Tapwise.exe" \
  --history "50M=$(ls "$growth"/growth-50M-v*.sqlite3 | tail -1)" \
  --history "200k=$(ls "$growth"/sessions-200000-v*.sqlite3 | tail -1)" --rounds 5 \
  >"$out/window-e2e.txt" 2>&1

{
  echo "Tapwise benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores," \
    "$(free -g | awk '/Mem:/ {print $2}') GiB, load average $load_start at the start," \
    "$(cut -d' ' -f1-3 /proc/loadavg) at the end;" \
    "$(printf '%s\n%s\n' "$cpu_start" "$(head -1 /proc/stat)" | awk '
      { busy[NR] = $2 + $3 + $4 + $7 + $8; steal[NR] = $9; all[NR] = 0; for (i = 2; i <= 11; i++) all[NR] += $i }
      END { b = busy[2] - busy[1]; st = steal[2] - steal[1]
            printf "CPU time taken by the host (steal): %.1f %% of all, %.0f %% of what the run used", 100 * st / (all[2] - all[1]), (b + st) ? 100 * st / (b + st) : 0 }')"
  echo "$(. /etc/os-release && echo "$PRETTY_NAME"), $(wine --version 2>/dev/null), Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null)"
  echo
  python3 bench/app/bench_table.py "$out"
  echo
  echo "raw outputs: $out"
} | tee "$out/table.md"
