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

// Sets the process's local time zone to Japan's (UTC+9, no daylight saving
// time), written so that no zone database is needed.
void use_japan_time();
