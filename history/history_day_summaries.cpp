// Summing the per-session summaries of a selection per local day.
#include "history/history_day_summaries.h"

#include <span>
#include <string_view>
#include <vector>

#include "history/history_failure.h"
#include "history/history_local_time.h"
#include "history/history_summary.h"
#include "history/sql_statement.h"

namespace {

// ?1: set id or NULL; ?2: input method or NULL; ?3: the earliest start as
// stored text, '' for all. Naming set_id alone when one is given lets SQLite
// find the set's sessions through the sessions_condition index. Columns:
// session id, local day, judge, summary format, summary, input method, the
// bound of its events.
#define DAY_SUMMARIES(SET_FILTER)                                                 \
  "SELECT s.id, CAST(julianday(date(" HISTORY_SQL_LOCAL(                          \
      "s.started_at") ")) - 2440587.5 AS INTEGER), "                              \
  "s.judge, m.format, m.summary, s.input_method, " HISTORY_SESSION_EVENTS_SQL     \
  " FROM sessions AS s LEFT JOIN session_summaries AS m ON m.session_id = s.id "  \
  "WHERE " SET_FILTER                                                             \
  " AND (?2 IS NULL OR s.input_method = ?2) AND s.started_at >= ?3 "              \
  "ORDER BY s.id;"
constexpr const char* kEverySet = DAY_SUMMARIES("(?1 IS NULL OR s.set_id = ?1)");
constexpr const char* kOneSet = DAY_SUMMARIES("s.set_id = ?1");
#undef DAY_SUMMARIES

struct Unsummarised {
  std::int64_t id;
  std::int32_t day;
  bool free_judge;
};

Status sum(sqlite3* db, const HistorySummaryFilter& filter, HistoryDayTallyFor tally_for,
           void* context) {
  char since[HISTORY_TIME_TEXT_SIZE] = {};
  if (filter.since) history_format_utc(filter.since_unix, since);
  std::vector<Unsummarised> unsummarised;
  {
    SqlStatement s;
    if (!s.prepare(db, filter.set_id != nullptr ? kOneSet : kEverySet)) {
      return history_failure_of(db);
    }
    if ((filter.set_id != nullptr && !s.bind_text(1, filter.set_id)) ||
        (filter.input_method != nullptr && !s.bind_text(2, filter.input_method)) ||
        !s.bind_text(3, since)) {
      return StatusDatabaseError;
    }
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      if (s.column_is_null(1)) continue;  // a start time that is not a date
      const std::int64_t id = s.column_int64(0);
      const auto day = static_cast<std::int32_t>(s.column_int64(1));
      SessionTally* tally = tally_for(context, day);
      if (tally == nullptr) return StatusOutOfMemory;
      // A key's history asks about characters, keys and kana units only.
      if (!history_summary_add_row(s.get(), HistorySummaryColumns{3, 4, 5, 6}, id, tally, false)) {
        unsummarised.push_back({id, day, s.column_view(2) == "free"});
      }
    }
    if (rc != SQLITE_DONE) return history_failure_status(rc);
  }
  for (const Unsummarised& u : unsummarised) {
    SessionTally* tally = tally_for(context, u.day);
    if (tally == nullptr) return StatusOutOfMemory;
    if (const Status st = history_summary_scan_session(db, u.id, u.free_judge, tally);
        st != StatusOk) {
      return st;
    }
  }
  return StatusOk;
}

}  // namespace

Status history_tally_by_day(HistoryStore* store, const HistorySummaryFilter& filter,
                            HistoryDayTallyFor tally_for, void* context) noexcept {
  if (store == nullptr || store->db == nullptr || tally_for == nullptr) {
    return StatusInvalidArgument;
  }
  sqlite3* db = store->db;
  return history_in_read_transaction(db, [&] { return sum(db, filter, tally_for, context); });
}
