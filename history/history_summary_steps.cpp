// Summarising the sessions that need a summary a slice at a time, the mark
// that says none is left, and the count of those that wait.
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_failure.h"
#include "history/history_summary.h"
#include "history/history_summary_scan.h"
#include "history/sql_statement.h"

namespace {

// Set in `meta` to the summary format once every session has a usable
// summary, so that a history summarised long ago is not searched again at
// every start. Recording writes each new session's summary with it. A merge
// sets it to a negative number, one lower at each merge, so that a pass of
// the summary steps that began before the merge knows that it missed it.
constexpr const char* kCompleteKey = "summaries_complete";

// Sessions looked at in one step while searching for the next one to
// summarise, newest first: a long run of summarised sessions is passed over
// in several short steps.
constexpr int kSearchRows = 256;
// Summaries written in one transaction at most, and their bytes.
constexpr std::size_t kWriteBatchSessions = 32;
constexpr std::size_t kWriteBatchBytes = 256 * 1024;

constexpr const char* kSearchSql = "SELECT s.id, " HISTORY_SUMMARY_NEEDED_SQL
                                   ", s.judge FROM sessions AS s "
                                   "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
                                   "WHERE s.id < ?1 ORDER BY s.id DESC LIMIT ?2;";
constexpr const char* kNeededAboveSql =
    "SELECT 1 FROM sessions AS s LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE s.id > ?1 AND " HISTORY_SUMMARY_NEEDED_SQL " LIMIT 1;";
constexpr const char* kPendingCountSql =
    "SELECT COUNT(*) FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id WHERE " HISTORY_SUMMARY_NEEDED_SQL ";";
// The session must still be the one whose events were read (no other
// session has taken its id) and still need its summary: another instance
// may have summarised, deleted or replaced it meanwhile.
constexpr const char* kStoreGuardedSql =
    "INSERT OR REPLACE INTO session_summaries(session_id, format, summary) "
    "SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE s.id = ?1 AND s.started_at IS ?4 AND s.set_id IS ?5 AND " HISTORY_SUMMARY_NEEDED_SQL
    ");";
constexpr const char* kFingerprintSql = "SELECT started_at, set_id FROM sessions WHERE id = ?1;";

// The mark's value; 0 when there is none.
Status read_mark(sqlite3* db, std::int64_t* mark) noexcept {
  *mark = 0;
  SqlStatement s;
  if (!s.prepare(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?1;") ||
      !s.bind_text(1, kCompleteKey))
    return history_failure_of(db);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return StatusOk;
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  *mark = s.column_int64(0);
  return StatusOk;
}

Status mark_complete(sqlite3* db) noexcept {
  SqlStatement s;
  if (!s.prepare(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2);") ||
      !s.bind_text(1, kCompleteKey) || !s.bind_int64(2, HISTORY_SUMMARY_FORMAT))
    return history_failure_of(db);
  return s.step() == SQLITE_DONE ? StatusOk : history_failure_of(db);
}

Status count_pending(sqlite3* db, std::int64_t* out_count) noexcept {
  SqlStatement s;
  if (!s.prepare(db, kPendingCountSql)) return history_failure_of(db);
  const int rc = s.step();
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  *out_count = s.column_int64(0);
  return StatusOk;
}

// Changes whenever another connection has committed to the file.
Status data_version(sqlite3* db, std::int64_t* version) noexcept {
  int found = 0;
  const Status s = history_query_int64(db, "PRAGMA data_version;", version, &found);
  return s == StatusOk && !found ? StatusDatabaseError : s;
}

std::string column_text(const SqlStatement& s, int column) {
  const unsigned char* text = s.column_text(column);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool is_free_judge(const SqlStatement& s, int column) {
  const auto* judge = reinterpret_cast<const char*>(s.column_text(column));
  return judge != nullptr && std::string_view(judge) == "free";
}

// Runs `body` in one transaction begun with `begin`; a failure, or memory
// running out, rolls it back.
template <class Body>
Status in_transaction(sqlite3* db, const char* begin, Body body) noexcept {
  const int rc = sqlite3_exec(db, begin, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return history_failure_status(rc);
  Status st = StatusOutOfMemory;
  try {
    st = body();
  } catch (const std::bad_alloc&) {
    st = StatusOutOfMemory;
  }
  if (st == StatusOk) {
    const int commit = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    if (commit != SQLITE_OK) st = history_failure_status(commit);
  }
  if (st != StatusOk) (void)history_exec(db, "ROLLBACK;");
  return st;
}

}  // namespace

// A pass goes from the newest session to the oldest, a few at a time,
// summarising each that needs it. It ends by marking the history when it
// found none and nothing can have come in since it began: no other
// connection wrote, no merge changed the mark, and no session newer than
// the newest it began with needs a summary.
struct HistorySummaryWork {
  bool in_pass = false;
  std::int64_t below = 0;     // the search goes on below this id
  std::int64_t pass_top = 0;  // the newest session when the pass began
  std::int64_t pass_version = 0;
  std::int64_t pass_mark = 0;
  bool pass_found = false;

  bool at_oldest = false;  // the pass has looked at its oldest session

  // The session being read, and whether its events are all read.
  bool in_session = false;
  bool read_all = false;
  std::string started_at;
  std::string set_id;
  std::unique_ptr<SessionTally> tally;
  SummaryScan scan;

  // Summaries made and waiting to be written together: each write waits for
  // the disk twice (the journal, then the file), so one write takes many.
  struct Ready {
    std::int64_t session_id;
    std::string started_at;
    std::string set_id;
    std::string bytes;
  };
  std::vector<Ready> ready;
  std::size_t ready_bytes = 0;
  std::size_t batch = kWriteBatchSessions;

  // Sessions written, for history_summarise_pending.
  std::uint64_t sessions_written = 0;
};

namespace {

Status begin_pass(sqlite3* db, HistorySummaryWork& w) {
  std::int64_t top = 0;
  int found = 0;
  Status s = history_query_int64(db, "SELECT MAX(id) FROM sessions;", &top, &found);
  if (s == StatusOk) s = read_mark(db, &w.pass_mark);
  if (s == StatusOk) s = data_version(db, &w.pass_version);
  if (s != StatusOk) return s;
  w.in_pass = true;
  w.below = std::numeric_limits<std::int64_t>::max();
  w.pass_top = top;
  w.pass_found = false;
  return StatusOk;
}

Status begin_session(sqlite3* db, HistorySummaryWork& w, std::int64_t id, bool free_judge) {
  SqlStatement s;
  if (!s.prepare(db, kFingerprintSql) || !s.bind_int64(1, id)) return history_failure_of(db);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return StatusOk;  // gone already
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  w.started_at = column_text(s, 0);
  w.set_id = column_text(s, 1);
  w.tally = std::make_unique<SessionTally>();
  w.scan.begin(id, free_judge, w.tally.get());
  w.in_session = true;
  w.read_all = false;
  return StatusOk;
}

// Looks at the next sessions of the pass and starts the first that needs a
// summary; *at_oldest once the oldest has been looked at.
Status search(sqlite3* db, HistorySummaryWork& w, bool* at_oldest) {
  SqlStatement s;
  if (!s.prepare(db, kSearchSql) || !s.bind_int64(1, w.below) || !s.bind_int64(2, kSearchRows))
    return history_failure_of(db);
  int rows = 0;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    ++rows;
    w.below = s.column_int64(0);
    if (s.column_int64(1) == 0) continue;
    w.pass_found = true;
    return begin_session(db, w, w.below, is_free_judge(s, 2));
  }
  if (rc != SQLITE_DONE) return history_failure_status(rc);
  *at_oldest = rows < kSearchRows;
  return StatusOk;
}

// Writes the summaries made so far in one transaction; a busy file keeps
// them for the next step.
Status write_ready(sqlite3* db, HistorySummaryWork& w) {
  const Status st = in_transaction(db, "BEGIN IMMEDIATE;", [&] {
    SqlStatement s;
    if (!s.prepare(db, kStoreGuardedSql)) return history_failure_of(db);
    for (const HistorySummaryWork::Ready& r : w.ready) {
      s.reset();
      if (!s.bind_int64(1, r.session_id) || !s.bind_int64(2, HISTORY_SUMMARY_FORMAT) ||
          sqlite3_bind_blob(s.get(), 3, r.bytes.data(), static_cast<int>(r.bytes.size()),
                            SQLITE_TRANSIENT) != SQLITE_OK ||
          !s.bind_text(4, r.started_at.c_str()) || !s.bind_text(5, r.set_id.c_str()) ||
          s.step() != SQLITE_DONE)
        return history_failure_of(db);
    }
    return StatusOk;
  });
  if (st != StatusOk) return st;
  w.sessions_written += w.ready.size();
  w.ready.clear();
  w.ready_bytes = 0;
  return StatusOk;
}

// The session just read to its end joins the summaries that wait.
void finish_session(HistorySummaryWork& w) {
  std::string bytes;
  history_summary_encode(*w.tally, &bytes);
  w.ready.reserve(w.ready.size() + 1);
  const std::size_t size = bytes.size();
  w.ready.push_back(HistorySummaryWork::Ready{w.scan.session_id(), std::move(w.started_at),
                                              std::move(w.set_id), std::move(bytes)});
  w.ready_bytes += size;
  w.in_session = false;
  w.tally.reset();
}

// Memory ran out while the session was read: an event may be half counted,
// so its tally is dropped and the search takes the session up again.
void drop_session(HistorySummaryWork& w) noexcept {
  const std::int64_t id = w.scan.session_id();
  w.below = id == std::numeric_limits<std::int64_t>::max() ? id : id + 1;
  w.in_session = false;
  w.tally.reset();
}

// The end of a pass: marks the history when the pass found nothing to do
// and nothing came in meanwhile; otherwise the next step begins a new pass.
Status end_pass(sqlite3* db, HistorySummaryWork& w, bool* finished) {
  w.in_pass = false;
  if (w.pass_found) return StatusOk;
  std::int64_t version = 0;
  if (const Status s = data_version(db, &version); s != StatusOk || version != w.pass_version)
    return s;
  return in_transaction(db, "BEGIN IMMEDIATE;", [&] {
    std::int64_t mark = 0;
    Status st = read_mark(db, &mark);
    if (st != StatusOk || mark != w.pass_mark) return st;
    SqlStatement s;
    if (!s.prepare(db, kNeededAboveSql) || !s.bind_int64(1, w.pass_top))
      return history_failure_of(db);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return StatusOk;  // a session came in: the next pass takes it
    if (rc != SQLITE_DONE) return history_failure_status(rc);
    st = mark_complete(db);
    *finished = st == StatusOk;
    return st;
  });
}

Status step(sqlite3* db, HistorySummaryWork& w, std::uint32_t event_budget, bool* finished) {
  const bool full = w.ready.size() >= w.batch || w.ready_bytes >= kWriteBatchBytes;
  if (!w.ready.empty() && (full || w.at_oldest)) return write_ready(db, w);
  if (w.at_oldest) {
    w.at_oldest = false;
    return end_pass(db, w, finished);
  }
  return in_transaction(db, "BEGIN;", [&]() -> Status {
    if (!w.in_pass) {
      const Status begun = begin_pass(db, w);
      if (begun != StatusOk) return begun;
    }
    if (!w.in_session) {
      const Status searched = search(db, w, &w.at_oldest);
      if (searched != StatusOk || !w.in_session) return searched;
    }
    try {
      const Status read = w.scan.read(db, event_budget, &w.read_all);
      if (read == StatusOk && w.read_all) finish_session(w);
      return read;
    } catch (const std::bad_alloc&) {
      drop_session(w);
      return StatusOutOfMemory;
    }
  });
}

}  // namespace

HistorySummaryWork* history_summary_work_create() noexcept {
  try {
    return std::make_unique<HistorySummaryWork>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void history_summary_work_free(HistorySummaryWork* work) noexcept {
  std::unique_ptr<HistorySummaryWork> owned(work);
}

Status history_summary_step(HistoryStore* store, HistorySummaryWork* work,
                            std::uint32_t event_budget, bool* out_finished) noexcept {
  if (store == nullptr || store->db == nullptr || work == nullptr) return StatusInvalidArgument;
  bool finished = false;
  Status st = StatusOk;
  try {
    std::int64_t mark = 0;
    st = read_mark(store->db, &mark);
    if (st == StatusOk && mark == HISTORY_SUMMARY_FORMAT) {
      finished = true;
      work->in_session = work->in_pass = work->at_oldest = false;
      work->tally.reset();
      work->ready.clear();
      work->ready_bytes = 0;
    } else if (st == StatusOk) {
      st = step(store->db, *work, event_budget, &finished);
    }
  } catch (const std::bad_alloc&) {
    st = StatusOutOfMemory;
  }
  if (out_finished != nullptr) *out_finished = st == StatusOk && finished;
  return st;
}

Status history_summarise_pending(HistoryStore* store, std::uint32_t event_budget,
                                 std::int64_t* out_remaining) noexcept {
  if (store == nullptr || store->db == nullptr) return StatusInvalidArgument;
  HistorySummaryWorkPtr work(history_summary_work_create());
  if (!work) return StatusOutOfMemory;
  work->batch = 1;  // each session written as soon as it is read
  bool finished = false;
  while (!finished && (work->sessions_written == 0 || work->scan.events_read() < event_budget)) {
    const Status st =
        history_summary_step(store, work.get(), HISTORY_SUMMARY_STEP_EVENTS, &finished);
    if (st != StatusOk) return st;
  }
  if (out_remaining == nullptr) return StatusOk;
  if (finished) {
    *out_remaining = 0;
    return StatusOk;
  }
  return count_pending(store->db, out_remaining);
}

Status history_summary_pending_count(HistoryStore* store, std::int64_t* out_count) noexcept {
  if (store == nullptr || store->db == nullptr || out_count == nullptr) {
    return StatusInvalidArgument;
  }
  std::int64_t mark = 0;
  if (const Status read = read_mark(store->db, &mark); read != StatusOk) return read;
  if (mark == HISTORY_SUMMARY_FORMAT) {
    *out_count = 0;
    return StatusOk;
  }
  return count_pending(store->db, out_count);
}

Status history_summary_mark_incomplete(sqlite3* db) noexcept {
  if (db == nullptr) return StatusInvalidArgument;
  std::int64_t mark = 0;
  if (const Status read = read_mark(db, &mark); read != StatusOk) return read;
  SqlStatement s;
  if (!s.prepare(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2);") ||
      !s.bind_text(1, kCompleteKey) || !s.bind_int64(2, (mark < 0 ? mark : 0) - 1))
    return history_failure_of(db);
  return s.step() == SQLITE_DONE ? StatusOk : history_failure_of(db);
}
