// Growth of what the learner waits for, over histories of 0.1 to 50 million
// keystrokes: the weak-spot analysis, the weak-spots start, the next guided
// lesson, the History window's queries, recording a run and opening the file. Runs natively and,
// cross-compiled, under Wine on the same files; generation is native only.
//   growth_bench FOLDER [--generate] [--sizes=0.1,1,10,50] [--repeats=N]
//   growth_bench FOLDER --generate-sessions
//                       (only) writes FOLDER/sessions-200000-v4.sqlite3: 200,000
//                       short sessions over five years, for the History
//                       window's list through the window (bench/e2e)
// Each row: size, what, median ms, its goal, and "met" or "MISSED".
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/key_history.h"
#include "analysis/practice_calendar.h"
#include "analysis/run_graph.h"
#include "analysis/weak_analysis.h"
#include "analysis/weak_weights.h"
#include "bench/analysis/guided_lessons.h"
#include "bench/analysis/history_generator.h"
#include "bench/bench_timing.h"
#include "core/practice_session.h"
#include "core/text.h"
#include "guide/guide_plan.h"
#include "history/history_days.h"
#include "history/history_goals.h"
#include "history/history_query.h"
#include "history/history_record.h"
#include "history/history_run.h"
#include "history/history_store.h"
#include "tools/calendar_texts.h"
#include "tools/key_history_plot.h"
#include "tools/progress_plot.h"
#include "tools/run_graph_plot.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kEventsPerSession = 2500;  // about ten minutes of typing

// The shape of a history of `millions` million keystrokes: sessions of 2,500
// keys, eleven a day on average (an hour a day for five years at 50 M).
HistoryShape shape_for(double millions) {
  HistoryShape shape;
  shape.events_per_session = kEventsPerSession;
  // Adding 0.5 rounds instead of cutting off: 0.1 million keys are 100,000 / 2,500 = 40 sessions.
  shape.sessions = static_cast<std::int32_t>(millions * 1e6 / kEventsPerSession + 0.5);
  // 40 sessions give 40 / 11 = 3 days; the max keeps one day when there are fewer than 11
  // sessions.
  shape.days = std::max(1, shape.sessions / 11);
  return shape;
}

// 200,000 sessions of 25 keys each, over five years (about 110 a day): a
// history whose size is in its sessions rather than its keystrokes.
constexpr std::int32_t kManySessions = 200000;
HistoryShape many_sessions_shape() {
  HistoryShape shape;
  shape.sessions = kManySessions;
  shape.events_per_session = 25;
  shape.days = 1826;
  return shape;
}

std::string file_for(const std::string& folder, double millions) {
  char name[64];
  // Named with the schema version they are made at, so that a new version's
  // benchmark gets histories in its own form.
  std::snprintf(name, sizeof name, "/growth-%gM-v%d.sqlite3", millions, HISTORY_SCHEMA_VERSION);
  return folder + name;
}

// The caller closes the store with history_close.
HistoryStore* open_or_die(const std::string& path) {
  HistoryStore* store = nullptr;
  if (history_open(&store, path.c_str()) != StatusOk) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return store;
}

// A finished run of 5,000 keystrokes with a wrong key now and then.
PracticeSessionPtr five_thousand_keys() {
  PracticeSessionPtr session(practice_session_create(JudgeStrict));
  const char* texts[] = {"the quick brown fox jumps over the lazy dog", "日本語の文を打つ練習"};
  std::uint64_t clock = 1000;
  std::uint32_t keys = 0;
  // The exercises alternate between the English and the Japanese text until 5,000 keys are fed;
  // the last one may be left unfinished.
  for (int i = 0; keys < 5000; ++i) {
    const std::vector<std::uint32_t> cps = text_code_points(texts[i % 2]);
    if (practice_session_add_exercise(session.get(), cps.data(),
                                      static_cast<std::uint32_t>(cps.size())) != StatusOk) {
      std::exit(1);
    }
    for (std::size_t k = 0; k < cps.size() && keys < 5000; ++k, ++keys) {
      clock += 150;
      // The wrong key counts as a keystroke of its own: at 37 the '#' is number 37 and the right
      // character number 38, both at the same clock time. The next one then falls at 74.
      if (keys % 37 == 0) {
        (void)practice_session_feed_char(session.get(), '#', clock);
        ++keys;
      }
      (void)practice_session_feed_char(session.get(), cps[k], clock);
    }
  }
  practice_session_finish(session.get(), clock + 10);
  return session;
}

struct Row {
  std::string size, what;
  double ms, goal;
  const char* unit = "ms";
};
std::vector<Row> g_rows;

// `ms` also carries bytes ("B") and ratios ("x"), as `unit` says. The goal is a strict limit: a
// figure equal to it is printed as MISSED.
void report(const std::string& size, const std::string& what, double ms, double goal,
            const char* unit = "ms") {
  g_rows.push_back({size, what, ms, goal, unit});
  std::printf("ROW %-6s %-48s %10.2f %s  goal < %g %s  %s\n", size.c_str(), what.c_str(), ms, unit,
              goal, unit, ms < goal ? "met" : "MISSED");
  // Flushed at once, so that finished rows show up even in a pipe while a large file is still
  // being measured.
  std::fflush(stdout);
}

template <class F>
double timed(int repeats, F f) {
  // `repeats` must be at least 1, because median reads an element; main sees to that.
  std::vector<double> v;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    f();
    v.push_back(ms_since(start));
  }
  return median(v);
}

// What a start of the application asks of the history: opening it and reading a few settings.
// Closing it falls inside the measured time too.
void open_and_read_settings(const std::string& path) {
  HistoryStore* store = open_or_die(path);
  char buf[16];
  for (const char* key : {"language", "keyboard", "show_keyboard"}) {
    (void)history_get_setting(store, key, "", buf, sizeof buf);
  }
  history_close(store);
}

double open_and_read_settings(const std::string& path, int repeats) {
  return timed(repeats, [&] { open_and_read_settings(path); });
}

// Medians of the same step on the large and on the empty history, from one call of alternating.
struct Pair {
  double large_ms;
  double empty_ms;
};

// Runs `f` on the large and on the empty history in turn, so that both
// medians see the same moments of the machine: opening a file and a save's
// syncs vary by several times from one second to the next on a shared disk.
template <class F>
Pair alternating(int repeats, F f) {
  std::vector<double> large_ms, empty_ms;
  for (int i = 0; i < repeats; ++i) {
    auto start = Clock::now();
    f(true);
    large_ms.push_back(ms_since(start));
    start = Clock::now();
    f(false);
    empty_ms.push_back(ms_since(start));
  }
  return {median(large_ms), median(empty_ms)};
}

SessionRecordInfo bench_record_info() {
  SessionRecordInfo info;
  info.started_unix = 1800000000;
  // delete_recorded finds the benchmark's runs by this id, so the two must change together.
  info.set_id = "bench";
  info.practice = "free";
  return info;
}

void save_or_die(HistoryStore* store, const PracticeSession* session) {
  const SessionRecordInfo info = bench_record_info();
  if (history_save_session(store, &info, session, nullptr) != StatusOk) std::exit(1);
}

// The recorded runs go again, so that a generated history stays as it was.
void delete_recorded(HistoryStore* store) {
  if (sqlite3_exec(store->db, "DELETE FROM sessions WHERE set_id = 'bench';", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    std::exit(1);
  }
}

double record_run(HistoryStore* store, const PracticeSession* session, int repeats) {
  const double ms = timed(repeats, [&] { save_or_die(store, session); });
  // Outside the timed part, so only the saving is measured.
  delete_recorded(store);
  return ms;
}

Pair record_alternating(HistoryStore* large, HistoryStore* empty, const PracticeSession* session,
                        int repeats) {
  // The runs are deleted only after the last repeat, so both files grow by one run per repeat
  // while the timing goes on.
  const Pair pair =
      alternating(repeats, [&](bool on_large) { save_or_die(on_large ? large : empty, session); });
  delete_recorded(large);
  delete_recorded(empty);
  return pair;
}

// The next guided lesson of a learner with 60 lessons of each input behind
// them (recorded into the large history and deleted again): reading the
// per-key figures, the state and the lesson, as Start does in guided mode.
void measure_guided(HistoryStore* store, const char* size, int repeats, double weak_start_ms) {
  constexpr double kGoalMs = 50;
  for (const GuideInput input : {GuideInputEnglish, GuideInputRomaji, GuideInputKana}) {
    GuideWordIndex index;
    if (guide_word_index_build(input, &index) != StatusOk) std::exit(1);
    if (!record_guided_lessons(store, index, 60)) std::exit(1);
    std::uint64_t seed = 1;
    const double ms = timed(repeats, [&] {
      GuidePlan plan;
      if (guide_plan_next(store, index, GuideSettings{}, 0, seed++, &plan) != StatusOk)
        std::exit(1);
    });
    const std::string what = std::string("guided lesson, ") + guide_input_tag(input);
    report(size, what + ": figures, state and lesson", ms, kGoalMs);
    report(size, what + ", against the weak-spots start (ratio)", ms / weak_start_ms,
           kGoalMs / weak_start_ms, "x");
  }
  if (sqlite3_exec(store->db, "DELETE FROM sessions WHERE set_id LIKE 'guided:%';", nullptr,
                   nullptr, nullptr) != SQLITE_OK) {
    std::exit(1);
  }
}

// What each picture reads and computes before it is drawn (its drawing
// does not grow with the history: a run's windows, a year of weeks, 371
// days): the run graph of the newest run of the busiest condition, a key's
// history over all time and over 30 days, the calendar of the last year,
// and the chart of all records with a line for each of the most recent
// conditions.
void measure_pictures(HistoryStore* store, const char* size, int repeats, std::int64_t now,
                      const std::string& set, const HistoryCondition* conditions,
                      std::size_t condition_count) {
  constexpr double kGoalMs = 300;
  std::int64_t newest = 0;
  {
    int found = 0;
    (void)history_query_int64(store->db, "SELECT MAX(id) FROM sessions;", &newest, &found);
  }
  report(size, "picture: the run graph (keystrokes, the settings' average)",
         timed(repeats,
               [&] {
                 HistoryCondition condition{};
                 SessionResult result{};
                 std::vector<InputEvent> events;
                 HistoryAverage average{};
                 if (history_session_condition(store, newest, &condition, &result) != StatusOk ||
                     history_session_events(store, newest, &events) != StatusOk ||
                     history_condition_average(store, condition, newest, &average) != StatusOk) {
                   std::exit(1);
                 }
                 RunGraph g = run_graph_compute(events, result, RunGraphChars);
                 g.average_per_minute = average.chars_per_minute;
                 (void)run_graph_plot(g);
               }),
         kGoalMs);
  struct KeyCase {
    const char* what;
    const char* set;
    std::int32_t days;
  } keys[] = {{"picture: a key's history, all time, all categories", nullptr, 0},
              {"picture: a key's history, 30 days, one category", set.c_str(), 30}};
  for (const KeyCase& k : keys) {
    report(size, k.what,
           timed(repeats,
                 [&] {
                   WeakQuery query;
                   query.set_id = k.set;
                   query.days = k.days;
                   query.now = now;
                   KeyHistoryBuckets buckets;
                   const KeyHistoryBucket bucket = key_history_bucket_for(k.days);
                   if (key_history_collect(store, &query, bucket, &buckets) != StatusOk) {
                     std::exit(1);
                   }
                   KeyHistoryItem item;
                   item.item = {'e'};
                   (void)key_history_plot(key_history_series(buckets, item), bucket, "e", "");
                 }),
           kGoalMs);
  }
  report(size, "picture: the calendar of the last year",
         timed(repeats,
               [&] {
                 std::int32_t today = 0;
                 std::vector<HistoryDay> days;
                 if (history_local_day(store, now, &today) != StatusOk ||
                     history_practice_days(store, nullptr, &days) != StatusOk) {
                   std::exit(1);
                 }
                 (void)calendar_texts(practice_calendar_build(days, today));
               }),
         kGoalMs);
  report(size, "picture: all records, a line for each of 5 filters",
         timed(repeats,
               [&] {
                 std::vector<ProgressSeries> series;
                 for (std::size_t i = 0; i < condition_count && series.size() < kPlotMaxSeries;
                      ++i) {
                   HistoryPoint* points = nullptr;
                   std::size_t n = 0;
                   if (history_aggregate(store, &conditions[i], PeriodEachSession, &points, &n) !=
                       StatusOk) {
                     std::exit(1);
                   }
                   ProgressSeries line;
                   line.name = conditions[i].genre;
                   for (std::size_t p = 0; p < n; ++p) line.points.push_back(points[p]);
                   history_free(points);
                   series.push_back(std::move(line));
                 }
                 (void)progress_series_plot(series, 0, "");
               }),
         kGoalMs);
}

void measure(const std::string& path, double millions, int repeats, const std::string& empty,
             const PracticeSession* run) {
  char size[16];
  std::snprintf(size, sizeof size, "%gM", millions);
  const HistoryShape shape = shape_for(millions);
  const std::int64_t now = shape.now;
  const std::string set = generated_set_id(7);
  HistoryStore* store = open_or_die(path);

  // The pages in use: the runs this benchmark records and deletes again leave
  // free pages behind, which the next recording takes before the file grows.
  std::int64_t bytes = 0, events = 0;
  {
    int found = 0;
    (void)history_query_int64(store->db,
                              "SELECT (c.page_count - f.freelist_count) * s.page_size FROM "
                              "pragma_page_count AS c, pragma_freelist_count AS f, "
                              "pragma_page_size AS s;",
                              &bytes, &found);
    (void)history_query_int64(store->db, "SELECT COUNT(*) FROM events;", &events, &found);
  }
  report(size, "file size per event (bytes)", events ? double(bytes) / double(events) : 0, 30, "B");

  struct Analysis {
    const char* what;
    const char* set;
    std::int32_t days;
  } analyses[] = {{"weak spots, all time, all categories", nullptr, 0},
                  {"weak spots, all time, one category", set.c_str(), 0},
                  {"weak spots, 30 days, all categories", nullptr, 30},
                  {"weak spots, 30 days, one category", set.c_str(), 30}};
  for (const Analysis& a : analyses) {
    report(size, a.what,
           timed(repeats,
                 [&] {
                   WeakAnalysis r{};
                   if (weak_analysis_run(store, a.set, a.days, now, &r) != StatusOk) std::exit(1);
                   weak_analysis_free(&r);
                 }),
           300);
  }
  const double weak_start_ms = timed(repeats, [&] {
    WeakAnalysis r{};
    if (weak_analysis_run(store, set.c_str(), kWeakPracticeDays, now, &r) != StatusOk) {
      std::exit(1);
    }
    (void)weak_notice_targets(&r);
    weak_analysis_free(&r);
  });
  report(size, "weak-spots start (30 days, one category)", weak_start_ms, 100);
  measure_guided(store, size, repeats, weak_start_ms);

  HistoryCondition* conditions = nullptr;
  std::size_t condition_count = 0;
  const double list_ms = timed(repeats, [&] {
    history_free(conditions);
    if (history_list_conditions(store, &conditions, &condition_count) != StatusOk) std::exit(1);
  });
  report(size, "history_list_conditions", list_ms, 300);
  // The condition with the most sessions, as a loyal learner's usual one.
  const HistoryCondition* c = nullptr;
  for (std::size_t i = 0; i < condition_count; ++i) {
    if (!c || conditions[i].session_count > c->session_count) c = &conditions[i];
  }
  auto totals = [&](const HistoryCondition* cond) {
    HistoryTotals t{};
    if (history_totals(store, cond, &t) != StatusOk) std::exit(1);
  };
  report(size, "history_totals, all sessions", timed(repeats, [&] { totals(nullptr); }), 300);
  report(size, "history_totals, one condition", timed(repeats, [&] { totals(c); }), 300);
  for (HistoryPeriod period : {PeriodEachSession, PeriodDaily}) {
    report(size,
           period == PeriodDaily ? "history_aggregate, daily" : "history_aggregate, each session",
           timed(repeats,
                 [&] {
                   HistoryPoint* points = nullptr;
                   std::size_t n = 0;
                   if (c && history_aggregate(store, c, period, &points, &n) != StatusOk) {
                     std::exit(1);
                   }
                   history_free(points);
                 }),
           300);
  }
  for (const HistoryCondition* cond : {static_cast<const HistoryCondition*>(nullptr), c}) {
    report(size,
           cond ? "history_list_sessions, one condition" : "history_list_sessions, all sessions",
           timed(repeats,
                 [&] {
                   HistorySessionRow* rows = nullptr;
                   std::size_t n = 0;
                   if (history_list_sessions(store, cond, 500, &rows, &n) != StatusOk) std::exit(1);
                   history_free(rows);
                 }),
           300);
  }
  measure_pictures(store, size, repeats, now, set, conditions, condition_count);
  history_free(conditions);

  HistoryStore* empty_store = open_or_die(empty);
  const Pair record = record_alternating(store, empty_store, run, 3 * repeats);
  history_close(empty_store);
  report(size, "recording a 5,000-event run", record.large_ms, 50);
  report(size, "recording, against the empty file (ratio)", record.large_ms / record.empty_ms, 1.5,
         "x");
  history_close(store);

  const Pair open = alternating(
      3 * repeats, [&](bool on_large) { open_and_read_settings(on_large ? path : empty); });
  report(size, "start-up: history_open + settings", open.large_ms, 200);
  report(size, "start-up, against the empty file (ratio)", open.large_ms / open.empty_ms, 1.5, "x");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: growth_bench FOLDER [--generate] [--sizes=...] [--repeats=N]\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool generate = false;
  int repeats = 5;
  std::vector<double> sizes = {0.1, 1, 10, 50};
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--generate") == 0) generate = true;
    if (std::strncmp(argv[i], "--repeats=", 10) == 0)
      repeats = std::max(1, std::atoi(argv[i] + 10));
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
      sizes.clear();
      for (const char* p = argv[i] + 8; *p;) {
        sizes.push_back(std::atof(p));
        p = std::strchr(p, ',');
        if (!p) break;
        ++p;
      }
    }
  }
  std::filesystem::create_directories(folder);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--generate-sessions") != 0) continue;
    const std::string path =
        folder + "/sessions-200000-v" + std::to_string(HISTORY_SCHEMA_VERSION) + ".sqlite3";
    if (std::filesystem::exists(path)) return 0;
    GeneratedCounts counts;
    const auto start = Clock::now();
    if (!generate_history(
            path, many_sessions_shape(), [](const GeneratedSession&) { return true; }, &counts)) {
      std::fprintf(stderr, "cannot generate %s\n", path.c_str());
      return 1;
    }
    std::printf("generated %s: %lld sessions, %lld events in %.0f s\n", path.c_str(),
                static_cast<long long>(counts.sessions), static_cast<long long>(counts.events),
                ms_since(start) / 1000);
    return 0;
  }
  if (generate) {
    for (double m : sizes) {
      const std::string path = file_for(folder, m);
      if (std::filesystem::exists(path)) continue;
      GeneratedCounts counts;
      const auto start = Clock::now();
      if (!generate_history(
              path, shape_for(m), [](const GeneratedSession&) { return true; }, &counts)) {
        std::fprintf(stderr, "cannot generate %s\n", path.c_str());
        return 1;
      }
      std::printf("generated %s: %lld sessions, %lld events in %.0f s\n", path.c_str(),
                  static_cast<long long>(counts.sessions), static_cast<long long>(counts.events),
                  ms_since(start) / 1000);
    }
  }

  const PracticeSessionPtr run = five_thousand_keys();
  const std::string empty = folder + "/empty.sqlite3";
  std::filesystem::remove(empty);
  HistoryStore* store = open_or_die(empty);
  const double empty_record_ms = record_run(store, run.get(), repeats);
  history_close(store);
  const double empty_open_ms = open_and_read_settings(empty, repeats);
  report("empty", "recording a 5,000-event run", empty_record_ms, 50);
  report("empty", "start-up: history_open + settings", empty_open_ms, 200);

  for (double m : sizes) {
    const std::string path = file_for(folder, m);
    if (!std::filesystem::exists(path)) {
      std::fprintf(stderr, "missing %s (run with --generate natively first)\n", path.c_str());
      return 1;
    }
    measure(path, m, repeats, empty, run.get());
  }
  std::filesystem::remove(empty);
  return 0;
}
