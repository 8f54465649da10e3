// Deleting a recorded session and what cascades from it (see the header).
#include "history/history_delete.h"

#include "history/history_failure.h"
#include "history/sql_statement.h"

Status history_delete_session(HistoryStore* store, std::int64_t session_id) noexcept {
  if (!store || !store->db) return StatusInvalidArgument;
  sqlite3* db = store->db;
  // The write lock first, so that a busy file is met before anything is
  // read, and the cascade runs in the same transaction as the delete.
  if (!history_exec(db, "BEGIN IMMEDIATE;")) return history_failure_of(db);
  Status status = StatusOk;
  {
    SqlStatement stmt;
    if (!stmt.prepare(db, "DELETE FROM sessions WHERE id = ?1;") ||
        !stmt.bind_int64(1, session_id)) {
      status = history_failure_of(db);
    } else if (const int rc = stmt.step(); rc != SQLITE_DONE) {
      status = history_failure_status(rc);
    } else if (sqlite3_changes(db) == 0) {
      status = StatusNoData;
    }
  }
  if (status == StatusOk && history_exec(db, "COMMIT;")) return StatusOk;
  if (status == StatusOk) status = history_failure_of(db);
  (void)history_exec(db, "ROLLBACK;");
  return status;
}
