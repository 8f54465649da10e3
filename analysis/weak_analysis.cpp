// Weak-spot analysis: the sessions of a period tallied from their summaries
// (or, without one, from their events) and condensed into character, key,
// kana, exercise and error-pattern statistics.
#include "analysis/weak_analysis.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/weak_queries.h"
#include "core/text.h"
#include "history/history_store.h"
#include "history/history_summary.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kPeriodTextSize = 32;  // at most 31 bytes and a NUL

// Owns one prepared statement.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s); }
};

// The exercises of a run own their texts until they are handed to the result.
struct ExerciseList {
  GrowArray<ExerciseStat> items;

  ExerciseList() = default;
  ExerciseList(const ExerciseList&) = delete;
  ExerciseList& operator=(const ExerciseList&) = delete;
  ~ExerciseList() {
    for (ExerciseStat& e : items) std::unique_ptr<char[]> owned(e.text);
  }

  // Adds an exercise with a copy of `text` (`length` bytes).
  void add(const TallyExercise& t, const char* text, std::size_t length) {
    auto copy = std::make_unique_for_overwrite<char[]>(length + 1);
    if (length > 0) std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    const std::uint32_t index = items.size();
    items.push(ExerciseStat{t.id, nullptr, t.seen, t.tries, t.errors});
    items[index].text = copy.release();
  }
};

// now - seconds without overflow; the lowest value when it would not fit
// (strftime then yields no text and the bound is open).
std::int64_t seconds_before(std::int64_t now, std::int64_t seconds) noexcept {
  if (now < std::numeric_limits<std::int64_t>::min() + seconds) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return now - seconds;
}

void copy_period_text(sqlite3_stmt* st, int column, char out[kPeriodTextSize]) noexcept {
  const unsigned char* text = sqlite3_column_text(st, column);
  out[0] = '\0';
  if (text == nullptr) return;
  std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
  if (n > kPeriodTextSize - 1) n = kPeriodTextSize - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

void bind_optional(sqlite3_stmt* st, int index, const char* text) noexcept {
  if (text != nullptr) sqlite3_bind_text(st, index, text, -1, SQLITE_TRANSIENT);
}

std::string_view column_view(sqlite3_stmt* st, int column) noexcept {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(st, column))};
}

bool is_free_judge(sqlite3_stmt* st, int column) noexcept {
  return column_view(st, column) == "free";
}

// The bounds of a query: start texts of the current and previous periods,
// empty when days is 0 or the statement yields no row, which admits every
// stored start time.
struct Bounds {
  char current[kPeriodTextSize] = {};
  char previous[kPeriodTextSize] = {};
};

Status period_bounds(sqlite3* db, const WeakQuery& q, Bounds* b) noexcept {
  if (q.days <= 0) return StatusOk;
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakPeriodBoundsSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  const std::int64_t span = static_cast<std::int64_t>(q.days) * kSecondsPerDay;
  sqlite3_bind_int64(st.s, 1, seconds_before(q.now, span));
  sqlite3_bind_int64(st.s, 2, seconds_before(q.now, 2 * span));
  const int rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) {
    copy_period_text(st.s, 0, b->current);
    copy_period_text(st.s, 1, b->previous);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

Status count_sessions(sqlite3* db, const WeakQuery& q, const Bounds& b,
                      std::int64_t* out) noexcept {
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakSessionCountSql.of(q.set_id), -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  sqlite3_bind_text(st.s, 1, b.current, -1, SQLITE_TRANSIENT);
  bind_optional(st.s, 2, q.set_id);
  bind_optional(st.s, 3, q.input_method);
  const int rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) {
    *out = sqlite3_column_int64(st.s, 0);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

// The tallies of the two periods.
struct Periods {
  SessionTally current;
  SessionTally previous;
  SessionTally& of(bool in_current) noexcept { return in_current ? current : previous; }
};

// Every session of the query from its summary; the ones without a usable
// summary are read from their events afterwards. Counts the sessions of the
// current period on the way, since every one of them is a row here.
Status tally_from_summaries(sqlite3* db, const WeakQuery& q, const Bounds& b, Periods* p,
                            std::int64_t* current_sessions) {
  struct Unsummarised {
    std::int64_t id;
    bool current;
    bool free_judge;
  };
  std::vector<Unsummarised> unsummarised;
  {
    Stmt st;
    if (sqlite3_prepare_v2(db, kWeakSummarySql.of(q.set_id), -1, &st.s, nullptr) != SQLITE_OK) {
      return StatusDatabaseError;
    }
    sqlite3_bind_text(st.s, 1, b.current, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 2, b.previous, -1, SQLITE_TRANSIENT);
    bind_optional(st.s, 3, q.set_id);
    bind_optional(st.s, 4, q.input_method);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      const std::int64_t id = sqlite3_column_int64(st.s, 0);
      const bool current = sqlite3_column_int64(st.s, 1) != 0;
      if (current) ++*current_sessions;
      if (!history_summary_add_row(st.s, HistorySummaryColumns{3, 4, 5, 6}, id, &p->of(current)))
        unsummarised.push_back({id, current, is_free_judge(st.s, 2)});
    }
    if (rc != SQLITE_DONE) return StatusDatabaseError;
  }
  for (const Unsummarised& u : unsummarised) {
    const Status s = history_summary_scan_session(db, u.id, u.free_judge, &p->of(u.current));
    if (s != StatusOk) return s;
  }
  return StatusOk;
}

// Columns of the event statement.
enum EventColumn : int {
  ColSessionId,
  ColProblemSeq,
  ColPos,
  ColExpected,
  ColActual,
  ColKind,
  ColCorrect,
  ColJudge,
  ColCurrent,
  ColProblemId,
  ColText,
  ColTime,
  ColReading,
};

std::uint32_t column_u32(sqlite3_stmt* st, int column) noexcept {
  return static_cast<std::uint32_t>(sqlite3_column_int64(st, column));
}

// Every event of the query in one pass.
Status tally_from_events(sqlite3* db, const WeakQuery& q, const Bounds& b, Periods* p) {
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakEventScanSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  sqlite3_bind_text(st.s, 1, b.current, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 2, b.previous, -1, SQLITE_TRANSIENT);
  bind_optional(st.s, 3, q.set_id);
  bind_optional(st.s, 4, q.input_method);
  TallyScanner scanner;
  std::int64_t session = -1;
  bool first = true;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(st.s, ColSessionId);
    if (first || id != session) {
      scanner.begin_session(id, is_free_judge(st.s, ColJudge),
                            &p->of(sqlite3_column_int64(st.s, ColCurrent) != 0));
      session = id;
      first = false;
    }
    const TallyEvent e{column_u32(st.s, ColTime),
                       column_u32(st.s, ColProblemSeq),
                       column_u32(st.s, ColPos),
                       column_u32(st.s, ColExpected),
                       column_u32(st.s, ColActual),
                       static_cast<std::uint8_t>(sqlite3_column_int64(st.s, ColKind)),
                       static_cast<std::uint8_t>(sqlite3_column_int64(st.s, ColCorrect) != 0)};
    if (scanner.begins_exercise(e.problem_seq)) {
      scanner.begin_exercise(e.problem_seq,
                             tally_exercise_id(sqlite3_column_text(st.s, ColProblemId)),
                             column_view(st.s, ColText), column_view(st.s, ColReading));
    }
    scanner.feed(e);
  }
  return rc == SQLITE_DONE ? StatusOk : StatusDatabaseError;
}

// ---- From the tallies to the result ----------------------------------------

double median_of(std::vector<double>& means) {
  if (means.empty()) return 0.0;
  std::sort(means.begin(), means.end());
  const std::size_t n = means.size();
  return n % 2 == 1 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2.0;
}

template <class Stat>
double median_ms(const Stat* items, std::uint32_t count) {
  std::vector<double> means;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (items[i].timed >= kWeakMinTries)
      means.push_back(weak_mean_ms(items[i].timed, items[i].time_ms));
  }
  return median_of(means);
}

// Characters or keys: the current period's counts, then the previous
// period's tries and errors (a character seen only then is listed too).
CharStat* build_chars(const TallyGroup& current, const TallyGroup& previous,
                      std::uint32_t* out_count) {
  GrowArray<CharStat> stats;
  IdMap index;
  auto stat_of = [&](std::uint64_t key) -> CharStat& {
    const IdMap::Entry e = index.find_or_add(key, stats.size());
    if (e.added) stats.push(CharStat{static_cast<std::uint32_t>(key), 0, 0, 0, 0, 0, 0, 0, 0});
    return stats[e.index];
  };
  for (const TallyItem& it : current.items()) {
    CharStat& c = stat_of(it.key);
    c.tries = it.tries;
    c.errors = it.errors;
    c.timed = it.timed;
    c.time_ms = it.time_ms;
  }
  for (const TallyItem& it : previous.items()) {
    CharStat& c = stat_of(it.key);
    c.prev_tries = it.tries;
    c.prev_errors = it.errors;
  }
  // The most frequent wrong character, ties going to the smallest.
  for (const TallyConfusion& k : current.confusions()) {
    CharStat& c = stat_of(k.expected);
    const auto actual = static_cast<std::uint32_t>(k.actual);
    if (k.count > c.typed_as_count || (k.count == c.typed_as_count && actual < c.typed_as)) {
      c.typed_as = actual;
      c.typed_as_count = k.count;
    }
  }
  std::sort(stats.begin(), stats.end(),
            [](const CharStat& a, const CharStat& b) { return a.code_point < b.code_point; });
  *out_count = stats.size();
  return stats.release();
}

void run_text(PackedRun run, char out[kWeakKanaTextSize]) noexcept {
  std::uint32_t cps[kPackedRunLength];
  const int n = packed_run_unpack(run, cps);
  std::size_t length = 0;
  for (int i = 0; i < n; ++i) {
    char buf[4];
    const std::size_t k = text_encode_code_point(cps[i], buf);
    std::memcpy(out + length, buf, k);
    length += k;
  }
  out[length] = '\0';
}

KanaStat* build_kana(const TallyGroup& current, const TallyGroup& previous,
                     std::uint32_t* out_count) {
  struct Entry {
    PackedRun unit;
    KanaStat stat;
    PackedRun typed_as;
  };
  GrowArray<Entry> entries;
  IdMap index;
  auto entry_of = [&](std::uint64_t key) -> Entry& {
    const IdMap::Entry e = index.find_or_add(key, entries.size());
    if (e.added) entries.push(Entry{key, KanaStat{}, 0});
    return entries[e.index];
  };
  for (const TallyItem& it : current.items()) {
    KanaStat& k = entry_of(it.key).stat;
    k.tries = it.tries;
    k.errors = it.errors;
    k.timed = it.timed;
    k.time_ms = it.time_ms;
  }
  for (const TallyItem& it : previous.items()) {
    KanaStat& k = entry_of(it.key).stat;
    k.prev_tries = it.tries;
    k.prev_errors = it.errors;
  }
  for (const TallyConfusion& c : current.confusions()) {
    Entry& e = entry_of(c.expected);
    if (c.count > e.stat.typed_as_count ||
        (c.count == e.stat.typed_as_count && c.actual < e.typed_as)) {
      e.typed_as = c.actual;
      e.stat.typed_as_count = c.count;
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.unit < b.unit; });
  auto out = std::make_unique<KanaStat[]>(entries.size());
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    out[i] = entries[i].stat;
    run_text(entries[i].unit, out[i].unit);
    run_text(entries[i].typed_as, out[i].typed_as);
  }
  *out_count = entries.size();
  return out.release();
}

Status build_exercises(sqlite3* db, const SessionTally& current, ExerciseList* list) {
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakExerciseTextSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  for (const TallyExercise& t : current.exercises()) {
    sqlite3_reset(st.s);
    sqlite3_bind_int64(st.s, 1, t.first_session);
    sqlite3_bind_int64(st.s, 2, t.first_seq);
    const int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StatusDatabaseError;
    const std::string_view text = rc == SQLITE_ROW ? column_view(st.s, 0) : std::string_view();
    list->add(t, text.data(), text.size());
  }
  std::sort(list->items.begin(), list->items.end(),
            [](const ExerciseStat& a, const ExerciseStat& b) {
              const bool a_enough = a.tries >= kWeakMinTries;
              const bool b_enough = b.tries >= kWeakMinTries;
              if (a_enough != b_enough) return a_enough;
              const double ra = error_rate_percent(a.tries, a.errors);
              const double rb = error_rate_percent(b.tries, b.errors);
              if (ra != rb) return ra > rb;
              if (a.errors != b.errors) return a.errors > b.errors;
              return a.exercise_id < b.exercise_id;
            });
  return StatusOk;
}

// Fills *out from the tallies; on failure *out holds whatever arrays were
// handed over, for the caller to free.
Status build_result(sqlite3* db, Periods& p, WeakAnalysis* out) {
  ExerciseList exercises;
  const Status s = build_exercises(db, p.current, &exercises);
  if (s != StatusOk) return s;
  out->chars = build_chars(p.current.chars, p.previous.chars, &out->char_count);
  out->keys = build_chars(p.current.keys, p.previous.keys, &out->key_count);
  out->kana = build_kana(p.current.units, p.previous.units, &out->kana_count);
  out->exercise_count = exercises.items.size();
  out->exercises = exercises.items.release();
  std::copy_n(p.current.pattern_counts, kErrorPatternCount, out->pattern_counts);
  for (const TallyItem& it : p.current.chars.items()) {
    out->total_tries += it.tries;
    out->total_errors += it.errors;
  }
  for (const TallyItem& it : p.current.keys.items()) {
    out->key_tries += it.tries;
    out->key_errors += it.errors;
  }
  out->char_median_ms = median_ms(out->chars, out->char_count);
  out->key_median_ms = median_ms(out->keys, out->key_count);
  return StatusOk;
}

Status analyse(sqlite3* db, const WeakQuery& q, bool from_summaries, WeakAnalysis* out) {
  Bounds bounds;
  Status s = period_bounds(db, q, &bounds);
  if (s != StatusOk) return s;
  std::int64_t session_count = 0;
  auto periods = std::make_unique<Periods>();
  if (from_summaries) {
    s = tally_from_summaries(db, q, bounds, periods.get(), &session_count);
  } else {
    s = count_sessions(db, q, bounds, &session_count);
    if (s == StatusOk) s = tally_from_events(db, q, bounds, periods.get());
  }
  if (s != StatusOk) return s;
  s = build_result(db, *periods, out);
  if (s != StatusOk) return s;
  out->session_count = session_count;
  return StatusOk;
}

Status run(HistoryStore* store, const WeakQuery* query, bool from_summaries,
           WeakAnalysis* out) noexcept {
  if (out == nullptr || store == nullptr || store->db == nullptr || query == nullptr ||
      query->days < 0) {
    return StatusInvalidArgument;
  }
  *out = WeakAnalysis{};
  // One read transaction for all the statements: one snapshot, and the file
  // is locked and unlocked once instead of once per statement (each a system
  // call, costly under Wine when the exercise texts are looked up one by one).
  sqlite3* db = store->db;
  // The summaries of five years of practice are about 30 MB: a 64 MB page
  // cache that holds them makes switching the window's category or period a
  // read from memory. Only pages actually read take room, so a small history
  // costs nothing more.
  (void)sqlite3_exec(db, "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr);
  const bool own_transaction = sqlite3_get_autocommit(db) != 0;
  if (own_transaction && sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  Status s;
  try {
    s = analyse(db, *query, from_summaries, out);
  } catch (const std::bad_alloc&) {
    s = StatusOutOfMemory;
  }
  if (own_transaction) (void)sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  if (s != StatusOk) weak_analysis_free(out);
  return s;
}

template <class Stat>
const Stat* find_in(const Stat* first, std::uint32_t count, std::uint32_t code_point) noexcept {
  if (first == nullptr) return nullptr;
  const Stat* last = first + count;
  const Stat* it = std::lower_bound(
      first, last, code_point, [](const Stat& c, std::uint32_t cp) { return c.code_point < cp; });
  return it != last && it->code_point == code_point ? it : nullptr;
}

}  // namespace

Status weak_analysis_run(HistoryStore* store, const char* set_id, std::int32_t days,
                         std::int64_t now, WeakAnalysis* out) noexcept {
  WeakQuery query;
  query.set_id = set_id;
  query.days = days;
  query.now = now;
  return run(store, &query, true, out);
}

Status weak_analysis_query(HistoryStore* store, const WeakQuery* query,
                           WeakAnalysis* out) noexcept {
  return run(store, query, true, out);
}

Status weak_analysis_scan_events(HistoryStore* store, const WeakQuery* query,
                                 WeakAnalysis* out) noexcept {
  return run(store, query, false, out);
}

void weak_analysis_free(WeakAnalysis* analysis) noexcept {
  if (analysis == nullptr) return;
  for (std::uint32_t i = 0; i < analysis->exercise_count; ++i) {
    std::unique_ptr<char[]> text(analysis->exercises[i].text);
  }
  std::unique_ptr<ExerciseStat[]> exercises(analysis->exercises);
  std::unique_ptr<CharStat[]> chars(analysis->chars);
  std::unique_ptr<CharStat[]> keys(analysis->keys);
  std::unique_ptr<KanaStat[]> kana(analysis->kana);
  *analysis = WeakAnalysis{};
}

const CharStat* weak_analysis_find_char(const WeakAnalysis* analysis,
                                        std::uint32_t code_point) noexcept {
  if (analysis == nullptr) return nullptr;
  return find_in(analysis->chars, analysis->char_count, code_point);
}

const CharStat* weak_analysis_find_key(const WeakAnalysis* analysis,
                                       std::uint32_t code_point) noexcept {
  if (analysis == nullptr) return nullptr;
  return find_in(analysis->keys, analysis->key_count, code_point);
}

double weak_mean_ms(std::int64_t timed, std::int64_t time_ms) noexcept {
  if (timed <= 0) return -1.0;
  return static_cast<double>(time_ms) / static_cast<double>(timed);
}

double weak_per_minute(double mean_ms) noexcept {
  return mean_ms > 0.0 ? 60000.0 / mean_ms : -1.0;
}

WeakLevel weak_speed_level(std::int64_t timed, std::int64_t time_ms, double median_ms) noexcept {
  if (timed < kWeakMinTries || !(median_ms > 0.0)) return WeakLevelNotEnoughData;
  const double mean = weak_mean_ms(timed, time_ms);
  if (mean >= kWeakSlowWeakRatio * median_ms) return WeakLevelWeak;
  if (mean >= kWeakSlowPracticeRatio * median_ms) return WeakLevelNeedsPractice;
  return WeakLevelStrong;
}

double error_rate_percent(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries <= 0) return -1.0;
  return static_cast<double>(errors) * 100.0 / static_cast<double>(tries);
}

WeakLevel weak_level(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries < kWeakMinTries) return WeakLevelNotEnoughData;
  const double rate = error_rate_percent(tries, errors);
  if (rate < 3.0) return WeakLevelStrong;
  if (rate < 8.0) return WeakLevelNeedsPractice;
  return WeakLevelWeak;
}
