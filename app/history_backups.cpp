// The history's copies in the data folder (see the header).
#include "app/history_backups.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/exercise_catalog.h"
#include "core/file_kind.h"
#include "history/history_backup.h"
#include "history/history_backup_daily.h"
#include "history/history_restore.h"

namespace {

// Missing is the one answer that leaves a name free: a folder, a link or anything else file_kind
// reports there makes it taken.
bool taken(const std::string& path) {
  return file_kind(path.c_str()) != FileKindMissing;
}

}  // namespace

std::string backups_path_in(const std::string& data_folder, const char* name) {
  std::string path = data_folder;
  path += kPathSeparator;
  path += name;
  return path;
}

std::string backups_aside_name(const std::string& backups_folder, std::int64_t unix_seconds) {
  // This text stands when localtime returns null. It is written again when strftime returns 0,
  // because the buffer's contents are then undefined.
  char stamp[32] = "unknown-time";
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  if (const std::tm* local = std::localtime(&t))
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", local) == 0)
      std::snprintf(stamp, sizeof stamp, "unknown-time");
  const std::string base = std::string("history-before-restore-") + stamp;
  std::string name = base + ".sqlite3";
  // With the plain name and "-2" both taken, n = 2 yields "-2", n = 3 yields "-3", and the loop
  // ends there. The bound ends it at "-999" at the latest.
  for (int n = 2; taken(backups_path_in(backups_folder, name.c_str())) && n < 1000; ++n)
    name = base + "-" + std::to_string(n) + ".sqlite3";
  return name;
}

Status DailyBackup::begin(HistoryStore* store, const std::string& data_folder,
                          std::int64_t unix_seconds, bool* out_copying) noexcept {
  if (out_copying) *out_copying = copying();
  // A copy held during a run is kept and its job goes on; the arguments are not looked at, so a
  // new day does not start it over.
  if (copying()) return StatusOk;
  if (!store || data_folder.empty()) return StatusInvalidArgument;
  try {
    const std::string day = history_local_day(unix_seconds);
    if (day.empty()) return StatusInvalidArgument;
    // Kept in the member because step prunes this folder long after begin has returned.
    folder_ = backups_path_in(data_folder, kBackupsFolderName);
    const Status status = history_backup_daily_begin(store, folder_.c_str(), day, &job_);
    // Asked again, since StatusOk may come back with no job when the day already has its backup.
    if (out_copying) *out_copying = copying();
    return status;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status DailyBackup::step(int pages, bool* out_done) noexcept {
  if (out_done) *out_done = false;
  if (!out_done) return StatusInvalidArgument;
  if (!copying()) return StatusInvalidState;
  const Status status = history_backup_step(job_, pages, out_done);
  // The result is dropped: the new backup is in place, and expired ones left behind do not make it
  // a failure.
  if (*out_done) (void)history_backup_daily_prune(folder_.c_str());
  // StatusBusy keeps the job for the next step. A finished job is ended here too, or copying()
  // would stay true and begin would never start another.
  if (*out_done || (status != StatusOk && status != StatusBusy)) abandon();
  return status;
}

unsigned DailyBackup::percent() const noexcept {
  int copied = 0, total = 0;
  history_backup_progress(job_, &copied, &total);
  if (total <= 0) return 0;
  // Widened before multiplying: 30,000,000 of 60,000,000 pages passes through 3,000,000,000, too
  // large for a 32-bit int, and gives 50. The division rounds down, so 199 of 200 is 99.
  return static_cast<unsigned>(static_cast<long long>(copied) * 100 / total);
}

void DailyBackup::abandon() noexcept {
  history_backup_end(job_);
  job_ = nullptr;
}

StagedHistory::~StagedHistory() {
  // The path alone proves nothing, as backups_restore_stage sets it before staging. With a store,
  // the close comes first because Windows does not delete a file SQLite holds open.
  if (!store) return;
  history_close(store);
  (void)history_remove_file(path.c_str());
}

Status backups_restore_stage(const std::string& data_folder, const std::string& backup_path,
                             StagedHistory* out) noexcept {
  // An owner that already holds a store is refused: both copies would share one staging name, and
  // the first store's pointer would be lost.
  if (!out || out->store || data_folder.empty()) return StatusInvalidArgument;
  try {
    out->path = backups_path_in(data_folder, kRestoreStagingName);
    return history_stage_copy(backup_path.c_str(), out->path.c_str(), &out->store);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status backups_restore(HistoryStore* store, const std::string& data_folder,
                       const StagedHistory& staged, std::int64_t unix_seconds,
                       std::string* out_aside) noexcept {
  if (out_aside) out_aside->clear();
  if (!store || !staged.store || data_folder.empty()) return StatusInvalidArgument;
  try {
    const std::string folder = backups_path_in(data_folder, kBackupsFolderName);
    // The aside copy goes into the program's own folder, never through a
    // link to one elsewhere.
    if (!taken(folder)) {
      // The error_code form keeps a filesystem_error from leaving this noexcept function. Its
      // result is not read, since the check of the kind below decides.
      std::error_code ec;
      std::filesystem::create_directory(std::u8string(folder.begin(), folder.end()), ec);
    }
    if (file_kind(folder.c_str()) != FileKindFolder) return StatusWriteFailed;
    const std::string aside =
        backups_path_in(folder, backups_aside_name(folder, unix_seconds).c_str());
    const Status status = history_restore_staged(store, staged.store, aside.c_str());
    if (status == StatusOk && out_aside) *out_aside = aside;
    return status;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status backups_import_begin(HistoryStore* store, const std::string& data_folder,
                            const std::string& path, HistoryImport** out) noexcept {
  // Cleared before any return, so a caller can hand it to its closer whatever the status. After
  // success the caller ends the import with history_import_end.
  if (out) *out = nullptr;
  if (!store || data_folder.empty()) return StatusInvalidArgument;
  try {
    return history_import_begin(store, path.c_str(),
                                backups_path_in(data_folder, kImportStagingName).c_str(), out);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
