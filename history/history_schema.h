// The creation SQL of the history file, in the groups each schema version
// added, and the steps that run them. history_open runs these texts and
// nothing else to make or migrate a file, so they are also what a file's
// schema is checked against.
#pragma once

#include <sqlite3.h>

#include <cstdint>

// Schema version written to `meta` and to the JSON export.
inline constexpr int HISTORY_SCHEMA_VERSION = 4;

// The tables of the first version: sessions with the condition index,
// session_problems and events. Files made by this version keep their events
// without a rowid (about 28 bytes an event instead of 43); files made by
// versions 1 and 2 keep the form they were made with (kHistoryEventsRowidSql).
inline constexpr const char kHistorySchemaGroupA[] =
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_at TEXT NOT NULL, "
    "set_id TEXT NOT NULL, set_version TEXT NOT NULL, genre TEXT NOT NULL, "
    "practice TEXT NOT NULL, judge TEXT NOT NULL, input_method TEXT NOT NULL, "
    "time_limit_ms INTEGER NOT NULL, elapsed_ms INTEGER NOT NULL, "
    "correct_chars INTEGER NOT NULL, attempts INTEGER NOT NULL, "
    "correct_attempts INTEGER NOT NULL, misses INTEGER NOT NULL, "
    "corrections INTEGER NOT NULL, completed INTEGER NOT NULL, platform TEXT NOT NULL, "
    "app_version TEXT NOT NULL);"
    "CREATE INDEX sessions_condition ON sessions(set_id, practice, judge, input_method, "
    "time_limit_ms);"
    "CREATE TABLE session_problems(session_id INTEGER NOT NULL REFERENCES sessions(id) "
    "ON DELETE CASCADE, seq INTEGER NOT NULL, problem_id TEXT NOT NULL, text TEXT NOT NULL, "
    "PRIMARY KEY (session_id, seq));"
    "CREATE TABLE events(session_id INTEGER NOT NULL REFERENCES sessions(id) "
    "ON DELETE CASCADE, seq INTEGER NOT NULL, t_ms INTEGER NOT NULL, "
    "problem_seq INTEGER NOT NULL, pos INTEGER NOT NULL, expected INTEGER NOT NULL, "
    "actual INTEGER NOT NULL, kind INTEGER NOT NULL, correct INTEGER NOT NULL, "
    "PRIMARY KEY (session_id, seq)) WITHOUT ROWID;";

// The events table as versions 1 and 2 created it; a migrated file keeps it,
// since rebuilding years of keystrokes would hold up the start for minutes.
inline constexpr const char kHistoryEventsRowidSql[] =
    "CREATE TABLE events(session_id INTEGER NOT NULL REFERENCES sessions(id) "
    "ON DELETE CASCADE, seq INTEGER NOT NULL, t_ms INTEGER NOT NULL, "
    "problem_seq INTEGER NOT NULL, pos INTEGER NOT NULL, expected INTEGER NOT NULL, "
    "actual INTEGER NOT NULL, kind INTEGER NOT NULL, correct INTEGER NOT NULL, "
    "PRIMARY KEY (session_id, seq));";

// Added by version 2: goals and settings.
inline constexpr const char kHistorySchemaGroupB[] =
    "CREATE TABLE goals(set_id TEXT PRIMARY KEY, target_cpm REAL, target_accuracy REAL, "
    "updated_at TEXT NOT NULL);"
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Added by version 3: the kana string that romaji and kana input judged
// ('' when it was the text), and the per-session summaries of the keystrokes
// (derived from the events and made again from them when missing). New files
// run it too, so every file of this version has the same session_problems.
inline constexpr const char kHistorySchemaGroupC[] =
    "ALTER TABLE session_problems ADD COLUMN reading TEXT NOT NULL DEFAULT '';"
    "CREATE TABLE session_summaries(session_id INTEGER PRIMARY KEY "
    "REFERENCES sessions(id) ON DELETE CASCADE, format INTEGER NOT NULL, "
    "summary BLOB NOT NULL);";

// Added by version 4: the sessions in start order, for lists that page by
// start time (all sessions, a day's, the calendar's year); each condition's
// sessions in start order with what its list, totals and chart read, so that
// those read the index alone; and each session's number of events, so that a
// summary is checked against it without looking into the events.
inline constexpr const char kHistorySchemaGroupD[] =
    "CREATE INDEX sessions_started ON sessions(started_at);"
    "CREATE INDEX sessions_condition_started ON sessions(set_id, practice, judge, input_method, "
    "time_limit_ms, started_at, genre, elapsed_ms, correct_chars, attempts, correct_attempts);"
    "CREATE TABLE session_event_counts(session_id INTEGER PRIMARY KEY "
    "REFERENCES sessions(id) ON DELETE CASCADE, events INTEGER NOT NULL);";

// Runs the groups that take a database from schema version `from` (0: only
// `meta`, or nothing) to `to`, inside the caller's transaction, without
// writing the version. A file made from nothing at the current version gets
// its events without a rowid; one made at version 1 or 2 gets the form those
// versions made (so a file built at an older version and then stepped on
// shows the schema of a migrated file). A current-version file therefore has
// one of two shapes: history_schema_run_steps(db, 0, HISTORY_SCHEMA_VERSION),
// or history_schema_run_steps(db, 0, 2) followed by (db, 2, HISTORY_SCHEMA_VERSION).
// Returns false when a statement failed (the caller rolls back).
bool history_schema_run_steps(sqlite3* db, std::int64_t from, std::int64_t to) noexcept;
