// Helpers for the history tests: plain SQL on a separate connection (so results
// are inspected without the store's own readers) and runs driven through the
// real practice engine.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/practice_session.h"
#include "history/history_record.h"
#include "history/history_store.h"

// A plain SQLite connection to a file, closed when it goes out of scope.
class RawDb {
 public:
  explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* get() const { return db_; }
  // Runs SQL that must succeed (fails the current test otherwise).
  void exec(const std::string& sql);
  // Runs SQL and returns the SQLite result code.
  int try_exec(const std::string& sql);
  std::int64_t integer(const std::string& sql);
  // First column of the first row as text ("<null>" for NULL, "<none>" when no row).
  std::string text(const std::string& sql);
  // Every row, columns joined by '|', rows joined by '\n'.
  std::string rows(const std::string& sql);
  // True when the schema holds a table (or index) of that name.
  bool has_table(const char* name);

 private:
  sqlite3* db_ = nullptr;
};

struct StoreClose {
  void operator()(HistoryStore* s) const noexcept { history_close(s); }
};
using StorePtr = std::unique_ptr<HistoryStore, StoreClose>;

// Opens the store and fails the test on any other status than StatusOk.
StorePtr open_store(const std::string& path);

// One scripted run: each exercise is typed through the engine in turn, with
// one key per millisecond from clock 0; `typos` wrong keys are typed at the
// start of the first exercise (in JudgeFree each is deleted again with
// Backspace); the session is finished at clock `finish_ms`.
struct RunScript {
  JudgeMode judge = JudgeStrict;
  std::vector<std::string> exercises = {"abc"};
  std::uint64_t finish_ms = 60000;
  std::uint32_t time_limit_ms = 0;
  int typos = 0;
};
PracticeSessionPtr run_session(const RunScript& script);

// A SessionRecordInfo for the set "set" with fixed texts, started at `unix`.
SessionRecordInfo record_info(const char* set_id = "set", std::int64_t unix = 1748700000,
                              const char* practice = "free");

// Saves a run and returns its id (fails the test on an error).
std::int64_t save_run(HistoryStore* store, const RunScript& script,
                      const SessionRecordInfo& info = record_info());

// Writes at `path` (which must not exist) a file of schema `version` as the
// program's own steps make one that was created at version `made` and
// migrated to `version` since (made <= version; 0 = created at `version`).
// With `sessions_from` (a file of the current version), its sessions come
// along with their exercises and keystrokes, in the columns every version has.
void write_schema_file(const std::string& path, int version, int made = 0,
                       const std::string& sessions_from = "");

// The version-1 tables as an earlier release wrote them (its own statement
// texts, which differ from today's in layout only), with one session.
void write_release1_file(const std::string& path);

// The three runs the fault tests start from: a strict one over two
// exercises with two typos for "set", a free one with one typo for "other",
// and an untouched one for "set" in the "timed" practice.
void save_three_runs(HistoryStore* store);

// The schema of version 2 exactly as that release wrote it.
inline constexpr const char kVersion2Sql[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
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
    "PRIMARY KEY (session_id, seq));"
    "CREATE TABLE goals(set_id TEXT PRIMARY KEY, target_cpm REAL, target_accuracy REAL, "
    "updated_at TEXT NOT NULL);"
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "INSERT INTO meta VALUES('schema_version', '2');";

// Writes at `path` (which must not exist) a file of that schema holding the
// sessions of `recorded` (a file of the current version) with their
// exercises and keystrokes, a speed goal of 200 for "set", and whatever
// `more_sql` adds.
void write_version2_file(const std::string& path, const std::string& recorded,
                         const std::string& more_sql = "");

// PRAGMA integrity_check of the file: "ok" when it is sound.
std::string file_integrity(const std::string& path);

// Replaces `to` with a copy of `from`, leaving no journal of `to` behind.
// (MinGW's copy_file refuses to overwrite an existing file even when told
// to, so the file is written afresh.)
void copy_over(const std::string& from, const std::string& to);

// Sets the process's local time zone to Japan's (UTC+9, no daylight saving
// time), written so that no zone database is needed.
void use_japan_time();
