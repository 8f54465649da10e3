// A history file is data, never code: the connection settings that keep SQL
// in the file from running, and the check that a file's schema is exactly the
// program's own before any of its tables is read or written.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

// The table that records the version. history_open creates it (outside any
// transaction) in every file it accepts, whatever the version.
inline constexpr const char kHistoryCreateMetaSql[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Turns off what would let a file run SQL of its own: triggers and views are
// disabled, the schema is not trusted (no function with side effects in it),
// and defensive mode forbids writing the schema or the file's pages directly.
// Status: StatusOk; StatusDatabaseError (SQLite refused a setting).
Status history_connection_harden(sqlite3* db) noexcept;

// Compares the schema of the main database of `db` with the program's own for
// the version the file records, built afresh in private in-memory databases by
// the program's own creation and migration steps (history_schema_run_steps):
// a file made at that version, or made earlier and migrated since. Tables are compared by their
// columns (name, declared type, NOT NULL, default, key position, hidden), their indexes (with every
// key column, order and collation), their foreign keys, the rowid and strict flags, and the CHECK,
// COLLATE, ON CONFLICT, DEFERRABLE and generated column clauses of their statements; names and
// types compare without regard to letter case, as SQLite treats them. Any trigger, view, virtual
// table or object the program does not make means the file is damaged. SQLite's own
// sqlite_autoindex_* indexes belong to their tables; an sqlite_stat1 table as
// SQLite's ANALYZE makes it is allowed. Reads only the schema and the `meta`
// table, in one read transaction, and writes nothing.
// *out_version receives the version read from `meta`: 0 for a file without
// `meta` (which must then be empty) or without a version row (which must then
// hold `meta` alone), and negative or non-numeric versions count as 0.
// Status: StatusOk; StatusInvalidArgument (null db or place);
// StatusDatabaseTooNew (a sound `meta` records a version above
// HISTORY_SCHEMA_VERSION; the rest, unknown to this version, is not
// examined); StatusDatabaseError (not the program's schema, or unreadable);
// StatusBusy (locked by another connection beyond the busy timeout);
// StatusOutOfMemory.
Status history_schema_check(sqlite3* db, std::int64_t* out_version) noexcept;

// The words of an SQL statement in order, lower-cased (ASCII letters only),
// without string literals, quoted identifiers, comments or punctuation: what
// the check reads from a stored CREATE statement. Throws std::bad_alloc.
std::vector<std::string> history_sql_words(std::string_view sql);
