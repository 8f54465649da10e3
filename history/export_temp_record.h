// The temporary file of the export under way, noted in the settings so that
// one an export left behind when it was cut off (the program killed, the
// machine off) is removed at the next start or export.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/status.h"
#include "history/history_store.h"

// Notes `temp_path` as the file of the export under way, waiting only a
// moment for another program's lock. Status: StatusOk, also when the note
// could not be written because another program holds the file or the disk
// is full (the export goes on without it); StatusDatabaseError when the
// history failed otherwise (the export's reads would fail as well).
Status export_temp_remember(sqlite3* db, const std::string& temp_path) noexcept;

// Forgets the note when it still names `temp_path` (the export is over).
void export_temp_forget(sqlite3* db, const std::string& temp_path) noexcept;

// Removes the temporary file that an export cut off (the program killed,
// the machine off) left beside its target: each export notes its temporary
// file in the settings while it writes it and forgets it when it is over.
// Only the file noted, when it is a plain file (no link) with the name a
// temporary file of the export has ("<target>.<8 hex digits>.tmp"), is
// removed. Called at start-up and at the start of each export.
// Status: StatusOk (removed, or nothing to remove); StatusInvalidArgument;
// StatusBusy; StatusDatabaseError; StatusOutOfMemory.
Status history_export_clean_up(HistoryStore* store) noexcept;
