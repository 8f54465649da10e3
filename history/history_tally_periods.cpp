// The sessions of two periods tallied from their summaries (or, without one,
// from their events), or from their events alone, with the exercise texts.
#include "history/history_tally_periods.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <string_view>

#include "history/history_summary.h"
#include "history/history_tally_queries.h"
#include "history/sql_statement.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kPeriodTextSize = 32;  // at most 31 bytes and a NUL

// now - seconds without overflow; the lowest value when it would not fit
// (strftime then yields no text and the bound is open).
std::int64_t seconds_before(std::int64_t now, std::int64_t seconds) noexcept {
  if (now < std::numeric_limits<std::int64_t>::min() + seconds) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return now - seconds;
}

void copy_period_text(const SqlStatement& st, int column, char out[kPeriodTextSize]) noexcept {
  const std::string_view text = st.column_view(column);
  const std::size_t n = text.size() < kPeriodTextSize - 1 ? text.size() : kPeriodTextSize - 1;
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Binds a text that may be absent: a null one leaves the parameter NULL.
bool bind_optional(SqlStatement& st, int index, const char* text) noexcept {
  return text == nullptr || st.bind_text(index, text);
}

bool is_free_judge(const SqlStatement& st, int column) noexcept {
  return st.column_view(column) == "free";
}

// The bounds of a query: start texts of the current and previous periods,
// empty when days is 0 or the statement yields no row, which admits every
// stored start time.
struct Bounds {
  char current[kPeriodTextSize] = {};
  char previous[kPeriodTextSize] = {};
};

Status period_bounds(sqlite3* db, const HistoryTallyQuery& q, Bounds* b) noexcept {
  if (q.days <= 0) return StatusOk;
  SqlStatement st;
  const std::int64_t span = static_cast<std::int64_t>(q.days) * kSecondsPerDay;
  if (!st.prepare(db, kTallyPeriodBoundsSql) || !st.bind_int64(1, seconds_before(q.now, span)) ||
      !st.bind_int64(2, seconds_before(q.now, 2 * span))) {
    return StatusDatabaseError;
  }
  const int rc = st.step();
  if (rc == SQLITE_ROW) {
    copy_period_text(st, 0, b->current);
    copy_period_text(st, 1, b->previous);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

Status count_sessions(sqlite3* db, const HistoryTallyQuery& q, const Bounds& b,
                      std::int64_t* out) noexcept {
  SqlStatement st;
  if (!st.prepare(db, kTallySessionCountSql.of(q.set_id)) || !st.bind_text(1, b.current) ||
      !bind_optional(st, 2, q.set_id) || !bind_optional(st, 3, q.input_method)) {
    return StatusDatabaseError;
  }
  const int rc = st.step();
  if (rc == SQLITE_ROW) {
    *out = st.column_int64(0);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

SessionTally& period_of(HistoryPeriodTallies* p, bool in_current) noexcept {
  return in_current ? p->current : p->previous;
}

// Every session of the query from its summary; the ones without a usable
// summary are read from their events afterwards. Counts the sessions of the
// current period on the way, since every one of them is a row here.
Status tally_from_summaries(sqlite3* db, const HistoryTallyQuery& q, const Bounds& b,
                            HistoryPeriodTallies* p) {
  struct Unsummarised {
    std::int64_t id;
    bool current;
    bool free_judge;
  };
  std::vector<Unsummarised> unsummarised;
  {
    SqlStatement st;
    if (!st.prepare(db, kTallySummarySql.of(q.set_id)) || !st.bind_text(1, b.current) ||
        !st.bind_text(2, b.previous) || !bind_optional(st, 3, q.set_id) ||
        !bind_optional(st, 4, q.input_method)) {
      return StatusDatabaseError;
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      const std::int64_t id = st.column_int64(0);
      const bool current = st.column_int64(1) != 0;
      if (current) ++p->current_sessions;
      if (!history_summary_add_row(st.get(), HistorySummaryColumns{3, 4, 5, 6}, id,
                                   &period_of(p, current)))
        unsummarised.push_back({id, current, is_free_judge(st, 2)});
    }
    if (rc != SQLITE_DONE) return StatusDatabaseError;
  }
  for (const Unsummarised& u : unsummarised) {
    const Status s = history_summary_scan_session(db, u.id, u.free_judge, &period_of(p, u.current));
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

// Every event of the query in one pass.
Status tally_from_events(sqlite3* db, const HistoryTallyQuery& q, const Bounds& b,
                         HistoryPeriodTallies* p) {
  SqlStatement st;
  if (!st.prepare(db, kTallyEventScanSql) || !st.bind_text(1, b.current) ||
      !st.bind_text(2, b.previous) || !bind_optional(st, 3, q.set_id) ||
      !bind_optional(st, 4, q.input_method)) {
    return StatusDatabaseError;
  }
  TallyScanner scanner;
  std::int64_t session = -1;
  bool first = true;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    const std::int64_t id = st.column_int64(ColSessionId);
    if (first || id != session) {
      scanner.begin_session(id, is_free_judge(st, ColJudge),
                            &period_of(p, st.column_int64(ColCurrent) != 0));
      session = id;
      first = false;
    }
    const TallyEvent e{st.column_u32(ColTime),
                       st.column_u32(ColProblemSeq),
                       st.column_u32(ColPos),
                       st.column_u32(ColExpected),
                       st.column_u32(ColActual),
                       static_cast<std::uint8_t>(st.column_int64(ColKind)),
                       static_cast<std::uint8_t>(st.column_int64(ColCorrect) != 0)};
    if (scanner.begins_exercise(e.problem_seq)) {
      scanner.begin_exercise(e.problem_seq, tally_exercise_id(st.column_text(ColProblemId)),
                             st.column_view(ColText), st.column_view(ColReading));
    }
    scanner.feed(e);
  }
  return rc == SQLITE_DONE ? StatusOk : StatusDatabaseError;
}

// The text of each exercise of the current period, from its first occurrence.
Status read_exercise_texts(sqlite3* db, HistoryPeriodTallies* p) {
  SqlStatement st;
  if (!st.prepare(db, kTallyExerciseTextSql)) return StatusDatabaseError;
  const GrowArray<TallyExercise>& exercises = p->current.exercises();
  p->exercise_texts.reserve(exercises.size());
  for (const TallyExercise& t : exercises) {
    st.reset();
    if (!st.bind_int64(1, t.first_session) || !st.bind_int64(2, t.first_seq)) {
      return StatusDatabaseError;
    }
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StatusDatabaseError;
    p->exercise_texts.emplace_back(rc == SQLITE_ROW ? st.column_view(0) : std::string_view());
  }
  return StatusOk;
}

Status read_periods(sqlite3* db, const HistoryTallyQuery& q, HistoryTallySource source,
                    HistoryPeriodTallies* p) {
  Bounds bounds;
  Status s = period_bounds(db, q, &bounds);
  if (s != StatusOk) return s;
  if (source == HistoryTallyFromSummaries) {
    s = tally_from_summaries(db, q, bounds, p);
  } else {
    s = count_sessions(db, q, bounds, &p->current_sessions);
    if (s == StatusOk) s = tally_from_events(db, q, bounds, p);
  }
  if (s != StatusOk) return s;
  return read_exercise_texts(db, p);
}

}  // namespace

Status history_tally_periods(HistoryStore* store, const HistoryTallyQuery& query,
                             HistoryTallySource source, HistoryPeriodTallies* out) noexcept {
  if (store == nullptr || store->db == nullptr || out == nullptr || query.days < 0) {
    return StatusInvalidArgument;
  }
  sqlite3* db = store->db;
  // The summaries of five years of practice are about 30 MB: a 64 MB page
  // cache that holds them makes switching the window's category or period a
  // read from memory. Only pages actually read take room, so a small history
  // costs nothing more.
  (void)history_exec(db, "PRAGMA cache_size = -65536;");
  // One transaction, above all for the exercise texts looked up one by one.
  return history_in_read_transaction(db, [&] { return read_periods(db, query, source, out); });
}
