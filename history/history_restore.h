// Putting a backup in the place of the history: the backup is checked and
// brought to the current version in a private copy first, the current
// history is kept aside, and only then is its content replaced, in one
// transaction of the open connection.
#pragma once

#include "core/status.h"
#include "history/history_store.h"

// Replaces the content of the open history with that of the history file at
// `backup_path` (any version this program reads; it is only read):
//   1. history_stage_copy of the backup into `staging_path` (checked,
//      migrated, its pages checked);
//   2. history_backup_to_file of the current history into `aside_path`;
//   3. every page of the staged copy written into the history through the
//      store's own connection, in one transaction, which SQLite's journal
//      makes all or nothing (a power cut in it is rolled back at the next
//      open);
//   4. the staged copy removed.
// The store stays open throughout and afterwards holds the restored history.
// On any failure the history holds what it held, the backup is untouched,
// and neither the staged copy nor a new aside file stays.
// Status: StatusOk; StatusInvalidArgument (a null argument, or something is at
// `aside_path` already); every status of history_stage_copy and of
// history_backup_to_file; StatusBusy (another program held the history).
Status history_restore_from(HistoryStore* store, const char* backup_path, const char* staging_path,
                            const char* aside_path) noexcept;

// Steps 2 and 3 alone, with a copy that history_stage_copy made (for a caller
// that shows what the copy holds before it asks whether to restore it); the
// caller closes and removes the copy afterwards.
// Status: as history_restore_from, but those of history_stage_copy.
Status history_restore_staged(HistoryStore* store, HistoryStore* staged,
                              const char* aside_path) noexcept;
