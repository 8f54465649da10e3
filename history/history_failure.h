// How a failed SQLite call is reported: the one mapping from SQLite's result
// codes to Status that every history operation uses.
#pragma once

#include <sqlite3.h>

#include "core/status.h"

// StatusBusy for SQLITE_BUSY and SQLITE_LOCKED (the file stayed locked by
// another connection beyond the busy timeout: nothing was changed, and the
// same call may succeed later), StatusDiskFull for SQLITE_FULL, and
// StatusDatabaseError for every other failure, SQLITE_NOMEM included (SQLite
// also gives it for a damaged record that claims more than it holds).
// Extended codes count by their primary code. Only failure codes are
// expected here; SQLITE_OK, SQLITE_ROW and SQLITE_DONE also give
// StatusDatabaseError, since the caller asks only after a call did not do
// what it needed.
Status history_failure_status(int rc) noexcept;

// The status of the most recent failed call on `db` (sqlite3_errcode), to be
// asked right after the failure, before a ROLLBACK or any other call replaces
// it. A null connection gives StatusDatabaseError.
Status history_failure_of(sqlite3* db) noexcept;
