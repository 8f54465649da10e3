// The events of one session read into a tally, a slice at a time.
#include "history/history_summary_scan.h"

#include <string_view>

#include "history/history_failure.h"
#include "history/sql_statement.h"

namespace {

// Each slice prepares this anew and resumes by seq above the last event read, so no statement
// stays open between slices.
constexpr const char* kEventsSql =
    "SELECT seq, problem_seq, pos, expected, actual, kind, correct, t_ms FROM events "
    "WHERE session_id = ?1 AND seq > ?2 ORDER BY seq LIMIT ?3;";
// A text too long to be read is left in the file: octet_length does not load it.
constexpr const char* kExerciseSql =
    "SELECT problem_id, CASE WHEN octet_length(text) <= ?3 THEN text END, "
    "CASE WHEN octet_length(reading) <= ?3 THEN reading END "
    "FROM session_problems WHERE session_id = ?1 AND seq = ?2;";

std::string_view column_view(const SqlStatement& s, int column) noexcept {
  // The text is fetched before its byte count, the order SQLite asks for. The view points into the
  // statement's row and ends with it; NULL, as for a text over the limit, gives an empty view.
  const auto* text = reinterpret_cast<const char*>(s.column_text(column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), column))};
}

}  // namespace

void SummaryScan::begin(std::int64_t session_id, bool free_judge, SessionTally* into) noexcept {
  session_id_ = session_id;
  // Below seq 0, so the first slice takes that event too.
  last_seq_ = -1;
  missing_ = false;
  scanner_.begin_session(session_id, free_judge, into);
}

Status SummaryScan::begin_exercise(sqlite3* db, std::uint32_t problem_seq,
                                   std::uint64_t* text_bytes, bool* found) {
  *found = false;
  SqlStatement s;
  if (!s.prepare(db, kExerciseSql) || !s.bind_int64(1, session_id_) ||
      !s.bind_int64(2, problem_seq) ||
      !s.bind_int64(3, static_cast<std::int64_t>(kTallyTextMaxBytes)))
    return history_failure_of(db);
  const int rc = s.step();
  // No such row is not a failure: *found stays false and the caller passes the events over.
  if (rc == SQLITE_DONE) return StatusOk;
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  *found = true;
  const std::string_view text = column_view(s, 1);
  const std::string_view reading = column_view(s, 2);
  *text_bytes += text.size() + reading.size();
  scanner_.begin_exercise(problem_seq, tally_exercise_id(s.column_text(0)), text, reading);
  return StatusOk;
}

Status SummaryScan::read(sqlite3* db, std::uint32_t event_budget, bool* done) {
  *done = false;
  std::uint32_t rows = 0;
  // A budget of 0 would read nothing and never report done.
  const std::uint32_t budget = event_budget == 0 ? 1 : event_budget;
  SqlStatement s;
  if (!s.prepare(db, kEventsSql) || !s.bind_int64(1, session_id_) || !s.bind_int64(2, last_seq_) ||
      !s.bind_int64(3, budget))
    return history_failure_of(db);
  std::uint64_t text_bytes = 0;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    const TallyEvent e{s.column_u32(7),
                       s.column_u32(1),
                       s.column_u32(2),
                       s.column_u32(3),
                       s.column_u32(4),
                       static_cast<std::uint8_t>(s.column_int64(5)),
                       static_cast<std::uint8_t>(s.column_int64(6) != 0)};
    bool counts = !(missing_ && e.problem_seq == missing_seq_);
    // Stopping here leaves last_seq_ at the event before, so the next slice reads this one again
    // and loads its text then. With rows at 0 the slice goes on, so each makes progress.
    if (counts && scanner_.begins_exercise(e.problem_seq)) {
      // The next text waits for the next slice once this one has read its share.
      if (rows > 0 && text_bytes >= kSummarySliceTextBytes) return StatusOk;
      const Status status = begin_exercise(db, e.problem_seq, &text_bytes, &counts);
      if (status != StatusOk) return status;
      if (!counts) {
        missing_ = true;
        missing_seq_ = e.problem_seq;
      }
    }
    if (counts) scanner_.feed(e);
    // Moves on for passed-over events too, but only after the feed: an early return above leaves
    // the event unread.
    last_seq_ = s.column_int64(0);
    ++rows;
    ++events_read_;
  }
  // Fewer rows than the budget means the end. With 2000 events left and a budget of 2000, *done
  // stays false and the next slice, finding 0 rows, sets it.
  if (rc != SQLITE_DONE) return history_failure_status(rc);
  *done = rows < budget;
  return StatusOk;
}
