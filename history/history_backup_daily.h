// The automatic backups of the history: at most one a day, made when practice
// ends, into a backups folder of the data folder, of which a bounded number
// is kept (the newest days, then one a week before them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "history/history_store.h"

// Daily backups kept, newest first, and after them the newest backup of each
// of this many older weeks (weeks from Monday).
inline constexpr int HISTORY_BACKUP_DAYS_KEPT = 7;
inline constexpr int HISTORY_BACKUP_WEEKS_KEPT = 4;

// The name of the backup of `day` ("YYYY-MM-DD"): "history-YYYY-MM-DD.sqlite3".
// Throws std::bad_alloc.
std::string history_backup_daily_name(std::string_view day);

// The local calendar day of `unix_seconds` as "YYYY-MM-DD"; "" when it
// cannot be converted. Throws std::bad_alloc.
std::string history_local_day(std::int64_t unix_seconds);

// Of the file names in a backups folder, those to remove: daily backups past
// the ones kept, and the partial files of interrupted backups
// ("history-YYYY-MM-DD.sqlite3.part"). Other names are never listed.
// Throws std::bad_alloc.
std::vector<std::string> history_backup_expired(const std::vector<std::string>& names);

struct HistoryDailyBackup {
  bool made = false;  // a backup of the day was written by this call
  int removed = 0;    // expired files removed
};

// Makes the backup of `day` in `folder` (UTF-8; made when missing) unless
// the folder holds it already, then removes the expired files. The folder
// must be a folder of its own, not a link to one elsewhere; only regular
// files in it are removed. *out (may be null) is zero-filled first.
// Status: StatusOk (also when the day had its backup); StatusInvalidArgument
// (null store or folder, or `day` is not a date); StatusWriteFailed (the
// folder cannot be made or is not a folder); every status of
// history_backup_to_file (the expired files then stay).
Status history_backup_daily(HistoryStore* store, const char* folder, std::string_view day,
                            HistoryDailyBackup* out) noexcept;

// The same in steps: begins the backup of `day` in `folder` (made when
// missing) when the folder does not hold it yet, as a job for
// history_backup_step (history_backup.h); *out_job is null when the day has
// its backup, and the expired files are then removed at once. Once the job
// is done, history_backup_daily_prune removes them. Status: as
// history_backup_daily (with history_backup_begin's in place of
// history_backup_to_file's).
struct HistoryBackupJob;
Status history_backup_daily_begin(HistoryStore* store, const char* folder, std::string_view day,
                                  HistoryBackupJob** out_job) noexcept;

// Removes the expired files of the backups folder `folder`
// (history_backup_expired; regular files only). The number removed.
int history_backup_daily_prune(const char* folder) noexcept;
