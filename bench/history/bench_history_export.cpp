// Export benchmark: a history of 2,000,000 keystroke events exported as CSV
// and JSON, against the sqlite3 command-line tool writing the same rows in the
// same run, ten alternating runs each, medians compared. Each export runs in a
// fresh process so that its peak memory (ru_maxrss) shows whether it streams;
// the export also tells how long its longest chunk held the read lock.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/practice_session.h"
#include "history/history_export.h"
#include "history/history_record.h"
#include "history/history_store.h"

namespace {

constexpr int kSessions = 2000;
constexpr int kExercisesPerSession = 20;
constexpr int kCharsPerExercise = 50;  // 2000 * 20 * 50 = 2,000,000 events
// Summary-only copies of those sessions, so that the CSV (one row per
// session) has enough rows to measure: 2000 * (1 + 99) sessions in all.
constexpr int kCopies = 99;

constexpr const char* kHeader =
    "id,Started,Started (UTC),Set ID,Set version,Category,Mode,Error handling,Input method,Time "
    "limit (ms),Elapsed (ms),Correct characters,Attempts,Correct attempts,Errors,Corrections,"
    "Completed,Speed (chars/min),Accuracy (%),Platform,App version\r\n";

// The same 21 columns the export reads, for the command-line tool.
constexpr const char* kSessionQuery =
    "SELECT id, strftime('%Y-%m-%d %H:%M:%S', started_at, 'localtime'), started_at, set_id, "
    "set_version, genre, practice, judge, input_method, time_limit_ms, elapsed_ms, "
    "correct_chars, attempts, correct_attempts, misses, corrections, completed, "
    "CASE WHEN elapsed_ms > 0 THEN printf('%.1f', correct_chars * 60000.0 / elapsed_ms) "
    "ELSE '' END, CASE WHEN attempts > 0 THEN printf('%.1f', correct_attempts * 100.0 / "
    "attempts) ELSE '' END, platform, app_version FROM sessions ORDER BY id;";

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
};

// Runs argv in a child process; wall time and the child's peak memory.
Run run_process(const std::vector<std::string>& args, const char* stdin_path = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (stdin_path && !std::freopen(stdin_path, "r", stdin)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Time between two progress calls of an export: how long one chunk held
// the read lock (the longest gap is what a recording elsewhere waits at most).
struct Gaps {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  double longest_ms = 0;
};

bool note_gap(void* context, std::int64_t, std::int64_t) noexcept {
  auto* gaps = static_cast<Gaps*>(context);
  const auto now = std::chrono::steady_clock::now();
  gaps->longest_ms = std::max(gaps->longest_ms,
                              std::chrono::duration<double, std::milli>(now - gaps->last).count());
  gaps->last = now;
  return true;
}

// Child mode: one export, exit code = Status; the longest chunk goes to
// "<out>.gap".
int export_child(const char* kind, const char* db_path, const char* out_path) {
  HistoryStore* store = nullptr;
  if (history_open(&store, db_path) != StatusOk) return 100;
  Gaps gaps;
  const Status status = std::strcmp(kind, "csv") == 0
                            ? history_export_csv(store, out_path, kHeader, note_gap, &gaps)
                            : history_export_json(store, out_path, note_gap, &gaps);
  history_close(store);
  if (FILE* f = std::fopen((std::string(out_path) + ".gap").c_str(), "w")) {
    std::fprintf(f, "%.1f\n", gaps.longest_ms);
    std::fclose(f);
  }
  return status;
}

double read_gap(const std::string& out_path) {
  double ms = 0;
  if (FILE* f = std::fopen((out_path + ".gap").c_str(), "r")) {
    if (std::fscanf(f, "%lf", &ms) != 1) ms = 0;
    std::fclose(f);
  }
  return ms;
}

bool build_history(const std::string& db_path) {
  HistoryStore* store = nullptr;
  if (history_open(&store, db_path.c_str()) != StatusOk) return false;
  const char* words[] = {"the quick brown fox ", "jumps over the lazy dog ", "日本語の練習 ",
                         "typing, \"quoted\" ", "かな漢字変換 "};
  std::vector<std::vector<std::uint32_t>> exercises;
  for (int e = 0; e < kExercisesPerSession; ++e) {
    std::string text;
    for (int w = e; text.size() < 200; ++w) text += words[w % 5];
    std::vector<std::uint32_t> cps = text_code_points(text);
    cps.resize(kCharsPerExercise);
    exercises.push_back(cps);
  }
  bool ok = true;
  for (int s = 0; s < kSessions && ok; ++s) {
    PracticeSessionPtr session(practice_session_create(s % 2 ? JudgeFree : JudgeStrict));
    std::uint64_t now = 0;
    for (const auto& cps : exercises) {
      ok = ok && practice_session_add_exercise(session.get(), cps.data(),
                                               static_cast<std::uint32_t>(cps.size())) == StatusOk;
      for (std::uint32_t cp : cps) {
        ok = ok && practice_session_feed_char(session.get(), cp, now) == StatusOk;
        now += 150 + (cp % 7) * 10;
      }
    }
    practice_session_finish(session.get(), now);
    SessionRecordInfo info;
    info.started_unix = 1748700000 + s * 3600;
    info.set_id = s % 3 ? "words" : "en:basic";
    info.set_version_hash = 0x1234abcd5678ef00ULL + static_cast<unsigned>(s % 4);
    info.genre = s % 3 ? "単語" : "Basic, English";
    info.practice = "free";
    info.input_method = "";
    info.platform = "windows-x86";
    info.app_version = "1.2.0";
    ok = ok && history_save_session(store, &info, session.get(), nullptr) == StatusOk;
  }
  // The copies go in with plain SQL in one transaction: recording 198,000
  // sessions one commit at a time would only measure the disk's flushes.
  for (int c = 0; ok && c < kCopies; ++c) {
    ok = sqlite3_exec(store->db,
                      "INSERT INTO sessions(started_at, set_id, set_version, genre, practice, "
                      "judge, input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, "
                      "correct_attempts, misses, corrections, completed, platform, app_version) "
                      "SELECT started_at, set_id, set_version, genre, practice, judge, "
                      "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, "
                      "correct_attempts, misses, corrections, completed, platform, app_version "
                      "FROM sessions WHERE id <= 2000;",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  history_close(store);
  return ok;
}

std::uintmax_t file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

void report(const char* what, const Run& run, const std::string& out) {
  std::printf("%-28s %8.3f s %8ld KiB peak %10.1f MB written%s\n", what, run.seconds, run.peak_kib,
              static_cast<double>(file_size(out)) / 1e6, run.exit_code == 0 ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--export") == 0)
    return export_child(argv[2], argv[3], argv[4]);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tapwise-bench-history-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "history.sqlite3").string();

  const auto start = std::chrono::steady_clock::now();
  if (!build_history(db)) {
    std::fprintf(stderr, "could not build the history\n");
    return 1;
  }
  const double build_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "history: %d sessions (%d recorded through the engine with %d events), %.1f MB, built in "
      "%.1f s\n",
      kSessions * (1 + kCopies), kSessions, kSessions * kExercisesPerSession * kCharsPerExercise,
      static_cast<double>(file_size(db)) / 1e6, build_s);

  // Warm the page cache so that neither side pays for the first read.
  Run warm = run_process({argv[0], "--export", "csv", db, (dir / "warm.csv").string()});
  (void)warm;

  const bool have_cli = std::system("sqlite3 -version >/dev/null 2>&1") == 0;
  const std::string csv = (dir / "tapwise.csv").string();
  const std::string json = (dir / "tapwise.json").string();
  const std::string cli_csv = (dir / "cli.csv").string();
  const std::string cli_json = (dir / "cli.json").string();

  const std::string csv_script = (dir / "csv.sql").string();
  const std::string json_script = (dir / "json.sql").string();
  if (have_cli) {
    FILE* f = std::fopen(csv_script.c_str(), "w");
    std::fprintf(f, ".mode csv\n.output %s\n%s\n", cli_csv.c_str(), kSessionQuery);
    std::fclose(f);
    f = std::fopen(json_script.c_str(), "w");
    std::fprintf(f,
                 ".mode json\n.output %s\n%s\n"
                 "SELECT session_id, seq, problem_id, text FROM session_problems ORDER BY "
                 "session_id, seq;\n"
                 "SELECT session_id, seq, t_ms, problem_seq, pos, expected, actual, kind, "
                 "correct FROM events ORDER BY session_id, seq;\n",
                 cli_json.c_str(), kSessionQuery);
    std::fclose(f);
  }

  // Ten rounds; in each, the export and the tool run one after the other,
  // the first of them alternating from round to round, so that neither side
  // always meets a warmer cache or a quieter machine.
  const int rounds = 10;
  std::vector<Run> runs[4];
  std::vector<double> gaps[2];
  for (int r = 0; r < rounds; ++r) {
    for (int format = 0; format < 2; ++format) {
      const std::string& out = format == 0 ? csv : json;
      auto ours = [&] {
        runs[format].push_back(
            run_process({argv[0], "--export", format == 0 ? "csv" : "json", db, out}));
        gaps[format].push_back(read_gap(out));
      };
      auto theirs = [&] {
        if (have_cli)
          runs[2 + format].push_back(
              run_process({"sqlite3", db}, (format == 0 ? csv_script : json_script).c_str()));
      };
      if (r % 2 == 0) {
        ours();
        theirs();
      } else {
        theirs();
        ours();
      }
    }
  }
  auto median = [](std::vector<Run> v) {
    std::sort(v.begin(), v.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = v[v.size() / 2];
    if (v.size() % 2 == 0) m.seconds = (v[v.size() / 2 - 1].seconds + m.seconds) / 2;
    for (const Run& x : v) {
      if (x.exit_code != 0) m.exit_code = x.exit_code;
      m.peak_kib = std::max(m.peak_kib, x.peak_kib);
    }
    return m;
  };
  Run med[4];
  for (int i = 0; i < 4; ++i) {
    if (!runs[i].empty()) med[i] = median(runs[i]);
  }
  std::printf("median of %d alternating runs (peak memory: the largest of them):\n", rounds);
  report("tapwise CSV export", med[0], csv);
  report("tapwise JSON export", med[1], json);
  for (int format = 0; format < 2; ++format) {
    std::printf("%s export, longest chunk (read lock held): %.1f ms at most over the runs\n",
                format == 0 ? "CSV" : "JSON",
                *std::max_element(gaps[format].begin(), gaps[format].end()));
  }
  if (have_cli) {
    report("sqlite3 CLI .mode csv", med[2], cli_csv);
    report("sqlite3 CLI .mode json", med[3], cli_json);
    std::printf("time ratio tapwise / CLI: CSV %.2f, JSON %.2f (goal: at most 1.00)\n",
                med[0].seconds / med[2].seconds, med[1].seconds / med[3].seconds);
  } else {
    std::printf("sqlite3 command-line tool not found: baseline skipped\n");
  }
  const Run* best = med;
  if (!std::getenv("TAPWISE_BENCH_KEEP")) std::filesystem::remove_all(dir);
  return best[0].exit_code == 0 && best[1].exit_code == 0 ? 0 : 1;
}
