// The note of the export's temporary file, and the removal of one left
// behind.
#include "history/export_temp_record.h"

#include <new>

#include "core/atomic_file.h"
#include "core/file_kind.h"
#include "core/text.h"
#include "history/history_failure.h"
#include "history/history_retry.h"
#include "history/sql_statement.h"

namespace {

constexpr const char* kKey = "export_temp_file";

// Runs `sql` with ?1 the key and ?2 `value` (when given), waiting a moment
// at most for a lock.
Status run(sqlite3* db, const char* sql, const std::string* value) noexcept {
  SqlStatement s;
  if (!s.prepare(db, sql) || !s.bind_text(1, kKey) || (value && !s.bind_text(2, value->c_str())))
    return history_failure_of(db);
  return s.step() == SQLITE_DONE ? StatusOk : history_failure_of(db);
}

}  // namespace

Status export_temp_remember(sqlite3* db, const std::string& temp_path) noexcept {
  sqlite3_busy_timeout(db, HISTORY_RETRY_WAIT_MS);
  const Status s =
      run(db, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2);", &temp_path);
  sqlite3_busy_timeout(db, HISTORY_BUSY_TIMEOUT_MS);
  return s == StatusBusy || s == StatusDiskFull ? StatusOk : s;
}

void export_temp_forget(sqlite3* db, const std::string& temp_path) noexcept {
  sqlite3_busy_timeout(db, HISTORY_RETRY_WAIT_MS);
  (void)run(db, "DELETE FROM settings WHERE key = ?1 AND value = ?2;", &temp_path);
  sqlite3_busy_timeout(db, HISTORY_BUSY_TIMEOUT_MS);
}

Status history_export_clean_up(HistoryStore* store) noexcept {
  if (store == nullptr || store->db == nullptr) return StatusInvalidArgument;
  sqlite3* db = store->db;
  try {
    std::string noted;
    {
      SqlStatement s;
      if (!s.prepare(db, "SELECT value FROM settings WHERE key = ?1;") || !s.bind_text(1, kKey))
        return history_failure_of(db);
      const int rc = s.step();
      if (rc == SQLITE_DONE) return StatusOk;
      if (rc != SQLITE_ROW) return history_failure_status(rc);
      const unsigned char* text = s.column_text(0);
      noted = text ? reinterpret_cast<const char*>(text) : "";
    }
    // Only a plain file of the program's own temporary name is removed; a
    // file in use by an export of another instance stays (Windows refuses
    // to remove it) and so does the note.
    if (atomic_file_is_temp_name(noted) && file_kind(noted.c_str()) == FileKindRegular &&
        !text_file_remove(noted.c_str()))
      return StatusOk;
    const HistoryBriefWait brief(store, HISTORY_RETRY_WAIT_MS);
    return run(db, "DELETE FROM settings WHERE key = ?1 AND value = ?2;", &noted);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
