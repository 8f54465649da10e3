// Deleting one recorded session, with everything the history keeps of it.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "history/history_store.h"

// Deletes the session `session_id` in one transaction; its exercises, its
// keystrokes and every other row that refers to it go with it through the
// schema's ON DELETE CASCADE. Either all of it is gone or the file is as it
// was.
// Status: StatusOk; StatusInvalidArgument (null store); StatusNoData (no
// such session: nothing changed); StatusBusy (another connection held the
// file beyond the busy timeout: nothing changed, a later call may succeed);
// StatusDiskFull; StatusDatabaseError (nothing changed).
Status history_delete_session(HistoryStore* store, std::int64_t session_id) noexcept;
