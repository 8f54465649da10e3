// The learner's average under a condition, and one stored session's
// condition and keystrokes.
#include "history/history_run.h"

#include <cstdio>
#include <new>

#include "history/history_condition_sql.h"
#include "history/history_failure.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// Answers three read-only questions about stored sessions with one prepared statement each: the
// average under a condition, one session's condition and counters, and its keystrokes. SQL texts
// and column reads are paired by position, and a failed prepare or step is turned into a Status by
// the history_failure helpers. Nothing is kept between calls, so they can be made in any order on
// an open store.
#define ELAPSED HISTORY_SQL_COUNTER("elapsed_ms")
// clang-format off
// ?6: the shortest compared session; ?7: the session left out.
constexpr const char* kAverage =
    "SELECT COUNT(*), TOTAL(" ELAPSED "), TOTAL(" HISTORY_SQL_COUNTER("correct_chars") "), "
    "TOTAL(" HISTORY_SQL_COUNTER("correct_attempts") ") FROM sessions %s"
    "AND " ELAPSED " >= ?6 AND id <> ?7;";
// clang-format on
#undef ELAPSED

// Columns are read by index in history_session_condition: 0 to 4 are texts, 5 the time limit, 6 to
// 12 the counters. A change of order here must be made there too.
constexpr const char* kSessionCondition =
    "SELECT set_id, genre, practice, judge, input_method, time_limit_ms, elapsed_ms, "
    "correct_chars, attempts, correct_attempts, misses, corrections, completed "
    "FROM sessions WHERE id = ?1;";

// The primary key (session_id, seq) of both forms of the events table already holds the rows in
// this order.
constexpr const char* kSessionEvents =
    "SELECT t_ms, problem_seq, pos, expected, actual, kind, correct FROM events "
    "WHERE session_id = ?1 ORDER BY seq;";

// Example: 250 characters in 75000 ms give 250 * 60000 / 75000 = 200 a minute. Without elapsed
// time the result is -1, which also avoids dividing by zero.
double per_minute(double count, double elapsed_ms) noexcept {
  return elapsed_ms > 0 ? history_speed_value(count * 60000.0 / elapsed_ms) : -1;
}

// Appends to `out` and may throw std::bad_alloc as it grows; on failure the rows read so far stay
// in it, so the caller clears them.
Status read_events(sqlite3* db, std::int64_t session_id, std::vector<InputEvent>* out) {
  SqlStatement s;
  if (!s.prepare(db, kSessionEvents)) return history_failure_of(db);
  if (!s.bind_int64(1, session_id)) return StatusDatabaseError;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    out->push_back(
        InputEvent{history_counter(s.column_int64(0)), history_counter(s.column_int64(1)),
                   history_counter(s.column_int64(2)), history_counter(s.column_int64(3)),
                   history_counter(s.column_int64(4)), static_cast<std::uint8_t>(s.column_int64(5)),
                   static_cast<std::uint8_t>(s.column_int64(6) != 0)});
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

}  // namespace

Status history_condition_average(HistoryStore* store, const HistoryCondition& condition,
                                 std::int64_t except_id, HistoryAverage* out) noexcept {
  if (store == nullptr || store->db == nullptr || out == nullptr) return StatusInvalidArgument;
  *out = HistoryAverage{0, -1, -1};
  char sql[1024];
  // Only the fixed filter text goes into the statement; the condition's values are bound as
  // parameters below.
  std::snprintf(sql, sizeof sql, kAverage, kHistoryConditionFilter);
  SqlStatement s;
  if (!s.prepare(store->db, sql)) return history_failure_of(store->db);
  if (!history_bind_condition(s, condition) || !s.bind_u32(6, HISTORY_MIN_COMPARE_MS) ||
      !s.bind_int64(7, except_id)) {
    return StatusDatabaseError;
  }
  const int rc = s.step();
  // An aggregate without GROUP BY yields one row even when no session matches, so ending without a
  // row is an error here.
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? StatusDatabaseError : history_failure_status(rc);
  out->session_count = s.column_int64(0);
  if (out->session_count > 0) {
    const double elapsed = s.column_double(1);
    out->chars_per_minute = per_minute(s.column_double(2), elapsed);
    out->keys_per_minute = per_minute(s.column_double(3), elapsed);
  }
  return StatusOk;
}

Status history_session_condition(HistoryStore* store, std::int64_t session_id,
                                 HistoryCondition* out_condition,
                                 SessionResult* out_result) noexcept {
  if (store == nullptr || store->db == nullptr || out_condition == nullptr ||
      out_result == nullptr) {
    return StatusInvalidArgument;
  }
  SqlStatement s;
  if (!s.prepare(store->db, kSessionCondition)) return history_failure_of(store->db);
  if (!s.bind_int64(1, session_id)) return StatusDatabaseError;
  const int rc = s.step();
  // The id is the primary key, so there is one row or none; the outputs are still untouched when
  // there is none.
  if (rc == SQLITE_DONE) return StatusNoData;
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  HistoryCondition& c = *out_condition;
  c = HistoryCondition{};
  history_copy_text(c.set_id, sizeof c.set_id, s.column_text(0));
  history_copy_text(c.genre, sizeof c.genre, s.column_text(1));
  history_copy_text(c.practice, sizeof c.practice, s.column_text(2));
  history_copy_text(c.judge, sizeof c.judge, s.column_text(3));
  history_copy_text(c.input_method, sizeof c.input_method, s.column_text(4));
  c.time_limit_ms = history_counter(s.column_int64(5));
  c.session_count = 1;
  SessionResult& r = *out_result;
  r.elapsed_ms = history_counter(s.column_int64(6));
  r.correct_chars = history_counter(s.column_int64(7));
  r.attempts = history_counter(s.column_int64(8));
  r.correct_attempts = history_counter(s.column_int64(9));
  r.misses = history_counter(s.column_int64(10));
  r.corrections = history_counter(s.column_int64(11));
  r.completed = history_counter(s.column_int64(12));
  return StatusOk;
}

Status history_session_events(HistoryStore* store, std::int64_t session_id,
                              std::vector<InputEvent>* out) noexcept {
  if (store == nullptr || store->db == nullptr || out == nullptr) return StatusInvalidArgument;
  out->clear();
  try {
    const Status s = read_events(store->db, session_id, out);
    // A step can fail after some rows were read; a partial log is never handed out.
    if (s != StatusOk) out->clear();
    return s;
  } catch (const std::bad_alloc&) {
    out->clear();
    return StatusOutOfMemory;
  }
}
