// The course's pass query over the recorded sessions.
#include "history/history_course.h"

#include "history/sql_statement.h"

// One session must meet all the marks by itself; 300 correct characters in 90000 ms count as 200
// per minute. The bounds on elapsed_ms and attempts also keep sessions without time or attempts
// from passing.
Status history_set_reached(HistoryStore* history, std::string_view set_id, double cpm,
                           double accuracy, bool* reached) noexcept {
  if (!history || !reached) return StatusInvalidArgument;
  *reached = false;
  SqlStatement st;
  if (!st.prepare(history->db,
                  "SELECT 1 FROM sessions WHERE set_id = ?1 AND elapsed_ms >= ?2 AND "
                  "correct_chars * 60000.0 / elapsed_ms >= ?3 AND attempts > 0 AND "
                  "correct_attempts * 100.0 / attempts >= ?4 LIMIT 1;"))
    return StatusDatabaseError;
  sqlite3_bind_text(st.get(), 1, set_id.data(), static_cast<int>(set_id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.get(), 2, HISTORY_MIN_COMPARE_MS);
  sqlite3_bind_double(st.get(), 3, cpm);
  sqlite3_bind_double(st.get(), 4, accuracy);
  // LIMIT 1 makes this single step the whole answer: a row means reached, SQLITE_DONE means not.
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StatusDatabaseError;
  *reached = rc == SQLITE_ROW;
  return StatusOk;
}
