// Online backups of the history and private copies of other history files
// (see the header).
#include "history/history_backup.h"

#include <memory>
#include <new>
#include <string>

#include "core/file_kind.h"
#include "core/text.h"
#include "history/history_failure.h"
#include "history/history_schema_check.h"
#include "history/sql_statement.h"

namespace {

enum class Entry { Missing, Regular, Other };

// What is at `path`, not following a link (a link, a junction or a name
// that resolves elsewhere counts as something else).
Entry entry_at(const std::string& path) {
  switch (file_kind(path.c_str())) {
    case FileKindMissing:
      return Entry::Missing;
    case FileKindRegular:
      return Entry::Regular;
    default:
      return Entry::Other;
  }
}

// Removes a regular file; false when something else is there or it stays.
bool remove_regular(const std::string& path) {
  switch (entry_at(path)) {
    case Entry::Missing:
      return true;
    case Entry::Other:
      return false;
    case Entry::Regular:
      break;
  }
  return text_file_remove(path.c_str()) || entry_at(path) == Entry::Missing;
}

// One connection that is closed on every path.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close(db); }
};

struct StoreCloser {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};
using StoreOwner = std::unique_ptr<HistoryStore, StoreCloser>;

// A new file for the copy. The connection creates it and the copy writes it
// in one transaction of its own.
Status open_new_file(const std::string& path, Connection& out) {
  if (!remove_regular(path) || !remove_regular(path + "-journal")) return StatusWriteFailed;
  const int rc =
      sqlite3_open_v2(path.c_str(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return rc == SQLITE_NOMEM ? StatusOutOfMemory : StatusWriteFailed;
  sqlite3_busy_timeout(out.db, HISTORY_BUSY_TIMEOUT_MS);
  return StatusOk;
}

Status read_only_source(const std::string& path, Connection& out) {
  if (entry_at(path) != Entry::Regular) return StatusReadFailed;
  const int rc = sqlite3_open_v2(path.c_str(), &out.db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) return rc == SQLITE_NOMEM ? StatusOutOfMemory : StatusDatabaseError;
  Status status = history_connection_harden(out.db);
  if (status != StatusOk) return status;
  sqlite3_busy_timeout(out.db, HISTORY_BUSY_TIMEOUT_MS);
  std::int64_t version = 0;
  status = history_schema_check(out.db, &version);
  if (status != StatusOk) return status;
  return version >= 1 ? StatusOk : StatusDatabaseError;
}

Status stage(const std::string& source, const std::string& staging, HistoryStore** out) {
  {
    Connection from;
    Status status = read_only_source(source, from);
    if (status != StatusOk) return status;
    Connection to;
    status = open_new_file(staging, to);
    if (status == StatusOk) status = history_copy_pages(from.db, to.db);
    if (status != StatusOk) return status;
  }
  HistoryStore* opened = nullptr;
  Status status = history_open(&opened, staging.c_str());
  StoreOwner staged(opened);
  if (status != StatusOk) return status;
  // The schema is the program's own; the pages under it must be sound too
  // before they are merged or put in the history's place.
  SqlStatement check;
  if (!check.prepare(staged->db, "PRAGMA quick_check;")) return history_failure_of(staged->db);
  const int rc = check.step();
  if (rc != SQLITE_ROW) return history_failure_status(rc);
  const unsigned char* verdict = check.column_text(0);
  if (!verdict || std::string_view(reinterpret_cast<const char*>(verdict)) != "ok")
    return StatusDatabaseError;
  if (check.step() != SQLITE_DONE) return StatusDatabaseError;
  *out = staged.release();
  return StatusOk;
}

}  // namespace

Status history_copy_pages(sqlite3* from, sqlite3* to) noexcept {
  if (!from || !to) return StatusInvalidArgument;
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) return history_failure_of(to);
  const int rc = sqlite3_backup_step(backup, -1);
  const int finish = sqlite3_backup_finish(backup);
  if (rc == SQLITE_DONE && finish == SQLITE_OK) return StatusOk;
  return history_failure_status(rc != SQLITE_DONE ? rc : finish);
}

bool history_remove_file(const char* path) noexcept {
  if (!path) return false;
  try {
    const std::string name(path);
    const bool journal = remove_regular(name + "-journal");
    return remove_regular(name) && journal;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Status history_backup_to_file(HistoryStore* store, const char* path) noexcept {
  if (!store || !store->db || !path || !*path) return StatusInvalidArgument;
  try {
    const std::string target(path);
    const std::string part = target + ".part";
    // The copy must never take the place of the history it is made from, nor
    // of the journal that keeps that history whole.
    if (history_names_store_file(store, target.c_str()) ||
        history_names_store_file(store, part.c_str()))
      return StatusInvalidArgument;
    Status status = StatusOk;
    {
      Connection to;
      status = open_new_file(part, to);
      if (status == StatusOk) status = history_copy_pages(store->db, to.db);
    }
    if (status == StatusOk) status = text_file_replace(part.c_str(), target.c_str());
    if (status != StatusOk) (void)history_remove_file(part.c_str());
    return status;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status history_stage_copy(const char* source_path, const char* staging_path,
                          HistoryStore** out_staged) noexcept {
  if (!out_staged) return StatusInvalidArgument;
  *out_staged = nullptr;
  if (!source_path || !staging_path || !*staging_path) return StatusInvalidArgument;
  try {
    const std::string staging(staging_path);
    const Status status = stage(source_path, staging, out_staged);
    if (status != StatusOk) (void)history_remove_file(staging.c_str());
    return status;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
