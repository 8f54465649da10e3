// Weak-spot analysis benchmark: the analysis against the bare cost of stepping
// its own event query, and a recent filtered analysis on a large history
// against an all-time analysis of a history holding only the events it reads.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "bench/analysis/history_generator.h"
#include "bench/bench_timing.h"
#include "history/history_store.h"
#include "history/history_tally_queries.h"

// ---- Heap accounting of operator new (the analysis's own structures) -------

namespace {
// Bytes now live through operator new, and their highest value since timed_run last reset it. The
// counters are plain variables, so the figures suppose that one thread allocates at a time.
std::size_t g_heap_now = 0;
std::size_t g_heap_peak = 0;
// Room before each block for its size. Sixteen bytes rather than just the size's own width keep
// the returned pointer on the 16-byte boundary that malloc gives on common 64-bit platforms.
constexpr std::size_t kHeader = 16;
}  // namespace

// Stores the requested size in the header, counts it and returns the address behind the header.
// For 100 bytes malloc is asked for 116, but 100 are counted, so the header doesn't show in the
// figures.
void* operator new(std::size_t size) {
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, &size, sizeof size);
  g_heap_now += size;
  g_heap_peak = std::max(g_heap_peak, g_heap_now);
  return p + kHeader;
}
// The array and sized forms all lead to the two basic ones, so each block has the same header and
// is counted once.
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  // Steps back to the address malloc returned. The pointer must come from the operator new above,
  // or the size read here is meaningless.
  auto* base = static_cast<unsigned char*>(p) - kHeader;
  std::size_t size;
  std::memcpy(&size, base, sizeof size);
  g_heap_now -= size;
  std::free(base);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
// The size passed by the compiler is ignored; the header already holds the one that was counted.
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using Clock = std::chrono::steady_clock;

// Start times as text, in the form compared with started_at. Both strings stay empty for all time,
// and since an empty text sorts before any other, every session passes.
struct Period {
  std::string current, previous;
};

// The same bounds the analysis computes, through SQLite's strftime.
Period period_texts(sqlite3* db, std::int32_t days, std::int64_t now) {
  Period p;
  if (days == 0) return p;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kTallyPeriodBoundsSql, -1, &st, nullptr);
  // Widened to 64 bits before multiplying, so long periods don't overflow. For 30 days and now =
  // 1800000000 the bounds are 1797408000 for the current period and 1794816000 for the previous
  // one.
  sqlite3_bind_int64(st, 1, now - std::int64_t(days) * 86400);
  sqlite3_bind_int64(st, 2, now - 2 * std::int64_t(days) * 86400);
  if (sqlite3_step(st) == SQLITE_ROW) {
    // The text belongs to the statement and is gone once it is finalized, so it's copied into the
    // strings first.
    p.current = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    p.previous = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  }
  sqlite3_finalize(st);
  return p;
}

// Prepares a statement and binds its period and set; the caller must finalize it. A null set_id
// leaves parameter 3 unbound, which SQLite reads as NULL and the filter takes as every set.
sqlite3_stmt* prepare_scan(sqlite3* db, const Period& p, const char* set_id,
                           const char* sql = kTallyEventScanSql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_bind_text(st, 1, p.current.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, p.previous.c_str(), -1, SQLITE_TRANSIENT);
  if (set_id != nullptr) sqlite3_bind_text(st, 3, set_id, -1, SQLITE_TRANSIENT);
  return st;
}

// The event statement in its first form: events as the outer loop.
constexpr const char kEventsFirstSql[] =
    "SELECT e.session_id, e.problem_seq, e.pos, e.expected, e.actual, e.kind, e.correct,"
    "       s.judge, s.started_at >= ?1, sp.problem_id, sp.text, e.t_ms, sp.reading "
    "FROM events AS e JOIN sessions AS s ON s.id = e.session_id "
    "JOIN session_problems AS sp ON sp.session_id = e.session_id AND sp.seq = e.problem_seq "
    "WHERE s.started_at >= ?2 AND (?3 IS NULL OR s.set_id = ?3) AND (?4 IS NULL OR s.input_method "
    "= ?4) "
    "ORDER BY e.session_id, e.seq;";

// FNV-1a over every column of every row, in row order.
std::uint64_t rows_hash(sqlite3* db, const char* sql, const Period& p, const char* set_id,
                        std::int64_t* rows) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_bind_text(st, 1, p.current.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, p.previous.c_str(), -1, SQLITE_TRANSIENT);
  if (set_id != nullptr) sqlite3_bind_text(st, 3, set_id, -1, SQLITE_TRANSIENT);
  // Each byte is mixed into the value of those before it, so the same rows in another order give
  // another hash.
  std::uint64_t h = 0xcbf29ce484222325ull;
  *rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++*rows;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      // The blob is fetched before its length, as the call may convert a number to text and change
      // the byte count. A NULL column has length 0, so its null pointer is never read.
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
      const int n = sqlite3_column_bytes(st, c);
      for (int i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
      // Without a separator the columns "ab", "c" and "a", "bc" would hash alike. The byte 0xFF
      // doesn't occur in UTF-8 text.
      h = (h ^ 0xFF) * 0x100000001b3ull;  // column separator
    }
  }
  sqlite3_finalize(st);
  return h;
}

// Runs both forms of the event statement with the same bindings and checks that they return the
// same rows in the same order. The times include reading and hashing each column, so they are
// higher than those of bare_scan.
void compare_forms(sqlite3* db, const Period& p, const char* set_id, const char* what) {
  std::int64_t rows_first = 0, rows_used = 0;
  const auto start = Clock::now();
  const std::uint64_t first = rows_hash(db, kEventsFirstSql, p, set_id, &rows_first);
  const double first_ms = ms_since(start);
  const auto start_used = Clock::now();
  const std::uint64_t used = rows_hash(db, kTallyEventScanSql, p, set_id, &rows_used);
  const double used_ms = ms_since(start_used);
  std::printf(
      "    %s: events-first form %lld rows, hash %016llx, %.1f ms; used form %lld rows, "
      "hash %016llx, %.1f ms: %s\n",
      what, static_cast<long long>(rows_first), static_cast<unsigned long long>(first), first_ms,
      static_cast<long long>(rows_used), static_cast<unsigned long long>(used), used_ms,
      first == used && rows_first == rows_used ? "same rows, same order" : "DIFFER");
}

// Steps the analysis's event statement to the end without reading a column.
std::int64_t bare_scan(sqlite3* db, const Period& p, const char* set_id) {
  // Goes through the same statement text and bindings as the analysis, so the ratio in (1) shows
  // what the analysis adds to the stepping.
  sqlite3_stmt* st = prepare_scan(db, p, set_id);
  std::int64_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) ++rows;
  sqlite3_finalize(st);
  return rows;
}

// Steps the analysis's summary statement to the end, touching every byte of
// every summary: what reading the summaries costs before anything is counted.
std::int64_t bare_summary_scan(sqlite3* db, const Period& p, const char* set_id,
                               std::uint64_t* bytes) {
  sqlite3_stmt* st = prepare_scan(db, p, set_id, kTallySummarySql.of(set_id));
  std::int64_t rows = 0;
  // Adding up the bytes forces each one to be read, so pages that SQLite would otherwise leave
  // unread are loaded and timed.
  std::uint64_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 4));
    const int n = sqlite3_column_bytes(st, 4);
    for (int i = 0; i < n; ++i) sum += b[i];
    *bytes += static_cast<std::uint64_t>(n);
  }
  sqlite3_finalize(st);
  if (sum == 1) std::printf(" ");  // keeps the loop from being left out
  return rows;
}

// Prints how SQLite would run the statement, without running it. Column 3 of EXPLAIN QUERY PLAN
// holds the readable description.
void print_plan(sqlite3* db, const Period& p, const char* set_id, const char* statement) {
  const std::string sql = std::string("EXPLAIN QUERY PLAN ") + statement;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, p.current.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, p.previous.c_str(), -1, SQLITE_TRANSIENT);
  if (set_id != nullptr) sqlite3_bind_text(st, 3, set_id, -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::printf("    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  }
  sqlite3_finalize(st);
}

struct RunFigures {
  double ms;
  std::size_t heap_peak;     // operator new, above what was live before
  // Unlike heap_peak this is an absolute figure: it includes what SQLite already held before the
  // run, such as cached pages.
  std::int64_t sqlite_peak;  // SQLite's own allocator, high-water mark
  std::int64_t tries;
  std::uint32_t chars;
  std::uint32_t exercises;
};

// One analysis: from the summaries, or with `scan` from the events alone.
RunFigures timed_run(HistoryStore* store, const char* set_id, std::int32_t days, std::int64_t now,
                     bool scan = false) {
  WeakAnalysis a{};
  const std::size_t heap_before = g_heap_now;
  // The peak restarts from what is live now, so the difference taken later is the run's own. With
  // 5 MB live before and a peak of 8 MB, the run is charged 3 MB.
  g_heap_peak = g_heap_now;
  // The argument 1 resets SQLite's mark to its current use; the later call with 0 only reads it.
  sqlite3_memory_highwater(1);
  WeakQuery q;
  q.set_id = set_id;
  q.days = days;
  q.now = now;
  const auto start = Clock::now();
  const Status s =
      scan ? weak_analysis_scan_events(store, &q, &a) : weak_analysis_query(store, &q, &a);
  // Values in braces are evaluated from left to right, so the clock is read before anything else.
  // The counts are copied out here because the analysis is freed below.
  RunFigures f{
      ms_since(start), g_heap_peak - heap_before, sqlite3_memory_highwater(0), a.total_tries,
      a.char_count,    a.exercise_count};
  if (s != StatusOk) {
    std::fprintf(stderr, "analysis failed with status %d\n", static_cast<int>(s));
    std::exit(1);
  }
  // Freed after each run, so that repeated runs don't pile up live memory.
  weak_analysis_free(&a);
  return f;
}

// Ends the program on failure, so callers get a usable store, which they must close.
HistoryStore* open_store(const std::string& path) {
  HistoryStore* store = nullptr;
  if (history_open(&store, path.c_str()) != StatusOk) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return store;
}

void make_history(const std::string& path, const HistoryShape& shape,
                  const std::function<bool(const GeneratedSession&)>& keep, const char* what) {
  // generate_history needs a path that doesn't exist yet. Removing a missing file is not an error,
  // so the first run passes too.
  std::filesystem::remove(path);
  GeneratedCounts counts;
  const auto start = Clock::now();
  // The store is closed again when this returns, so the file size printed below is that of the
  // finished history.
  if (!generate_history(path, shape, keep, &counts)) {
    std::fprintf(stderr, "cannot generate %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("%s: %lld sessions, %lld events, generated in %.0f ms (%.0f MB)\n", what,
              static_cast<long long>(counts.sessions), static_cast<long long>(counts.events),
              ms_since(start), std::filesystem::file_size(path) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before SQLite is first used, since sqlite3_config is refused once the library is
  // initialized.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);  // for sqlite3_memory_highwater
  const std::string folder = argc > 1 ? argv[1] : "analysis-bench-data";
  // Text that isn't a number gives 0 from atoi and is raised to 1, so the medians always have at
  // least one value.
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::filesystem::create_directories(folder);

  const HistoryShape shape;
  const std::int64_t now = shape.now;
  // Category 7 is odd, so this is the ASCII set "en:words07". It exists only while the shape has
  // more than seven categories.
  const std::string set_id = generated_set_id(7);
  const char* set = set_id.c_str();
  // Two periods of 30 days, as a run also reads the previous period: 1800000000 - 5184000 =
  // 1794816000.
  const std::int64_t recent_start = now - 2 * 30 * 86400;  // what a 30-day run reads

  const std::string large = folder + "/large.sqlite3";
  const std::string recent = folder + "/recent.sqlite3";
  // All three histories use the same shape and seed, so the smaller ones hold exact copies of
  // sessions in the large one. That makes the ratios in (2) and (2b) comparisons of the same
  // typing.
  make_history(
      large, shape, [](const GeneratedSession&) { return true; }, "large history");
  make_history(
      recent, shape,
      [&](const GeneratedSession& s) {
        // Compared by content, as set_id points to the generator's own string.
        return s.started_unix >= recent_start && std::strcmp(s.set_id, set) == 0;
      },
      "recent history (the set's last 60 days: current and previous period of a 30-day run)");

  const std::string recent_all = folder + "/recent-all.sqlite3";
  make_history(
      recent_all, shape, [&](const GeneratedSession& s) { return s.started_unix >= recent_start; },
      "recent history of every set (last 60 days)");

  HistoryStore* big = open_store(large);
  HistoryStore* small = open_store(recent);
  HistoryStore* small_all = open_store(recent_all);
  const Period all = period_texts(big->db, 0, now);
  // The bounds depend only on the days and now, so they fit each of the three histories, whichever
  // database computes them.
  const Period month = period_texts(big->db, 30, now);

  std::printf("\nplan, all time:\n");
  print_plan(big->db, all, nullptr, kTallyEventScanSql);
  std::printf("plan, 30 days with a set filter:\n");
  print_plan(big->db, month, set, kTallyEventScanSql);
  std::printf("plan of the summaries, 30 days with a set filter:\n");
  print_plan(big->db, month, set, kTallySummarySql.of(set));
  std::printf("both forms of the event statement:\n");
  compare_forms(big->db, all, nullptr, "all time");
  compare_forms(big->db, month, set, "30 days, one set");
  compare_forms(big->db, month, nullptr, "30 days, every set");

  // (1) All-time analysis from the events against the bare scan of its own
  // event statement, alternated so both see the same cache state.
  std::vector<double> bare_ms, run_ms;
  RunFigures run{};
  std::int64_t rows = 0;
  bare_scan(big->db, all, nullptr);  // warm the file cache
  for (int i = 0; i < repeats; ++i) {
    auto start = Clock::now();
    rows = bare_scan(big->db, all, nullptr);
    bare_ms.push_back(ms_since(start));
    // The last argument makes the run read the events even though the large history has summaries.
    // run keeps the last repeat's figures for the memory line below, while the times are judged by
    // their median.
    run = timed_run(big, nullptr, 0, now, true);
    run_ms.push_back(run.ms);
  }
  const double bare = median(bare_ms), full = median(run_ms);
  std::printf(
      "\n(1) all time, %lld rows: bare scan %.1f ms, analysis %.1f ms, ratio %.2f (goal <= "
      "1.3; from the events alone, with the time and reading columns)\n",
      static_cast<long long>(rows), bare, full, full / bare);
  std::printf(
      "    analysis heap peak %.1f KB, SQLite allocator peak %.1f KB; %u characters, "
      "%u exercises\n",
      run.heap_peak / 1024.0, run.sqlite_peak / 1024.0, run.chars, run.exercises);

  // (1s) The same from the summaries against the bare read of the summaries.
  std::vector<double> bare_s_ms, run_s_ms;
  std::uint64_t summary_bytes = 0;
  std::int64_t summary_rows = 0;
  RunFigures run_s{};
  for (int i = 0; i < repeats; ++i) {
    // bare_summary_scan adds to this value, so without the reset the printed size would grow with
    // the number of repeats.
    summary_bytes = 0;
    auto start = Clock::now();
    summary_rows = bare_summary_scan(big->db, all, nullptr, &summary_bytes);
    bare_s_ms.push_back(ms_since(start));
    // With scan left at false the run may use the stored summaries. The last ratio printed for
    // this part divides by the median from (1), so (1) has to run first.
    run_s = timed_run(big, nullptr, 0, now);
    run_s_ms.push_back(run_s.ms);
  }
  const double bare_s = median(bare_s_ms), full_s = median(run_s_ms);
  std::printf(
      "(1s) all time from the summaries, %lld sessions, %.1f MB: bare read %.2f ms, analysis "
      "%.2f ms, ratio %.2f; against the analysis from the events: %.3f\n",
      static_cast<long long>(summary_rows), summary_bytes / 1e6, bare_s, full_s, full_s / bare_s,
      full_s / full);

  // (2) 30 days of one set on the large history against all time on a
  // history holding only the events that run reads.
  std::vector<double> filtered_ms, small_ms;
  RunFigures filtered{}, baseline{};
  for (int i = 0; i < repeats; ++i) {
    filtered = timed_run(big, set, 30, now);
    filtered_ms.push_back(filtered.ms);
    // Needs neither period nor set filter, since this history was generated with just those
    // sessions. The two runs alternate, so a slow phase of the machine touches both.
    baseline = timed_run(small, nullptr, 0, now);
    small_ms.push_back(baseline.ms);
  }
  // Counted outside the timed loop. The two printed counts let a reader see whether both runs
  // cover the same number of events.
  const std::int64_t month_rows = bare_scan(big->db, month, set);
  const std::int64_t small_rows = bare_scan(small->db, all, nullptr);
  const double f = median(filtered_ms), b = median(small_ms);
  std::printf(
      "(2) 30 days, set %s: %lld rows on the large history %.2f ms; all time on the "
      "recent history, %lld rows, %.2f ms; ratio %.2f (goal <= 2)\n",
      set, static_cast<long long>(month_rows), f, static_cast<long long>(small_rows), b, f / b);
  std::printf("    filtered run heap peak %.1f KB, SQLite allocator peak %.1f KB\n",
              filtered.heap_peak / 1024.0, filtered.sqlite_peak / 1024.0);

  // (2b) The same without the set filter (the weak spots window's default).
  std::vector<double> month_ms, month_base_ms;
  for (int i = 0; i < repeats; ++i) {
    // Only the times are kept here. The baseline is the history of every set, because this run has
    // no set filter.
    month_ms.push_back(timed_run(big, nullptr, 30, now).ms);
    month_base_ms.push_back(timed_run(small_all, nullptr, 0, now).ms);
  }
  const double m = median(month_ms), mb = median(month_base_ms);
  std::printf(
      "(2b) 30 days, every set: %lld rows on the large history %.1f ms; all time on the "
      "recent history of every set %.1f ms; ratio %.2f\n",
      static_cast<long long>(bare_scan(big->db, month, nullptr)), m, mb, m / mb);

  // Linux gives ru_maxrss in kilobytes, so dividing by 1024 yields megabytes. It is the peak of
  // the whole process and can't be reset for a single run.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("process peak resident set %.1f MB (includes generation)\n",
              usage.ru_maxrss / 1024.0);
  history_close(big);
  history_close(small);
  history_close(small_all);
  return 0;
}
