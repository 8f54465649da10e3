// Goals per exercise set, the goal judgement of a run, and the key/value
// settings table.
#include "history/history_goals.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "core/practice_session.h"
#include "history/history_failure.h"
#include "history/sql_statement.h"

namespace {

// NaN and both infinities fail isfinite. Zero is out and `max` itself is in, so with a maximum of
// 2000 a target of 2000 passes and 2000.5 does not. Reading and storing share this test, which
// keeps every target that is accepted readable again.
bool target_in_range(double target, double max) noexcept {
  return std::isfinite(target) && target > 0 && target <= max;
}

// A stored target counts only when it is a number the goal boxes could have
// given; anything else in a damaged or hand-edited file (text, infinity, 0,
// a negative or too large value) counts as no target.
void read_target(const SqlStatement& stmt, int column, double max, int* out_has,
                 double* out_target) noexcept {
  // The type is checked before the conversion because SQLite would turn text such as "12abc" into
  // 12. NULL, which history_set_goal binds for an absent target, also leaves here, with both
  // outputs as the caller set them.
  const int type = sqlite3_column_type(stmt.get(), column);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return;
  const double target = stmt.column_double(column);
  if (!target_in_range(target, max)) return;
  *out_has = 1;
  *out_target = target;
}

// The order of the tests matters: a short run without a target gives GoalNone, not GoalTooShort.
// Reaching the target exactly is enough, so 300 against 300 is GoalAchieved and 299.9 is GoalToGo.
GoalState judge_target(int has_target, double target, bool comparable, double value) noexcept {
  if (!has_target || !std::isfinite(target)) return GoalNone;
  if (!comparable) return GoalTooShort;
  return value >= target ? GoalAchieved : GoalToGo;
}

// `size` must be at least 1, since size - 1 would wrap around at 0; history_get_setting refuses 0
// before it calls this. With size 4, "abcdef" becomes "abc" and its terminator.
void copy_cut(char* buffer, std::size_t size, const char* text) noexcept {
  std::size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

Status history_get_goal(HistoryStore* store, const char* set_id, Goal* out) noexcept {
  if (!store || !store->db || !set_id || !out) return StatusInvalidArgument;
  *out = Goal{};
  SqlStatement stmt;
  if (!stmt.prepare(store->db, "SELECT target_cpm, target_accuracy FROM goals WHERE set_id = ?;"))
    return history_failure_of(store->db);
  if (!stmt.bind_text(1, set_id)) return StatusDatabaseError;
  const int rc = stmt.step();
  // A set without a row is an ordinary result, so the zero-filled goal goes back with StatusOk.
  if (rc == SQLITE_DONE) return StatusOk;
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  // The two targets are judged separately, so an unusable speed does not discard a good accuracy.
  read_target(stmt, 0, HISTORY_GOAL_MAX_CPM, &out->has_target_cpm, &out->target_cpm);
  read_target(stmt, 1, HISTORY_GOAL_MAX_ACCURACY, &out->has_target_accuracy, &out->target_accuracy);
  return StatusOk;
}

Status history_set_goal(HistoryStore* store, const char* set_id, const Goal* goal) noexcept {
  if (!store || !store->db || !set_id || !goal) return StatusInvalidArgument;
  // A target that reading would not give back is refused rather than stored.
  if ((goal->has_target_cpm && !target_in_range(goal->target_cpm, HISTORY_GOAL_MAX_CPM)) ||
      (goal->has_target_accuracy &&
       !target_in_range(goal->target_accuracy, HISTORY_GOAL_MAX_ACCURACY)))
    return StatusInvalidArgument;
  SqlStatement stmt;
  // Removing a goal that was never stored also ends in SQLITE_DONE, so clearing a set twice
  // succeeds both times.
  if (!goal->has_target_cpm && !goal->has_target_accuracy) {
    if (!stmt.prepare(store->db, "DELETE FROM goals WHERE set_id = ?;"))
      return history_failure_of(store->db);
    if (!stmt.bind_text(1, set_id)) return StatusDatabaseError;
  } else {
    char updated[HISTORY_TIME_TEXT_SIZE];
    history_format_utc(static_cast<std::int64_t>(std::time(nullptr)), updated);
    // The row is written whole: a target that is not set is bound as NULL, so its earlier value
    // does not live on beside the new one.
    if (!stmt.prepare(store->db,
                      "INSERT OR REPLACE INTO goals(set_id, target_cpm, target_accuracy, "
                      "updated_at) VALUES(?,?,?,?);") ||
        !stmt.bind_text(1, set_id) ||
        !(goal->has_target_cpm ? stmt.bind_double(2, goal->target_cpm) : stmt.bind_null(2)) ||
        !(goal->has_target_accuracy ? stmt.bind_double(3, goal->target_accuracy)
                                    : stmt.bind_null(3)) ||
        !stmt.bind_text(4, updated))
      return history_failure_of(store->db);
  }
  // Both branches end here with a prepared and bound statement. Neither statement returns rows, so
  // SQLITE_DONE is the one successful outcome.
  const int rc = stmt.step();
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

void goal_check(const Goal* goal, const SessionResult* result, GoalState* out_speed,
                GoalState* out_accuracy) noexcept {
  // In whole milliseconds this means at least HISTORY_MIN_COMPARE_MS, so a run of exactly that
  // length is judged. A null result counts as not comparable, and a target then gives
  // GoalTooShort.
  const bool comparable = result && result->elapsed_ms > HISTORY_MIN_COMPARE_MS - 1;
  // The -1 passed for a null result is never compared with the target, because `comparable` is
  // false in that case.
  if (out_speed) {
    *out_speed = goal ? judge_target(goal->has_target_cpm, goal->target_cpm, comparable,
                                     result ? session_result_speed(*result) : -1)
                      : GoalNone;
  }
  if (out_accuracy) {
    *out_accuracy = goal ? judge_target(goal->has_target_accuracy, goal->target_accuracy,
                                        comparable, result ? session_result_accuracy(*result) : -1)
                         : GoalNone;
  }
}

Status history_get_setting(HistoryStore* store, const char* key, const char* default_value,
                           char* buffer, std::size_t size) noexcept {
  if (!store || !store->db || !key || !buffer || size == 0) return StatusInvalidArgument;
  SqlStatement stmt;
  if (!stmt.prepare(store->db, "SELECT value FROM settings WHERE key = ?;"))
    return history_failure_of(store->db);
  const char* fallback = default_value ? default_value : "";
  if (!stmt.bind_text(1, key)) {
    copy_cut(buffer, size, fallback);
    return StatusDatabaseError;
  }
  const int rc = stmt.step();
  // A row whose value is NULL counts as found and gives "", not the default. The text belongs to
  // the statement, so it is copied before `stmt` is destroyed.
  if (rc == SQLITE_ROW) {
    const auto* value = reinterpret_cast<const char*>(stmt.column_text(0));
    copy_cut(buffer, size, value ? value : "");
    return StatusOk;
  }
  // An absent key and a failed step both leave the default in the buffer; only the returned status
  // tells them apart.
  copy_cut(buffer, size, fallback);
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

Status history_set_setting(HistoryStore* store, const char* key, const char* value) noexcept {
  if (!store || !store->db || !key || !value) return StatusInvalidArgument;
  SqlStatement stmt;
  if (!stmt.prepare(store->db, "INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?);"))
    return history_failure_of(store->db);
  if (!stmt.bind_text(1, key) || !stmt.bind_text(2, value)) return StatusDatabaseError;
  const int rc = stmt.step();
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}
