// The temporary file of the export under way, noted in the settings so that
// one an export left behind when it was cut off (the program killed, the
// machine off) is removed at the next start or export. Internal to the
// history library; history_export.h has the clean-up.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/status.h"

// Notes `temp_path` as the file of the export under way, waiting only a
// moment for another program's lock. Status: StatusOk, also when the note
// could not be written because another program holds the file or the disk
// is full (the export goes on without it); StatusDatabaseError when the
// history failed otherwise (the export's reads would fail as well).
Status export_temp_remember(sqlite3* db, const std::string& temp_path) noexcept;

// Forgets the note when it still names `temp_path` (the export is over).
void export_temp_forget(sqlite3* db, const std::string& temp_path) noexcept;
