// Attempts at the history that wait only a moment for another program's lock:
// the retries made from the message loop, which must not freeze the window
// while another instance holds the file.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "core/status.h"
#include "history/history_record.h"
#include "history/history_store.h"

// How long a retry waits for a lock at most: short enough to go unnoticed
// between two messages of the window.
inline constexpr int HISTORY_RETRY_WAIT_MS = 100;

// Lowers the busy timeout of a store's connection for the lifetime of the
// guard (0: a held lock fails at once) and sets HISTORY_BUSY_TIMEOUT_MS again
// at its end. A null store is left alone.
class HistoryBriefWait {
 public:
  HistoryBriefWait(HistoryStore* store, int wait_ms) noexcept : db_(store ? store->db : nullptr) {
    if (db_) sqlite3_busy_timeout(db_, wait_ms);
  }
  ~HistoryBriefWait() {
    if (db_) sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
  }
  HistoryBriefWait(const HistoryBriefWait&) = delete;
  HistoryBriefWait& operator=(const HistoryBriefWait&) = delete;

 private:
  sqlite3* db_;
};

// Opens the history at the UTF-8 `path` as history_open does, after looking
// whether another connection holds the file's write lock (or is committing),
// waiting at most `wait_ms` for it. The look takes the write lock and gives
// it back at once, reads no table and writes nothing. A lock taken by another
// program in the moment between the look and the open makes history_open
// wait its own busy timeout.
// On success *out_store receives a store released with history_close.
// Status: StatusBusy (the file is held: nothing was opened or written), else
// every status of history_open.
Status history_open_when_free(HistoryStore** out_store, const char* path, int wait_ms) noexcept;

// history_save_session with the store's busy timeout lowered to `wait_ms`
// for the call. Status: as history_save_session; StatusBusy when the lock
// was not had within `wait_ms` (nothing was written).
Status history_save_session_briefly(HistoryStore* store, const SessionRecordInfo* info,
                                    const PracticeSession* session, int wait_ms,
                                    std::int64_t* out_session_id) noexcept;
