// The mapping from SQLite's result codes to Status (see the header).
#include "history/history_failure.h"

Status history_failure_status(int rc) noexcept {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StatusBusy;
    case SQLITE_FULL:
      return StatusDiskFull;
    default:
      return StatusDatabaseError;
  }
}

Status history_failure_of(sqlite3* db) noexcept {
  return db ? history_failure_status(sqlite3_errcode(db)) : StatusDatabaseError;
}
