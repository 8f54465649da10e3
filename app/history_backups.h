// Where the program keeps its copies of the history in the data folder, and
// the three things it does with them: the automatic backup of the day when
// practice ends, a restore from a backup (the current history kept aside in
// the backups folder first), and bringing in another computer's history.
// Portable: paths are UTF-8, the history work is the history library's.
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"
#include "history/history_backup.h"
#include "history/history_import.h"
#include "history/history_store.h"

// The backups folder of the data folder.
inline constexpr char kBackupsFolderName[] = "backups";
// The private copies made while restoring and bringing in, beside the
// history; a copy left by an interrupted run is replaced by the next.
inline constexpr char kRestoreStagingName[] = "history.sqlite3.restore";
inline constexpr char kImportStagingName[] = "history.sqlite3.import";

// "<data folder>/<name>", with the platform's separator.
std::string backups_path_in(const std::string& data_folder, const char* name);

// The name the current history is kept under before a restore:
// "history-before-restore-YYYY-MM-DD-HHMMSS.sqlite3" in local time, with
// "-2", "-3", ... before the extension when the folder holds that name.
// Throws std::bad_alloc.
std::string backups_aside_name(const std::string& backups_folder, std::int64_t unix_seconds);

// The backup of the day in the backups folder of `data_folder`, made a
// bounded number of pages at a time so that a large history never holds the
// window up: begun when a run ends and the day has none, stepped on the idle
// timer, held as it is while a run lasts (what the history's connection
// writes reaches the copy), abandoned (nothing of it left) when the history
// is replaced or the program closes.
class DailyBackup {
 public:
  DailyBackup() = default;
  DailyBackup(const DailyBackup&) = delete;
  DailyBackup& operator=(const DailyBackup&) = delete;
  ~DailyBackup() { abandon(); }

  // Begins the backup of the day of `unix_seconds`
  // (history_backup_daily_begin) unless one is being copied; *out_copying
  // is true when a copy is under way afterwards (false also when the day
  // had its backup). Status: as history_backup_daily_begin;
  // StatusInvalidArgument without a store or a data folder.
  Status begin(HistoryStore* store, const std::string& data_folder, std::int64_t unix_seconds,
               bool* out_copying) noexcept;

  // Copies up to `pages` more pages; once the backup is in place the expired
  // ones are removed and *out_done is true. StatusBusy: the history was
  // locked, the copy goes on at the next step. On any other failure the copy
  // is abandoned. Status: as history_backup_step; StatusInvalidState when
  // nothing is being copied.
  Status step(int pages, bool* out_done) noexcept;

  // How far the copy under way is, 0 to 100.
  unsigned percent() const noexcept;

  // Abandons a copy under way: its partial file is removed, and the backups
  // folder is as it was.
  void abandon() noexcept;

  bool copying() const noexcept { return job_ != nullptr; }

 private:
  HistoryBackupJob* job_ = nullptr;
  std::string folder_;
};

// A copy of another history file, staged beside the history (checked and
// brought to the current version): closed and removed by its owner.
struct StagedHistory {
  HistoryStore* store = nullptr;
  std::string path;  // UTF-8

  StagedHistory() = default;
  StagedHistory(const StagedHistory&) = delete;
  StagedHistory& operator=(const StagedHistory&) = delete;
  ~StagedHistory();
};

// Stages the history file at `backup_path` (history_stage_copy) under
// kRestoreStagingName in `data_folder`, so that the learner can see what it
// holds before it replaces the history. Status: as history_stage_copy;
// StatusInvalidArgument without a data folder.
Status backups_restore_stage(const std::string& data_folder, const std::string& backup_path,
                             StagedHistory* out) noexcept;

// Puts the staged copy in the history's place (history_restore_staged),
// keeping the current history aside in the backups folder; *out_aside (may
// be null) receives the path it was kept under. The copy stays for its owner
// to remove. Status: as history_restore_staged; StatusWriteFailed (the
// backups folder cannot be made, or is a link).
Status backups_restore(HistoryStore* store, const std::string& data_folder,
                       const StagedHistory& staged, std::int64_t unix_seconds,
                       std::string* out_aside) noexcept;

// Stages the history file at `path` beside the history and counts what it
// would add (history_import_begin). Status: as history_import_begin.
Status backups_import_begin(HistoryStore* store, const std::string& data_folder,
                            const std::string& path, HistoryImport** out) noexcept;
