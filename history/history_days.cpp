// Practice per local calendar day and the local day of a moment.
#include "history/history_days.h"

#include <cstdio>
#include <new>

#include "history/history_condition_sql.h"
#include "history/history_failure.h"
#include "history/history_local_time.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// julianday() of a local date is the Julian day of its midnight, x.5; minus
// 1970-01-01's gives a whole number of days.
#define LOCAL_DAY(moment) "CAST(julianday(date(" moment ")) - 2440587.5 AS INTEGER)"

// clang-format off
constexpr const char* kPracticeDays =
    "SELECT " LOCAL_DAY(HISTORY_SQL_LOCAL("started_at")) " AS d, "
    "TOTAL(" HISTORY_SQL_COUNTER("elapsed_ms") "), COUNT(*) FROM sessions %s "
    "GROUP BY d HAVING d IS NOT NULL ORDER BY d;";
constexpr const char* kLocalDay = "SELECT " LOCAL_DAY("?1, 'unixepoch', 'localtime'") ";";
// clang-format on

#undef LOCAL_DAY

Status read_days(sqlite3* db, const HistoryCondition* condition, std::vector<HistoryDay>* out) {
  char sql[1024];
  std::snprintf(sql, sizeof sql, kPracticeDays, condition ? kHistoryConditionFilter : "");
  SqlStatement s;
  if (!s.prepare(db, sql)) return history_failure_of(db);
  if (condition != nullptr && !history_bind_condition(s, *condition)) return StatusDatabaseError;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    out->push_back(HistoryDay{static_cast<std::int32_t>(s.column_int64(0)),
                              history_total_to_int64(s.column_double(1)), s.column_int64(2)});
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

}  // namespace

Status history_practice_days(HistoryStore* store, const HistoryCondition* condition,
                             std::vector<HistoryDay>* out) noexcept {
  if (store == nullptr || store->db == nullptr || out == nullptr) return StatusInvalidArgument;
  out->clear();
  try {
    const Status s = read_days(store->db, condition, out);
    if (s != StatusOk) out->clear();
    return s;
  } catch (const std::bad_alloc&) {
    out->clear();
    return StatusOutOfMemory;
  }
}

Status history_local_day(HistoryStore* store, std::int64_t unix_seconds,
                         std::int32_t* out_day) noexcept {
  if (store == nullptr || store->db == nullptr || out_day == nullptr) return StatusInvalidArgument;
  SqlStatement s;
  if (!s.prepare(store->db, kLocalDay)) return history_failure_of(store->db);
  if (!s.bind_int64(1, unix_seconds)) return StatusDatabaseError;
  const int rc = s.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? StatusDatabaseError : history_failure_status(rc);
  if (s.column_is_null(0)) return StatusDatabaseError;
  *out_day = static_cast<std::int32_t>(s.column_int64(0));
  return StatusOk;
}
