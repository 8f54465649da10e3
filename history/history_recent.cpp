// The newest sessions of one kind of practice, their tallies and their
// keystrokes, for guided training.
#include "history/history_recent.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <vector>

#include "history/history_failure.h"
#include "history/history_summary.h"
#include "history/sql_statement.h"

namespace {

// The newest sessions of one judge mode. The five columns of the condition
// index are all given, so SQLite walks the index backwards by id and stops
// at the limit, however many sessions the history holds.
// ?1 set id, ?2 practice, ?3 judge, ?4 input method, ?5 limit.
constexpr const char kNewestSql[] =
    "SELECT s.id, s.set_version, m.format, m.summary, " HISTORY_SESSION_EVENTS_SQL
    ", s.input_method "
    "FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE s.set_id = ?1 AND s.practice = ?2 AND s.judge = ?3 AND s.input_method = ?4 "
    "AND s.time_limit_ms = 0 ORDER BY s.id DESC LIMIT ?5;";
// ?1 session id.
constexpr const char kEventsSql[] =
    "SELECT problem_seq, kind, correct, actual, t_ms FROM events WHERE session_id = ?1 "
    "ORDER BY seq;";

// One judge mode's newest sessions, stepped one row at a time.
struct SessionCursor {
  SqlStatement st;
  bool free_judge = false;
  bool has_row = false;

  bool open(sqlite3* db, const HistoryRecentQuery& q, const char* judge) noexcept {
    free_judge = std::strcmp(judge, "free") == 0;
    return st.prepare(db, kNewestSql) && st.bind_text(1, q.set_id) && st.bind_text(2, q.practice) &&
           st.bind_text(3, judge) && st.bind_text(4, q.input_method) &&
           st.bind_int64(5, q.max_sessions) && advance();
  }
  bool advance() noexcept {
    const int rc = st.step();
    has_row = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }
  std::int64_t id() const noexcept { return st.column_int64(0); }
};

// Both judge modes' newest sessions merged by id, newest first; the ids read
// are kept for the keystrokes.
Status read_sessions(sqlite3* db, const HistoryRecentQuery& q, const HistoryRecentReader& reader,
                     std::vector<std::int64_t>* sessions) {
  SessionCursor strict, free;
  if (!strict.open(db, q, "strict") || !free.open(db, q, "free")) return history_failure_of(db);
  for (std::uint32_t n = 0; n < q.max_sessions && (strict.has_row || free.has_row); ++n) {
    SessionCursor& c = !free.has_row || (strict.has_row && strict.id() > free.id()) ? strict : free;
    const std::int64_t id = c.id();
    sessions->push_back(id);
    auto tally = std::make_unique<SessionTally>();
    if (!history_summary_add_row(c.st.get(), HistorySummaryColumns{2, 3, 5, 4}, id, tally.get())) {
      tally = std::make_unique<SessionTally>();
      const Status s = history_summary_scan_session(db, id, c.free_judge, tally.get());
      if (s != StatusOk) return s;
    }
    reader.session(reader.context, id, c.st.column_view(1), *tally);
    if (!c.advance()) return history_failure_of(db);
  }
  return StatusOk;
}

Status read_events(sqlite3* db, const HistoryRecentQuery& q, const HistoryRecentReader& reader,
                   const std::vector<std::int64_t>& sessions) {
  SqlStatement st;
  if (!st.prepare(db, kEventsSql)) return history_failure_of(db);
  std::uint32_t events = 0;
  for (const std::int64_t id : sessions) {
    if (events >= q.event_budget) break;
    st.reset();
    if (!st.bind_int64(1, id)) return history_failure_of(db);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      ++events;
      const HistoryRecentEvent e{id,
                                 st.column_u32(0),
                                 static_cast<std::uint8_t>(st.column_int64(1)),
                                 st.column_int64(2) != 0,
                                 st.column_u32(3),
                                 st.column_u32(4)};
      reader.event(reader.context, e);
    }
    if (rc != SQLITE_DONE) return history_failure_of(db);
  }
  return StatusOk;
}

}  // namespace

Status history_read_recent(HistoryStore* store, const HistoryRecentQuery& query,
                           const HistoryRecentReader& reader) noexcept {
  if (!history_is_open(store) || query.set_id == nullptr || query.practice == nullptr ||
      query.input_method == nullptr || reader.session == nullptr || reader.event == nullptr) {
    return StatusInvalidArgument;
  }
  sqlite3* db = store->db;
  return history_in_read_transaction(db, [&] {
    std::vector<std::int64_t> sessions;
    const Status s = read_sessions(db, query, reader, &sessions);
    return s == StatusOk ? read_events(db, query, reader, sessions) : s;
  });
}
