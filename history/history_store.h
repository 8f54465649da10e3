// The history database: the store handle, opening (with the schema and its
// migration) and closing, and the helpers every history operation shares.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "history/history_schema.h"
#include "history/history_sql.h"

// Busy timeout of the connection; it only matters when another process holds
// a lock on the file.
inline constexpr int HISTORY_BUSY_TIMEOUT_MS = 2000;
// Sessions shorter than this are stored and listed, but never compared,
// charted or judged against goals.
inline constexpr std::uint32_t HISTORY_MIN_COMPARE_MS = 10000;

// The open history database: exactly one connection and nothing else. No
// statement outlives an operation. Only the history library uses `db`, from
// the user-interface thread only.
struct HistoryStore {
  sqlite3* db = nullptr;
};

// Opens (creating if needed) the database at the UTF-8 `path` and brings it to
// the current schema version (migrating versions 1 and 2). On success *out_store receives a store
// that the caller releases with history_close; on any failure *out_store is null and nothing stays
// open. Before anything reads or writes a table, the connection is hardened (no triggers, no views,
// defensive mode, untrusted schema) and the file's schema must be exactly the program's own for its
// version (history_schema_check); any other file is refused as damaged and left byte for byte as it
// was. Status: StatusOk; StatusInvalidArgument (null place or path); StatusOutOfMemory; StatusBusy
// (another connection held the file beyond the busy timeout, for example while migrating or writing
// it: the file is as it was and a later call may succeed); StatusDatabaseError (cannot open, not a
// database, not the program's schema, failed migration, which is rolled back);
// StatusDiskFull (no room for the migration, which is rolled back);
// StatusDatabaseTooNew (written by a newer version; the file is left as it was);
// StatusLinkRefused (the file, or its journal, write-ahead log or index
// beside it, is a link, a junction or other reparse point: nothing is
// opened, and nothing it leads to is read or changed). Every file of the
// connection goes through history_vfs_name's layer, which refuses links
// for as long as the store is open.
Status history_open(HistoryStore** out_store, const char* path) noexcept;

// Closes the connection and frees the store. A null store is ignored.
void history_close(HistoryStore* store) noexcept;

// True when the UTF-8 `path` names the file `store` is kept in (a file to be
// merged into the history must not be the history itself); false for a
// store without a file or a path that cannot be looked at.
bool history_is_store_file(HistoryStore* store, const char* path) noexcept;

// True when the UTF-8 `path` names the history file or one of the files
// SQLite keeps beside it (its journal, write-ahead log or shared-memory
// index), whether that one exists now or not: nothing may be written there
// but the history's own connection.
bool history_names_store_file(HistoryStore* store, const char* path) noexcept;

// True when `store` is not null and holds an open connection.
bool history_is_open(const HistoryStore* store) noexcept;

// Number of rows in `sessions`.
// Status: StatusOk, StatusInvalidArgument, StatusDatabaseError.
Status history_count_sessions(HistoryStore* store, std::int64_t* out_count) noexcept;

// Size of a buffer for a UTC time stamp "%Y-%m-%dT%H:%M:%SZ" and its NUL.
inline constexpr std::size_t HISTORY_TIME_TEXT_SIZE = 32;

// Formats seconds since 1970 as UTC "%Y-%m-%dT%H:%M:%SZ" into `out`; the text
// is empty when the value cannot be converted or formatted.
void history_format_utc(std::int64_t unix_seconds, char out[HISTORY_TIME_TEXT_SIZE]) noexcept;
