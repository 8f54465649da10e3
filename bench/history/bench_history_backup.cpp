// The daily backup of a large history, natively and under Wine: the longest
// step of the backup made a bounded number of pages at a time, and the whole
// stepped copy, each against the backup made in one step (the pause the end
// of a run had) in the same run; a plain copy of the file's bytes is shown
// beside them.
//   bench_history_backup HISTORY_FILE [--pages=N] [--repeats=N]
// Each row: what, its median ms, the one-step backup's, the ratio, its goal,
// and "met" or "MISSED".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "history/history_backup.h"
#include "history/history_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// A row: the measured time, the one-step backup of the same run, their
// ratio and its goal.
void report(const char* what, double ms, double baseline_ms, double goal) {
  const double ratio = ms / baseline_ms;
  std::printf("ROW %-40s %10.2f ms %10.2f ms  ratio %.4f  goal < %g  %s\n", what, ms, baseline_ms,
              ratio, goal, ratio < goal ? "met" : "MISSED");
  std::fflush(stdout);
}

std::filesystem::path native(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

struct Stepped {
  double longest_ms = 0;
  double last_ms = 0;  // the step that puts the copy in place
  double total_ms = 0;
  int steps = 0;
};

Stepped stepped_backup(HistoryStore* store, const std::string& target, int pages) {
  Stepped s;
  HistoryBackupJob* job = nullptr;
  const auto start = Clock::now();
  if (history_backup_begin(store, target.c_str(), &job) != StatusOk) {
    std::fprintf(stderr, "cannot begin the backup\n");
    std::exit(1);
  }
  for (bool done = false; !done;) {
    const auto step = Clock::now();
    if (history_backup_step(job, pages, &done) != StatusOk) {
      std::fprintf(stderr, "a backup step failed\n");
      std::exit(1);
    }
    s.last_ms = ms_since(step);
    s.longest_ms = std::max(s.longest_ms, s.last_ms);
    ++s.steps;
  }
  s.total_ms = ms_since(start);
  history_backup_end(job);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_history_backup HISTORY_FILE [--pages=N] [--repeats=N]\n");
    return 2;
  }
  const std::string source = argv[1];
  int pages = HISTORY_BACKUP_STEP_PAGES;
  int repeats = 3;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pages=", 8) == 0) pages = std::max(1, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--repeats=", 10) == 0)
      repeats = std::max(1, std::atoi(argv[i] + 10));
  }
  HistoryStore* store = nullptr;
  if (history_open(&store, source.c_str()) != StatusOk) {
    std::fprintf(stderr, "cannot open %s\n", source.c_str());
    return 1;
  }
  const std::string target = source + ".bench-backup";
  const std::string plain = source + ".bench-copy";
  std::error_code ec;
  std::printf("history of %.0f MB, steps of %d pages\n",
              static_cast<double>(std::filesystem::file_size(native(source), ec)) / 1e6, pages);

  std::vector<double> copy, whole, longest, last, total;
  int steps = 0;
  for (int r = 0; r < repeats; ++r) {
    auto start = Clock::now();
    std::filesystem::copy_file(native(source), native(plain),
                               std::filesystem::copy_options::overwrite_existing, ec);
    copy.push_back(ms_since(start));
    std::filesystem::remove(native(plain), ec);

    start = Clock::now();
    if (history_backup_to_file(store, target.c_str()) != StatusOk) {
      std::fprintf(stderr, "the backup failed\n");
      return 1;
    }
    whole.push_back(ms_since(start));
    std::filesystem::remove(native(target), ec);

    const Stepped s = stepped_backup(store, target, pages);
    longest.push_back(s.longest_ms);
    last.push_back(s.last_ms);
    total.push_back(s.total_ms);
    steps = s.steps;
    std::filesystem::remove(native(target), ec);
  }
  history_close(store);

  const double one_step = median(whole);
  std::printf(
      "baseline: the backup in one step, at the end of a run (the pause it had) %.0f ms; "
      "a plain copy of the file's bytes %.0f ms; %d steps a backup\n",
      one_step, median(copy), steps);
  std::printf("the last step (the copy put in place) %.2f ms\n", median(last));
  report("the longest step of the backup in steps", median(longest), one_step, 0.02);
  report("the whole backup in steps", median(total), one_step, 2);
  return 0;
}
