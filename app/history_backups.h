// Where the program keeps its copies of the history in the data folder, and
// the three things it does with them: the automatic backup of the day when
// practice ends, a restore from a backup (the current history kept aside in
// the backups folder first), and bringing in another computer's history.
// Portable: paths are UTF-8, the history work is the history library's.
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"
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

// The backup of the day (history_backup_daily) in the backups folder of
// `data_folder`, when the day has none. *out_made (may be null) tells whether
// one was written. Status: as history_backup_daily; StatusInvalidArgument
// without a store or a data folder.
Status backups_make_daily(HistoryStore* store, const std::string& data_folder,
                          std::int64_t unix_seconds, bool* out_made) noexcept;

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
