// Recording a finished practice session (summary, exercises, keystrokes and
// their statistics) in one transaction, and comparing a stored session with its condition's
// records.
#include "history/history_record.h"

#include <new>

#include "core/practice_session.h"
#include "history/history_failure.h"
#include "history/history_summary.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// Saves a finished practice session in one transaction and measures a stored one against the
// others of its condition. Saving inserts the session row first, because its rowid keys the
// exercises, the event count, the events and the summary written after it; if a step fails,
// everything is rolled back. Comparing runs three queries in turn: the session's own counters, the
// highest speed among the others, and the latest one with a smaller id. Two sessions share a
// condition when set_id, practice, judge, input_method and time_limit_ms all match.
constexpr const char* kInsertSession =
    "INSERT INTO sessions(started_at, set_id, set_version, genre, practice, judge, "
    "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, "
    "misses, corrections, completed, platform, app_version) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
constexpr const char* kInsertProblem =
    "INSERT INTO session_problems(session_id, seq, problem_id, text, reading) "
    "VALUES(?,?,?,?,?);";
constexpr const char* kInsertEventCount =
    "INSERT INTO session_event_counts(session_id, events) VALUES(?1, ?2);";
constexpr const char* kInsertEvent =
    "INSERT INTO events(session_id, seq, t_ms, problem_seq, pos, expected, actual, kind, "
    "correct) VALUES(?,?,?,?,?,?,?,?,?);";

constexpr const char* kSelectOwn = "SELECT elapsed_ms, correct_chars FROM sessions WHERE id = ?1;";
// The other sessions' counters are untrusted and read clamped
// (history_values.h), so that no speed or accuracy comes out non-finite.
#define P_ELAPSED HISTORY_SQL_COUNTER("p.elapsed_ms")
#define P_CORRECT_CHARS HISTORY_SQL_COUNTER("p.correct_chars")
#define P_ATTEMPTS HISTORY_SQL_COUNTER("p.attempts")
#define P_CORRECT_ATTEMPTS HISTORY_SQL_COUNTER("p.correct_attempts")
// clang-format off
constexpr const char* kSelectBest =
    "SELECT MAX(" P_CORRECT_CHARS " * 60000.0 / " P_ELAPSED ") "
    "FROM sessions AS p, sessions AS c "
    "WHERE c.id = ?1 AND p.id <> c.id "
    "  AND p.set_id = c.set_id AND p.practice = c.practice AND p.judge = c.judge "
    "  AND p.input_method = c.input_method AND p.time_limit_ms = c.time_limit_ms "
    "  AND " P_ELAPSED " >= ?2;";
// "Previous" goes by id, so by order of saving and not by started_at. The literals 60000.0 and
// 100.0 keep the divisions real: 45 correct of 50 attempts gives 90. Zero attempts yields -1
// instead of a division by zero.
constexpr const char* kSelectPrevious =
    "SELECT " P_CORRECT_CHARS " * 60000.0 / " P_ELAPSED ", "
    "      CASE WHEN " P_ATTEMPTS " > 0 "
    "      THEN " P_CORRECT_ATTEMPTS " * 100.0 / " P_ATTEMPTS " ELSE -1 END "
    "FROM sessions AS p, sessions AS c "
    "WHERE c.id = ?1 AND p.id <> c.id "
    "  AND p.set_id = c.set_id AND p.practice = c.practice AND p.judge = c.judge "
    "  AND p.input_method = c.input_method AND p.time_limit_ms = c.time_limit_ms "
    "  AND " P_ELAPSED " >= ?2 AND p.id < c.id ORDER BY p.id DESC LIMIT 1;";
// clang-format on
#undef P_ELAPSED
#undef P_CORRECT_CHARS
#undef P_ATTEMPTS
#undef P_CORRECT_ATTEMPTS

// Binds the 17 parameters in the column order of kInsertSession, so the two must change together.
// On false, *out_id is untouched and the caller reads the cause from the connection.
bool insert_session_row(sqlite3* db, const SessionRecordInfo& info, const PracticeSession* session,
                        const SessionResult& result, std::int64_t* out_id) noexcept {
  char started[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(info.started_unix, started);
  char version[kHashHexSize];
  text_hash_hex(info.set_version_hash, version);
  // Judge mode and time limit are taken from the session itself, the other descriptive texts from
  // info.
  const char* judge = practice_session_judge_mode(session) == JudgeFree ? "free" : "strict";

  SqlStatement stmt;
  if (!stmt.prepare(db, kInsertSession)) return false;
  const bool bound =
      stmt.bind_text(1, started) && stmt.bind_text(2, info.set_id) && stmt.bind_text(3, version) &&
      stmt.bind_text(4, info.genre) && stmt.bind_text(5, info.practice) &&
      stmt.bind_text(6, judge) && stmt.bind_text(7, info.input_method) &&
      stmt.bind_u32(8, practice_session_time_limit(session)) &&
      stmt.bind_u32(9, result.elapsed_ms) && stmt.bind_u32(10, result.correct_chars) &&
      stmt.bind_u32(11, result.attempts) && stmt.bind_u32(12, result.correct_attempts) &&
      stmt.bind_u32(13, result.misses) && stmt.bind_u32(14, result.corrections) &&
      stmt.bind_u32(15, result.completed) && stmt.bind_text(16, info.platform) &&
      stmt.bind_text(17, info.app_version);
  // The rowid is read right after the insert, since a later insert on this connection would
  // replace it.
  if (!bound || stmt.step() != SQLITE_DONE) return false;
  *out_id = sqlite3_last_insert_rowid(db);
  return true;
}

bool insert_problems(sqlite3* db, const PracticeSession* session, std::int64_t id) noexcept {
  const std::uint32_t count = practice_session_exercise_count(session);
  // A session without exercises adds no rows and still counts as success.
  if (count == 0) return true;
  SqlStatement stmt;
  if (!stmt.prepare(db, kInsertProblem)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    ExerciseHash hash = 0;
    const char* text = practice_session_exercise(session, i, &hash);
    char problem_id[kHashHexSize];
    text_hash_hex(hash, problem_id);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // comes before the binds.
    stmt.reset();
    // The kana string romaji and kana input judged; '' when it was the text.
    if (!stmt.bind_int64(1, id) || !stmt.bind_u32(2, i) || !stmt.bind_text(3, problem_id) ||
        !stmt.bind_text(4, text) ||
        !stmt.bind_text(5, practice_session_exercise_reading(session, i)) ||
        stmt.step() != SQLITE_DONE)
      return false;
  }
  return true;
}

// Writes the count row even when there are no events; a null array is counted as 0 whatever count
// says. The index j becomes seq, which keeps the order of the keystrokes.
bool insert_events(sqlite3* db, const PracticeSession* session, std::int64_t id) noexcept {
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(session, &count);
  {
    // How many there are, read by the analysis instead of the events' key.
    SqlStatement counted;
    if (!counted.prepare(db, kInsertEventCount) || !counted.bind_int64(1, id) ||
        !counted.bind_u32(2, events ? count : 0) || counted.step() != SQLITE_DONE)
      return false;
  }
  if (count == 0 || !events) return true;
  SqlStatement stmt;
  if (!stmt.prepare(db, kInsertEvent)) return false;
  if (!stmt.bind_int64(1, id)) return false;  // the same for every row
  for (std::uint32_t j = 0; j < count; ++j) {
    const InputEvent& e = events[j];
    // The reset must keep the bindings: parameter 1 was bound once before the loop, and only 2 to
    // 9 are bound again for each event.
    stmt.reset();
    if (!stmt.bind_u32(2, j) || !stmt.bind_u32(3, e.t_ms) || !stmt.bind_u32(4, e.problem_seq) ||
        !stmt.bind_u32(5, e.pos) || !stmt.bind_u32(6, e.expected) || !stmt.bind_u32(7, e.actual) ||
        !stmt.bind_u32(8, e.kind) || !stmt.bind_u32(9, e.correct) || stmt.step() != SQLITE_DONE)
      return false;
  }
  return true;
}

// The summary the weak-spot analysis reads instead of the events, written
// with them so that the two always agree.
Status insert_statistics(sqlite3* db, const PracticeSession* session, std::int64_t id) noexcept {
  // The tally may allocate, and an exception leaving this noexcept function would end the program.
  // As a status it reaches the caller, which rolls back.
  try {
    SessionTally tally;
    history_summary_tally_practice(session, id, &tally);
    return history_summary_store(db, id, tally);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

}  // namespace

Status history_save_session(HistoryStore* store, const SessionRecordInfo* info,
                            const PracticeSession* session, std::int64_t* out_session_id) noexcept {
  if (!store || !store->db || !info || !session || !info->set_id) return StatusInvalidArgument;
  SessionResult result{};
  practice_session_result(session, &result);
  // Returns before BEGIN, so there is nothing to undo. Corrections alone are enough to save: 0
  // attempts with 2 corrections goes on.
  if (result.attempts == 0 && result.corrections == 0) return StatusNoData;

  sqlite3* db = store->db;
  // A plain BEGIN takes no write lock yet, so a busy file may first show up at the session insert.
  if (!history_exec(db, "BEGIN;")) return history_failure_of(db);
  std::int64_t id = 0;
  Status status = StatusDatabaseError;
  if (insert_session_row(db, *info, session, result, &id) && insert_problems(db, session, id) &&
      insert_events(db, session, id)) {
    status = insert_statistics(db, session, id);
    // The cause of a failed statement, busy or full disk, from the connection.
    if (status == StatusDatabaseError) status = history_failure_of(db);
  } else {
    status = history_failure_of(db);  // before the rollback replaces the error
  }
  // A COMMIT that fails as busy leaves the transaction open, so it too must go through the
  // rollback below.
  if (status == StatusOk && !history_exec(db, "COMMIT;")) status = history_failure_of(db);
  // After some errors, such as a full disk, SQLite may already have rolled back by itself; the
  // ROLLBACK then fails, and its result is ignored so that the first cause is what gets returned.
  if (status != StatusOk) {
    (void)history_exec(db, "ROLLBACK;");
    return status;
  }
  // The id is handed out only after the commit, so a caller never receives one for a session that
  // was rolled back.
  if (out_session_id) *out_session_id = id;
  return StatusOk;
}

Status history_compare(HistoryStore* store, std::int64_t session_id,
                       SessionComparison* out) noexcept {
  if (!store || !store->db || !out) return StatusInvalidArgument;
  *out = SessionComparison{};
  sqlite3* db = store->db;

  SqlStatement stmt;
  if (!stmt.prepare(db, kSelectOwn) || !stmt.bind_int64(1, session_id))
    return history_failure_of(db);
  int rc = stmt.step();
  // No row means that the id is unknown, which is reported as a bad argument and not as a database
  // error.
  if (rc == SQLITE_DONE) return StatusInvalidArgument;
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  // Clamped like the counters inside the other two queries, so both sides of the comparison follow
  // the same rule.
  const std::uint32_t elapsed = history_counter(stmt.column_int64(0));
  const std::uint32_t correct_chars = history_counter(stmt.column_int64(1));
  out->comparable = elapsed > HISTORY_MIN_COMPARE_MS - 1;
  // 450 characters in 90000 ms give 450 * 60000 / 90000 = 300 per minute; an elapsed time of 0
  // gives -1 instead of a division by zero.
  const double own_cpm =
      elapsed > 0 ? static_cast<double>(correct_chars) * 60000.0 / static_cast<double>(elapsed)
                  : -1;

  if (!stmt.prepare(db, kSelectBest) || !stmt.bind_int64(1, session_id) ||
      !stmt.bind_u32(2, HISTORY_MIN_COMPARE_MS))
    return history_failure_of(db);
  rc = stmt.step();
  if (rc == SQLITE_ROW) {
    // MAX without GROUP BY returns a row even when no session matches, so a null value, not a
    // missing row, means that there is no best.
    if (!stmt.column_is_null(0)) {
      out->has_best = 1;
      out->best_cpm = history_speed_value(stmt.column_double(0));
    }
  } else if (rc != SQLITE_DONE) {
    return history_failure_status(rc);
  }
  // Strictly faster: equalling a best of 300 is not a new best. The first comparable session of a
  // condition is one. Sessions saved later count too, since kSelectBest leaves out only the
  // session itself.
  out->is_new_best = out->comparable && (!out->has_best || own_cpm > out->best_cpm);

  if (!stmt.prepare(db, kSelectPrevious) || !stmt.bind_int64(1, session_id) ||
      !stmt.bind_u32(2, HISTORY_MIN_COMPARE_MS))
    return history_failure_of(db);
  rc = stmt.step();
  // Unlike the MAX query, this one gives no row when nothing matches. previous_accuracy then stays
  // 0, not -1, so has_previous has to be checked first.
  if (rc == SQLITE_ROW) {
    out->has_previous = 1;
    out->previous_cpm = history_speed_value(stmt.column_double(0));
    out->previous_accuracy = history_accuracy_value(stmt.column_double(1));
  } else if (rc != SQLITE_DONE) {
    return history_failure_status(rc);
  }
  return StatusOk;
}
