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

namespace {

// The partial copy is the program's own until it is put in place: it keeps
// no journal (a copy cut short is removed, never repaired), and its pages go
// to the file as they are copied (a small cache) rather than all at the
// commit, so that each step can put them on the disk.
Status prepare_copy(sqlite3* db) {
  const int rc =
      sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-256;",
                   nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? StatusOk : history_failure_status(rc);
}

// Asks the system to put what the copy's connection wrote on the disk,
// through the file's own layer (so that a failing sync is seen as one).
Status sync_copy(sqlite3* db, int flags) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return StatusWriteFailed;
  const int rc = file->pMethods->xSync(file, flags);
  if (rc == SQLITE_OK) return StatusOk;
  return rc == SQLITE_FULL ? StatusDiskFull : StatusWriteFailed;
}

}  // namespace

struct HistoryBackupJob {
  std::string target;
  std::string part;
  Connection to;
  sqlite3_backup* backup = nullptr;
  bool finished = false;
  int copied = 0;
  int total = 0;

  HistoryBackupJob() = default;
  HistoryBackupJob(const HistoryBackupJob&) = delete;
  HistoryBackupJob& operator=(const HistoryBackupJob&) = delete;
  ~HistoryBackupJob() {
    if (!finished) finish();
  }

  // Releases the copy and removes the partial file (an unfinished copy is
  // abandoned); the job answers nothing more.
  void finish() noexcept {
    if (backup) (void)sqlite3_backup_finish(backup);
    backup = nullptr;
    sqlite3_close(to.db);
    to.db = nullptr;
    (void)history_remove_file(part.c_str());
    finished = true;
  }
};

Status history_backup_begin(HistoryStore* store, const char* path,
                            HistoryBackupJob** out_job) noexcept {
  if (!out_job) return StatusInvalidArgument;
  *out_job = nullptr;
  if (!store || !store->db || !path || !*path) return StatusInvalidArgument;
  try {
    auto job = std::make_unique<HistoryBackupJob>();
    job->target = path;
    job->part = job->target + ".part";
    // The copy must never take the place of the history it is made from, nor
    // of the journal that keeps that history whole.
    if (history_names_store_file(store, job->target.c_str()) ||
        history_names_store_file(store, job->part.c_str())) {
      job->finished = true;  // nothing of it was made
      return StatusInvalidArgument;
    }
    Status status = open_new_file(job->part, job->to);
    if (status == StatusOk) status = prepare_copy(job->to.db);
    if (status == StatusOk) {
      job->backup = sqlite3_backup_init(job->to.db, "main", store->db, "main");
      if (!job->backup) status = history_failure_of(job->to.db);
    }
    if (status != StatusOk) return status;  // the job's end removes the partial file
    *out_job = job.release();
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

namespace {

// The last page is copied: the copy goes on the disk whole, then takes the
// place of the backup at the job's path.
Status put_in_place(HistoryBackupJob& job) {
  const int finish = sqlite3_backup_finish(job.backup);
  job.backup = nullptr;
  if (finish != SQLITE_OK) return history_failure_status(finish);
  const Status status = sync_copy(job.to.db, SQLITE_SYNC_FULL);
  if (status != StatusOk) return status;
  // Closed before the rename: an open file cannot be renamed everywhere.
  if (sqlite3_close(job.to.db) != SQLITE_OK) return StatusWriteFailed;
  job.to.db = nullptr;
  return text_file_replace(job.part.c_str(), job.target.c_str());
}

}  // namespace

Status history_backup_step(HistoryBackupJob* job, int pages, bool* out_done) noexcept {
  if (out_done) *out_done = false;
  if (!job || !out_done) return StatusInvalidArgument;
  if (job->finished) return StatusInvalidState;
  const int rc = sqlite3_backup_step(job->backup, pages);
  job->total = sqlite3_backup_pagecount(job->backup);
  job->copied = job->total - sqlite3_backup_remaining(job->backup);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return StatusBusy;
  Status status = StatusOk;
  if (rc == SQLITE_OK) {
    // What this step wrote goes to the disk now, a little at a time, so
    // that the last step has little left to sync.
    status = sync_copy(job->to.db, SQLITE_SYNC_NORMAL);
    if (status == StatusOk) return StatusOk;
  } else if (rc == SQLITE_DONE) {
    status = put_in_place(*job);
    *out_done = status == StatusOk;
  } else {
    status = history_failure_status(rc);
  }
  job->finish();
  return status;
}

void history_backup_progress(const HistoryBackupJob* job, int* out_copied,
                             int* out_total) noexcept {
  if (out_copied) *out_copied = job ? job->copied : 0;
  if (out_total) *out_total = job ? job->total : 0;
}

void history_backup_end(HistoryBackupJob* job) noexcept {
  const std::unique_ptr<HistoryBackupJob> owner(job);
}

Status history_backup_to_file(HistoryStore* store, const char* path) noexcept {
  HistoryBackupJob* begun = nullptr;
  Status status = history_backup_begin(store, path, &begun);
  const std::unique_ptr<HistoryBackupJob> job(begun);
  if (status != StatusOk) return status;
  // One step, holding the read lock throughout: a copy of one moment.
  bool done = false;
  status = history_backup_step(job.get(), -1, &done);
  return status == StatusOk && !done ? StatusDatabaseError : status;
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
