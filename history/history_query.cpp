// Read-only queries behind the history window: conditions, session list,
// chart points with their moving average, and totals.
#include "history/history_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "history/history_condition_sql.h"
#include "history/history_failure.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// Every counter is read through HISTORY_SQL_COUNTER, the time limit of a
// condition included, so that a damaged value can neither overflow a sum nor
// make a condition that lists nothing.
#define TIME_LIMIT HISTORY_SQL_COUNTER("time_limit_ms")
#define ELAPSED HISTORY_SQL_COUNTER("elapsed_ms")
#define CORRECT_CHARS HISTORY_SQL_COUNTER("correct_chars")
#define ATTEMPTS HISTORY_SQL_COUNTER("attempts")
#define CORRECT_ATTEMPTS HISTORY_SQL_COUNTER("correct_attempts")

// clang-format off
// Grouped over the condition index alone, with one row read for each
// group's name (its newest session's): a long history's sessions lie
// scattered among its events, and reading them all is slow on a cold cache.
constexpr const char* kListConditions =
    "SELECT set_id, (SELECT genre FROM sessions AS g WHERE g.id = last), practice, judge, "
    "input_method, limit_ms, n, last FROM (SELECT set_id, practice, judge, input_method, "
    TIME_LIMIT " AS limit_ms, COUNT(*) AS n, MAX(id) AS last FROM sessions "
    "GROUP BY set_id, practice, judge, input_method, limit_ms) ORDER BY last DESC;";

constexpr const char* kSessionColumns =
    "SELECT id, strftime('%Y-%m-%d %H:%M', started_at, 'localtime'), set_id, genre, practice, "
    "judge, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, misses, "
    "corrections, completed, strftime('%Y-%m-%d %H:%M:%S', started_at, 'localtime') "
    "FROM sessions ";
constexpr const char* kSessionOrder = "ORDER BY started_at DESC, id DESC LIMIT ?6;";
// ?7: a local day, numbered from 1970-01-01.
constexpr const char* kSessionDay = "date(started_at, 'localtime') = date(?7 * 86400, 'unixepoch') ";

// TOTAL rather than SUM: a real sum cannot overflow, where a SUM of integers
// fails the whole query.
constexpr const char* kAggregateFormat =
    "SELECT %s AS k, %s, TOTAL(" CORRECT_CHARS ") * 60000.0 / TOTAL(" ELAPSED "), "
    "CASE WHEN TOTAL(" ATTEMPTS ") > 0 "
    "THEN TOTAL(" CORRECT_ATTEMPTS ") * 100.0 / TOTAL(" ATTEMPTS ") ELSE -1 END, "
    "COUNT(*), julianday(%s) - 2440587.5 FROM sessions WHERE set_id = ?1 AND practice = ?2 AND judge = ?3 AND "
    "input_method = ?4 AND " TIME_LIMIT " = ?5 AND " ELAPSED " >= ?6 GROUP BY k ORDER BY k;";

constexpr const char* kTotals =
    "SELECT COUNT(*), TOTAL(" ELAPSED "), TOTAL(" CORRECT_CHARS "), TOTAL(" ATTEMPTS ") "
    "FROM sessions";
// clang-format on

#undef TIME_LIMIT
#undef ELAPSED
#undef CORRECT_CHARS
#undef ATTEMPTS
#undef CORRECT_ATTEMPTS

// The group key, the label and the local moment the point stands for (its
// session's start, or the first day of its period).
struct PeriodSql {
  const char* key;
  const char* label;
  const char* moment;
};
constexpr PeriodSql kPeriods[] = {
    {"started_at || printf('%012d', id)", "strftime('%m/%d %H:%M', MIN(started_at), 'localtime')",
     "MIN(started_at), 'localtime'"},
    {"date(started_at, 'localtime')", "date(MIN(started_at), 'localtime')",
     "date(MIN(started_at), 'localtime')"},
    {"date(started_at, 'localtime', 'weekday 0', '-6 days')",
     "date(MIN(started_at), 'localtime', 'weekday 0', '-6 days')",
     "date(MIN(started_at), 'localtime', 'weekday 0', '-6 days')"},
    {"strftime('%Y-%m', started_at, 'localtime')",
     "strftime('%Y-%m', MIN(started_at), 'localtime')",
     "strftime('%Y-%m-01', MIN(started_at), 'localtime')"},
};
static_assert(std::size(kPeriods) == PeriodMonthly + 1);

template <std::size_t N>
void copy_field(char (&field)[N], const unsigned char* text) noexcept {
  history_copy_text(field, N, text);
}

std::uint32_t counter(const SqlStatement& stmt, int column) noexcept {
  return history_counter(stmt.column_int64(column));
}

// Steps `stmt` and fills one record per row with `fill`, into a malloc'ed
// array that starts at 32 records and doubles. On success the array (null
// when there were no rows) and its count go to the caller.
template <class Record, class Fill>
Status collect_rows(SqlStatement& stmt, Fill fill, Record** out_items,
                    std::size_t* out_count) noexcept {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record* items = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    if (count == capacity) {
      const std::size_t grown = capacity == 0 ? 32 : capacity * 2;
      void* bigger = std::realloc(items, grown * sizeof(Record));
      if (!bigger) {
        std::free(items);
        return StatusOutOfMemory;
      }
      items = static_cast<Record*>(bigger);
      capacity = grown;
    }
    Record& record = items[count++];
    std::memset(&record, 0, sizeof record);
    fill(stmt, record);
  }
  if (rc != SQLITE_DONE) {
    std::free(items);
    return history_failure_status(rc);
  }
  *out_items = items;
  *out_count = count;
  return StatusOk;
}

}  // namespace

void history_copy_text(char* out, std::size_t size, const unsigned char* text) noexcept {
  if (size == 0) return;
  const char* s = text ? reinterpret_cast<const char*>(text) : "";
  std::size_t n = std::strlen(s);
  if (n > size - 1) {
    n = size - 1;
    // Step back over continuation bytes so that no character is split.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, s, n);
  out[n] = '\0';
}

void history_free(void* items) noexcept {
  std::free(items);
}

Status history_list_conditions(HistoryStore* store, HistoryCondition** out_items,
                               std::size_t* out_count) noexcept {
  if (!store || !store->db || !out_items || !out_count) return StatusInvalidArgument;
  *out_items = nullptr;
  *out_count = 0;
  SqlStatement stmt;
  if (!stmt.prepare(store->db, kListConditions)) return history_failure_of(store->db);
  return collect_rows(
      stmt,
      [](const SqlStatement& s, HistoryCondition& c) noexcept {
        copy_field(c.set_id, s.column_text(0));
        copy_field(c.genre, s.column_text(1));
        copy_field(c.practice, s.column_text(2));
        copy_field(c.judge, s.column_text(3));
        copy_field(c.input_method, s.column_text(4));
        c.time_limit_ms = counter(s, 5);
        c.session_count = s.column_int64(6);
      },
      out_items, out_count);
}

namespace {

// The session list of `condition` (null: all), of local day `day` when it is
// given.
Status list_sessions(HistoryStore* store, const HistoryCondition* condition,
                     const std::int32_t* day, std::uint32_t limit, HistorySessionRow** out_items,
                     std::size_t* out_count) noexcept {
  if (!store || !store->db || !out_items || !out_count) return StatusInvalidArgument;
  *out_items = nullptr;
  *out_count = 0;
  char sql[2048];
  const char* day_filter = !day ? "" : condition ? "AND " : "WHERE ";
  std::snprintf(sql, sizeof sql, "%s%s%s%s%s", kSessionColumns,
                condition ? kHistoryConditionFilter : "", day_filter, day ? kSessionDay : "",
                kSessionOrder);
  SqlStatement stmt;
  if (!stmt.prepare(store->db, sql)) return history_failure_of(store->db);
  if ((condition && !history_bind_condition(stmt, *condition)) ||
      !stmt.bind_int64(6, limit == 0 ? -1 : static_cast<std::int64_t>(limit)) ||
      (day && !stmt.bind_int64(7, *day)))
    return StatusDatabaseError;
  return collect_rows(
      stmt,
      [](const SqlStatement& s, HistorySessionRow& r) noexcept {
        r.id = s.column_int64(0);
        copy_field(r.started_local, s.column_text(1));
        copy_field(r.set_id, s.column_text(2));
        copy_field(r.genre, s.column_text(3));
        copy_field(r.practice, s.column_text(4));
        copy_field(r.judge, s.column_text(5));
        r.time_limit_ms = counter(s, 6);
        r.elapsed_ms = counter(s, 7);
        r.correct_chars = counter(s, 8);
        r.attempts = counter(s, 9);
        r.correct_attempts = counter(s, 10);
        r.misses = counter(s, 11);
        r.corrections = counter(s, 12);
        r.completed = counter(s, 13);
        copy_field(r.started_second, s.column_text(14));
      },
      out_items, out_count);
}

}  // namespace

Status history_list_sessions(HistoryStore* store, const HistoryCondition* condition,
                             std::uint32_t limit, HistorySessionRow** out_items,
                             std::size_t* out_count) noexcept {
  return list_sessions(store, condition, nullptr, limit, out_items, out_count);
}

Status history_list_sessions_of_day(HistoryStore* store, const HistoryCondition* condition,
                                    std::int32_t day, std::uint32_t limit,
                                    HistorySessionRow** out_items,
                                    std::size_t* out_count) noexcept {
  return list_sessions(store, condition, &day, limit, out_items, out_count);
}

Status history_aggregate(HistoryStore* store, const HistoryCondition* condition,
                         HistoryPeriod period, HistoryPoint** out_items,
                         std::size_t* out_count) noexcept {
  if (!store || !store->db || !condition || !out_items || !out_count ||
      static_cast<unsigned>(period) > PeriodMonthly)
    return StatusInvalidArgument;
  *out_items = nullptr;
  *out_count = 0;
  char sql[2048];
  const PeriodSql& p = kPeriods[period];
  std::snprintf(sql, sizeof sql, kAggregateFormat, p.key, p.label, p.moment);
  SqlStatement stmt;
  if (!stmt.prepare(store->db, sql)) return history_failure_of(store->db);
  if (!history_bind_condition(stmt, *condition) || !stmt.bind_u32(6, HISTORY_MIN_COMPARE_MS))
    return StatusDatabaseError;
  HistoryPoint* points = nullptr;
  std::size_t count = 0;
  const Status status = collect_rows(
      stmt,
      [](const SqlStatement& s, HistoryPoint& point) noexcept {
        copy_field(point.label, s.column_text(1));
        point.speed_cpm = history_speed_value(s.column_double(2));
        point.accuracy = history_accuracy_value(s.column_double(3));
        point.session_count = s.column_int64(4);
        point.day = history_day_value(s.column_double(5));
      },
      &points, &count);
  if (status != StatusOk) return status;

  // Summed afresh for every point rather than as a running sum, so that no
  // rounding drift builds up over a long history.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t first = i + 1 > MOVING_AVERAGE_POINTS ? i + 1 - MOVING_AVERAGE_POINTS : 0;
    double sum = 0;
    for (std::size_t j = first; j <= i; ++j) sum += points[j].speed_cpm;
    points[i].moving_average_cpm = sum / static_cast<double>(i + 1 - first);
  }
  *out_items = points;
  *out_count = count;
  return StatusOk;
}

Status history_totals(HistoryStore* store, const HistoryCondition* condition,
                      HistoryTotals* out) noexcept {
  if (!store || !store->db || !out) return StatusInvalidArgument;
  *out = HistoryTotals{};
  char sql[2048];
  std::snprintf(sql, sizeof sql, "%s %s;", kTotals, condition ? kHistoryConditionFilter : "");
  SqlStatement stmt;
  if (!stmt.prepare(store->db, sql)) return history_failure_of(store->db);
  if (condition && !history_bind_condition(stmt, *condition)) return StatusDatabaseError;
  if (const int rc = stmt.step(); rc != SQLITE_ROW) {
    return rc == SQLITE_DONE ? StatusDatabaseError : history_failure_status(rc);
  }
  out->session_count = stmt.column_int64(0);
  out->total_elapsed_ms = history_total_to_int64(stmt.column_double(1));
  out->total_correct_chars = history_total_to_int64(stmt.column_double(2));
  out->total_attempts = history_total_to_int64(stmt.column_double(3));
  return StatusOk;
}
