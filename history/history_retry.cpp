// Opening and saving with a short wait for another program's lock (see the
// header).
#include "history/history_retry.h"

#include "history/history_failure.h"
#include "history/history_vfs.h"

namespace {

// Owns the connection of the look at the lock.
struct ProbeConnection {
  sqlite3* db = nullptr;
  ProbeConnection() = default;
  ProbeConnection(const ProbeConnection&) = delete;
  ProbeConnection& operator=(const ProbeConnection&) = delete;
  ~ProbeConnection() { sqlite3_close(db); }  // null-safe
};

// False when another connection holds the write lock of the file at `path`
// (or a lock that keeps writers out) beyond `wait_ms`. A file that cannot be
// opened for writing, or is not a database, counts as free: history_open
// then says what is wrong with it. BEGIN IMMEDIATE takes the locks without
// reading the schema, so nothing stored in the file is looked at here.
bool write_lock_free(const char* path, int wait_ms) noexcept {
  ProbeConnection probe;
  // Taking the lock may roll a journal back: through the history's own
  // layer, which leaves links alone (history_open then refuses them).
  if (history_files_are_own(path) != StatusOk ||
      sqlite3_open_v2(path, &probe.db, SQLITE_OPEN_READWRITE, history_vfs_name()) != SQLITE_OK)
    return true;
  sqlite3_busy_timeout(probe.db, wait_ms);
  const int rc = sqlite3_exec(probe.db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    (void)sqlite3_exec(probe.db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return true;
  }
  return history_failure_status(rc) != StatusBusy;
}

}  // namespace

Status history_open_when_free(HistoryStore** out_store, const char* path, int wait_ms) noexcept {
  if (!out_store || !path) return StatusInvalidArgument;
  *out_store = nullptr;
  if (!write_lock_free(path, wait_ms)) return StatusBusy;
  return history_open(out_store, path);
}

Status history_save_session_briefly(HistoryStore* store, const SessionRecordInfo* info,
                                    const PracticeSession* session, int wait_ms,
                                    std::int64_t* out_session_id) noexcept {
  if (!store || !store->db) return StatusInvalidArgument;
  const HistoryBriefWait brief(store, wait_ms);
  return history_save_session(store, info, session, out_session_id);
}
