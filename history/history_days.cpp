// Practice per local calendar day and the local day of a moment.
#include "history/history_days.h"

#include <cstdio>
#include <limits>
#include <map>
#include <new>

#include "history/export_local_time.h"
#include "history/history_condition_sql.h"
#include "history/history_failure.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// julianday() of a local date is the Julian day of its midnight, x.5; minus
// 1970-01-01's gives a whole number of days.
#define LOCAL_DAY(moment) "CAST(julianday(date(" moment ")) - 2440587.5 AS INTEGER)"

// clang-format off
// The starts and practice times, from the condition index alone: %s the
// condition filter or nothing, then the bound on the start or nothing. The
// days are counted here, from one C library call per day.
constexpr const char* kStarts =
    "SELECT started_at, " HISTORY_SQL_COUNTER("elapsed_ms") " "
    "FROM sessions INDEXED BY sessions_condition_started %s%s;";
// ?9: the stored start two days before the first day wanted, whatever the
// zone.
#define START_BOUND "started_at >= ?9 "
// The local day of a start time not in the program's form, as SQLite sees it.
constexpr const char* kDayOf = "SELECT " LOCAL_DAY("?1, 'localtime'") ";";
constexpr const char* kLocalDay = "SELECT " LOCAL_DAY("?1, 'unixepoch', 'localtime'") ";";
// clang-format on

#undef LOCAL_DAY

struct DaySums {
  double elapsed = 0;
  std::int64_t sessions = 0;
};

// SQLite's local day of `start`; false when it is not a time.
bool sqlite_day(SqlStatement& day_of, sqlite3* db, const SqlStatement& row, std::int64_t* out_day) {
  if (!day_of.get() && !day_of.prepare(db, kDayOf)) return false;
  day_of.reset();
  if (sqlite3_bind_value(day_of.get(), 1, sqlite3_column_value(row.get(), 0)) != SQLITE_OK ||
      day_of.step() != SQLITE_ROW || day_of.column_is_null(0))
    return false;
  *out_day = day_of.column_int64(0);
  return true;
}

// With `first_day`, the days from that one on.
Status read_days(sqlite3* db, const HistoryCondition* condition, const std::int32_t* first_day,
                 std::vector<HistoryDay>* out) {
  char sql[1024];
  std::snprintf(sql, sizeof sql, kStarts, condition ? kHistoryConditionFilter : "",
                !first_day  ? ""
                : condition ? "AND " START_BOUND
                            : "WHERE " START_BOUND);
  SqlStatement s;
  if (!s.prepare(db, sql)) return history_failure_of(db);
  if (condition != nullptr && !history_bind_condition(s, *condition)) return StatusDatabaseError;
  char bound[HISTORY_TIME_TEXT_SIZE] = "";
  if (first_day) history_format_utc((static_cast<std::int64_t>(*first_day) - 2) * 86400, bound);
  if (first_day && !s.bind_text(9, bound)) return StatusDatabaseError;
  LocalTimeCache local;
  SqlStatement day_of;
  std::map<std::int64_t, DaySums> days;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    std::int64_t day = 0;
    const bool known = (sqlite3_column_type(s.get(), 0) == SQLITE_TEXT &&
                        local.local_day(s.column_view(0), &day)) ||
                       sqlite_day(day_of, db, s, &day);
    if (!known || (first_day && day < *first_day)) continue;
    DaySums& sums = days[day];
    sums.elapsed += s.column_double(1);
    ++sums.sessions;
  }
  if (rc != SQLITE_DONE) return history_failure_status(rc);
  out->reserve(days.size());
  for (const auto& [day, sums] : days) {
    if (day < std::numeric_limits<std::int32_t>::min() ||
        day > std::numeric_limits<std::int32_t>::max())
      continue;
    out->push_back(HistoryDay{static_cast<std::int32_t>(day), history_total_to_int64(sums.elapsed),
                              sums.sessions});
  }
  return StatusOk;
}

#undef START_BOUND

}  // namespace

namespace {

Status practice_days(HistoryStore* store, const HistoryCondition* condition,
                     const std::int32_t* first_day, std::vector<HistoryDay>* out) noexcept {
  if (store == nullptr || store->db == nullptr || out == nullptr) return StatusInvalidArgument;
  out->clear();
  try {
    const Status s = read_days(store->db, condition, first_day, out);
    if (s != StatusOk) out->clear();
    return s;
  } catch (const std::bad_alloc&) {
    out->clear();
    return StatusOutOfMemory;
  }
}

}  // namespace

Status history_practice_days(HistoryStore* store, const HistoryCondition* condition,
                             std::vector<HistoryDay>* out) noexcept {
  return practice_days(store, condition, nullptr, out);
}

Status history_practice_days_from(HistoryStore* store, const HistoryCondition* condition,
                                  std::int32_t first_day, std::vector<HistoryDay>* out) noexcept {
  return practice_days(store, condition, &first_day, out);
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
