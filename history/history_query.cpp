// Read-only queries behind the history window: conditions, session list,
// chart points with their moving average, and totals.
#include "history/history_query.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "history/history_condition_sql.h"
#include "history/history_failure.h"
#include "history/history_local_time.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

namespace {

// Every counter is read through HISTORY_SQL_COUNTER, the time limit of a
// condition included, so that a damaged value can neither overflow a sum nor
// make a condition that lists nothing.
#define TIME_LIMIT HISTORY_SQL_COUNTER("time_limit_ms")
// These macros expand to string literals that join the SQL text around them, and they are
// undefined again once the queries are written.
#define ELAPSED HISTORY_SQL_COUNTER("elapsed_ms")
#define CORRECT_CHARS HISTORY_SQL_COUNTER("correct_chars")
#define ATTEMPTS HISTORY_SQL_COUNTER("attempts")
#define CORRECT_ATTEMPTS HISTORY_SQL_COUNTER("correct_attempts")

// clang-format off
// Grouped by the stored values, in the order of the condition index, which
// holds every column read, and each group named by its newest session's
// category (one row of the table read a group): a long history's sessions
// lie scattered among its events, and reading them all is slow on a cold
// cache. Groups whose time limits count as the same (a damaged value read
// clamped) are then joined.
constexpr const char* kListConditions =
    "SELECT set_id, (SELECT genre FROM sessions AS g WHERE g.id = last), practice, judge, "
    "input_method, limit_ms, n, last, elapsed, correct_chars, attempts FROM ("
    "SELECT set_id, practice, judge, input_method, " TIME_LIMIT " AS limit_ms, "
    "COUNT(*) AS n, MAX(id) AS last, TOTAL(" ELAPSED ") AS elapsed, "
    "TOTAL(" CORRECT_CHARS ") AS correct_chars, TOTAL(" ATTEMPTS ") AS attempts "
    "FROM sessions INDEXED BY sessions_condition_started "
    "GROUP BY set_id, practice, judge, input_method, time_limit_ms);";

#define LOCAL_START HISTORY_SQL_LOCAL("started_at")
#define LOCAL_FIRST HISTORY_SQL_LOCAL("MIN(started_at)")
constexpr const char* kSessionColumns =
    "SELECT id, strftime('%Y-%m-%d %H:%M', " LOCAL_START "), set_id, genre, practice, "
    "judge, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, misses, "
    "corrections, completed, " LOCAL_START " "
    "FROM sessions ";
constexpr const char* kSessionOrder = "ORDER BY started_at DESC, id DESC LIMIT ?6;";
// Pages: the page's sessions are found in an index alone (the start-time
// index, or the condition index, which holds the start time too), and only
// they are then read from the table. ?8 the session the page goes on from,
// ?9 the sessions passed over.
constexpr const char* kPageIds = "WHERE id IN (SELECT id FROM sessions ";
constexpr const char* kAfterKey =
    "(started_at, id) < ((SELECT started_at FROM sessions WHERE id = ?8), ?8) "
    "ORDER BY started_at DESC, id DESC LIMIT ?6) ";
constexpr const char* kFromNewest = "ORDER BY started_at DESC, id DESC LIMIT ?6 OFFSET ?9) ";
constexpr const char* kFromOldest = "ORDER BY started_at ASC, id ASC LIMIT ?6 OFFSET ?9) ";
// ?7: a local day, numbered from 1970-01-01.
// ?10, ?11: a range of stored start times around the day.
constexpr const char* kSessionDay =
    "started_at >= ?10 AND started_at < ?11 AND date(" LOCAL_START ") = date(?7 * 86400, 'unixepoch') ";

// TOTAL rather than SUM: a real sum cannot overflow, where a SUM of integers
// fails the whole query.
constexpr const char* kAggregateFormat =
    "SELECT %s AS k, %s, TOTAL(" CORRECT_CHARS ") * 60000.0 / TOTAL(" ELAPSED "), "
    "CASE WHEN TOTAL(" ATTEMPTS ") > 0 "
    "THEN TOTAL(" CORRECT_ATTEMPTS ") * 100.0 / TOTAL(" ATTEMPTS ") ELSE -1 END, "
    "COUNT(*), julianday(%s) - 2440587.5 FROM sessions WHERE set_id = ?1 AND practice = ?2 AND judge = ?3 AND "
    "input_method = ?4 AND " TIME_LIMIT " = ?5 AND " ELAPSED " >= ?6 GROUP BY k ORDER BY k;";

// There is no closing semicolon, because history_totals may append the filter.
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
    {"started_at || printf('%012d', id)", "strftime('%m/%d %H:%M', " LOCAL_FIRST ")", LOCAL_FIRST},
    {"date(" LOCAL_START ")", "date(" LOCAL_FIRST ")", "date(" LOCAL_FIRST ")"},
    {"date(" LOCAL_START ", 'weekday 0', '-6 days')",
     "date(" LOCAL_FIRST ", 'weekday 0', '-6 days')",
     "date(" LOCAL_FIRST ", 'weekday 0', '-6 days')"},
    {"strftime('%Y-%m', " LOCAL_START ")", "strftime('%Y-%m', " LOCAL_FIRST ")",
     "strftime('%Y-%m-01', " LOCAL_FIRST ")"},
};
#undef LOCAL_START
#undef LOCAL_FIRST
// This catches a period added at the end of the enum without its SQL, but not two entries in the
// wrong order.
static_assert(std::size(kPeriods) == PeriodMonthly + 1);

// The size comes from the array type, so passing a plain pointer does not compile.
template <std::size_t N>
void copy_field(char (&field)[N], const unsigned char* text) noexcept {
  history_copy_text(field, N, text);
}

// SQLite integers have 64 bits; a bare cast to 32 would turn 4294967296 into 0, so the value goes
// through history_counter.
std::uint32_t counter(const SqlStatement& stmt, int column) noexcept {
  return history_counter(stmt.column_int64(column));
}

// Steps `stmt` and fills one record per row with `fill`, into a malloc'ed
// array that starts at 32 records and doubles. On success the array (null
// when there were no rows) and its count go to the caller.
template <class Record, class Fill>
Status collect_rows(SqlStatement& stmt, Fill fill, Record** out_items,
                    std::size_t* out_count) noexcept {
  // realloc moves records as bytes and memset clears them, which is only valid for such types.
  static_assert(std::is_trivially_copyable_v<Record>);
  Record* items = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    // The first row allocates 32 records, the 33rd grows the array to 64 and the 65th to 128.
    // Without rows nothing is allocated and `items` stays null.
    if (count == capacity) {
      const std::size_t grown = capacity == 0 ? 32 : capacity * 2;
      // The result goes into its own pointer because a failed realloc leaves the old block
      // allocated, and it must still be freed.
      void* bigger = std::realloc(items, grown * sizeof(Record));
      if (!bigger) {
        std::free(items);
        return StatusOutOfMemory;
      }
      items = static_cast<Record*>(bigger);
      capacity = grown;
    }
    Record& record = items[count++];
    // Memory from realloc is uninitialised. Clearing it gives fields that `fill` does not set,
    // such as moving_average_cpm, a defined value.
    std::memset(&record, 0, sizeof record);
    fill(stmt, record);
  }
  // A query that fails part-way gives up the rows read so far, so the caller gets a complete list
  // or none.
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
  // s[n] is the first byte dropped; if it is a continuation byte, the cut falls inside a
  // character. "aé" is the bytes 61 C3 A9: with size 3, n starts at 2 on A9, steps back to 1 on C3
  // and stops, leaving "a".
  if (n > size - 1) {
    n = size - 1;
    // Step back over continuation bytes so that no character is split.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// Releases the arrays that the list and aggregate functions hand out, with the free that matches
// their realloc. Null is allowed, so an empty result needs no special case.
void history_free(void* items) noexcept {
  std::free(items);
}

namespace {

// One condition as the grouped rows add up to it.
struct ConditionSums {
  std::string genre;
  std::uint32_t time_limit_ms = 0;
  std::int64_t sessions = 0;
  std::int64_t last_id = 0;
  double elapsed = 0, correct_chars = 0, attempts = 0;
};

std::string text_of(const SqlStatement& s, int column) {
  const unsigned char* text = s.column_text(column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(s.get(), column)))
              : std::string();
}

Status list_conditions(sqlite3* db, HistoryCondition** out_items, std::size_t* out_count) {
  SqlStatement stmt;
  if (!stmt.prepare(db, kListConditions)) return history_failure_of(db);
  // Keyed by set id, practice, judge, input method and the time limit read
  // clamped.
  using Key = std::tuple<std::string, std::string, std::string, std::string, std::uint32_t>;
  std::map<Key, ConditionSums> found;
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    const std::uint32_t limit = counter(stmt, 5);
    ConditionSums& c =
        found[Key{text_of(stmt, 0), text_of(stmt, 2), text_of(stmt, 3), text_of(stmt, 4), limit}];
    const std::int64_t last = stmt.column_int64(7);
    if (c.sessions == 0 || last > c.last_id) {
      c.genre = text_of(stmt, 1);  // the newest session's
      c.last_id = last;
    }
    c.time_limit_ms = limit;
    c.sessions += stmt.column_int64(6);
    c.elapsed += stmt.column_double(8);
    c.correct_chars += stmt.column_double(9);
    c.attempts += stmt.column_double(10);
  }
  if (rc != SQLITE_DONE) return history_failure_status(rc);
  if (found.empty()) return StatusOk;
  // The condition used most recently first.
  std::vector<std::pair<const Key*, const ConditionSums*>> order;
  order.reserve(found.size());
  for (const auto& [key, sums] : found) order.emplace_back(&key, &sums);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.second->last_id > b.second->last_id; });
  auto* items = static_cast<HistoryCondition*>(std::calloc(order.size(), sizeof(HistoryCondition)));
  if (items == nullptr) return StatusOutOfMemory;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Key& key = *order[i].first;
    const ConditionSums& sums = *order[i].second;
    HistoryCondition& c = items[i];
    const auto copy = [](auto& field, const std::string& text) {
      history_copy_text(field, sizeof field, reinterpret_cast<const unsigned char*>(text.c_str()));
    };
    copy(c.set_id, std::get<0>(key));
    copy(c.genre, sums.genre);
    copy(c.practice, std::get<1>(key));
    copy(c.judge, std::get<2>(key));
    copy(c.input_method, std::get<3>(key));
    c.time_limit_ms = sums.time_limit_ms;
    c.session_count = sums.sessions;
    c.total_elapsed_ms = history_total_to_int64(sums.elapsed);
    c.total_correct_chars = history_total_to_int64(sums.correct_chars);
    c.total_attempts = history_total_to_int64(sums.attempts);
  }
  *out_items = items;
  *out_count = order.size();
  return StatusOk;
}

}  // namespace

Status history_list_conditions(HistoryStore* store, HistoryCondition** out_items,
                               std::size_t* out_count) noexcept {
  if (!store || !store->db || !out_items || !out_count) return StatusInvalidArgument;
  *out_items = nullptr;
  *out_count = 0;
  try {
    return list_conditions(store->db, out_items, out_count);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

namespace {

Status collect_session_rows(SqlStatement& stmt, HistorySessionRow** out_items,
                            std::size_t* out_count) noexcept {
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
  // The day's sessions are found in the start-time index: within two days
  // of it on either side in UTC, whatever the zone, then by their local day.
  char from[HISTORY_TIME_TEXT_SIZE];
  char to[HISTORY_TIME_TEXT_SIZE];
  if (day) {
    history_format_utc((static_cast<std::int64_t>(*day) - 2) * 86400, from);
    history_format_utc((static_cast<std::int64_t>(*day) + 3) * 86400, to);
  }
  if ((condition && !history_bind_condition(stmt, *condition)) ||
      !stmt.bind_int64(6, limit == 0 ? -1 : static_cast<std::int64_t>(limit)) ||
      (day && (!stmt.bind_int64(7, *day) || !stmt.bind_text(10, from) || !stmt.bind_text(11, to))))
    return StatusDatabaseError;
  return collect_session_rows(stmt, out_items, out_count);
}

enum class PageFrom { Key, Newest, Oldest };

// One page, newest first, read by key (after the session `after_id`) or
// counted off `skip` sessions from the newest or the oldest end.
Status read_page(HistoryStore* store, const HistoryCondition* condition, PageFrom from,
                 std::int64_t after_id, std::int64_t skip, std::int64_t limit,
                 HistorySessionRow** out_items, std::size_t* out_count) noexcept {
  const bool by_key = from == PageFrom::Key;
  char sql[2048];
  std::snprintf(sql, sizeof sql, "%s%s%s%s%s%s", kSessionColumns, kPageIds,
                condition ? kHistoryConditionFilter : "",
                by_key ? (condition ? "AND " : "WHERE ") : "",
                by_key                     ? kAfterKey
                : from == PageFrom::Oldest ? kFromOldest
                                           : kFromNewest,
                "ORDER BY started_at DESC, id DESC;");
  SqlStatement stmt;
  if (!stmt.prepare(store->db, sql)) return history_failure_of(store->db);
  if ((condition && !history_bind_condition(stmt, *condition)) || !stmt.bind_int64(6, limit) ||
      !stmt.bind_int64(by_key ? 8 : 9, by_key ? after_id : skip))
    return StatusDatabaseError;
  return collect_session_rows(stmt, out_items, out_count);
}

}  // namespace

Status history_list_session_page(HistoryStore* store, const HistoryCondition* condition,
                                 const HistorySessionPage& page, HistorySessionRow** out_items,
                                 std::size_t* out_count) noexcept {
  if (!store || !store->db || !out_items || !out_count || page.first < 0) {
    return StatusInvalidArgument;
  }
  *out_items = nullptr;
  *out_count = 0;
  if (page.limit == 0) return StatusOk;
  const std::int64_t wanted =
      std::min<std::int64_t>(page.limit, std::max<std::int64_t>(page.total - page.first, 0));
  if (page.after_id != 0) {
    const Status status = read_page(store, condition, PageFrom::Key, page.after_id, 0, page.limit,
                                    out_items, out_count);
    // Short only when the session it goes on from is gone (deleted
    // meanwhile): the page is then counted off instead.
    if (status != StatusOk || static_cast<std::int64_t>(*out_count) >= wanted) return status;
    history_free(*out_items);
    *out_items = nullptr;
    *out_count = 0;
  }
  // Past the middle the list is counted from its oldest end.
  if (page.first > page.total / 2) {
    if (wanted == 0) return StatusOk;
    return read_page(store, condition, PageFrom::Oldest, 0, page.total - page.first - wanted,
                     wanted, out_items, out_count);
  }
  return read_page(store, condition, PageFrom::Newest, 0, page.first, page.limit, out_items,
                   out_count);
}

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
