// Helpers for the history tests (see the header).
#include "tests/history/history_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "history/history_schema.h"
#include "history/history_schema_check.h"
#include "history/sql_statement.h"
#include "tests/support/temp_dir.h"

// Drives real practice runs into a history store and builds database files of older schema
// versions from what was recorded. A RunScript goes through run_session to the practice engine and
// through save_run into the store; write_schema_file and write_version2_file then attach such a
// recorded file and copy its rows into tables of their version. RawDb is the plain connection used
// to write and inspect these files. Errors here are reported as non-fatal test failures, so
// execution continues after them and callers get a marker value such as "<error>" or -999.
RawDb::RawDb(const std::string& path, int flags) {
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
  }
  // Tests read the file while a store still has it open, so a statement that meets a lock retries
  // for up to about 100 ms before it gives SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 100);
}

RawDb::~RawDb() {
  // sqlite3_close refuses to close while a statement is unfinalized, so the query methods finalize
  // theirs before they return.
  sqlite3_close(db_);
}

// Leaves the test's result alone, so a caller can expect a failure. Execution stops at the first
// failing statement; earlier ones keep their effect unless the SQL opened a transaction.
int RawDb::try_exec(const std::string& sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

void RawDb::exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
  sqlite3_free(error);
}

std::string RawDb::rows(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return "<error>";
  }
  std::string out;
  int rc;
  // Two rows (1, NULL) and (2, 'x') come out as "1|<null>", a newline, then "2|x".
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!out.empty()) out += '\n';
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c) out += '|';
      const auto* t = sqlite3_column_text(stmt, c);
      out += t ? reinterpret_cast<const char*>(t) : "<null>";
    }
  }
  // The loop also ends on an error, and without this check a result cut short would pass for a
  // complete one.
  EXPECT_EQ(rc, SQLITE_DONE) << sql;
  sqlite3_finalize(stmt);
  return out;
}

std::string RawDb::text(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return "<error>";
  }
  std::string out = "<none>";
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* t = sqlite3_column_text(stmt, 0);
    out = t ? reinterpret_cast<const char*>(t) : "<null>";
  }
  sqlite3_finalize(stmt);
  return out;
}

std::int64_t RawDb::integer(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return -999;
  }
  // No row gives the same -999 as a failed prepare, while a NULL column reads as 0.
  std::int64_t value = -999;
  if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return value;
}

bool RawDb::has_table(const char* name) {
  // The name is spliced into a quoted literal, so it must not contain a single quote. A failed
  // query gives -999 and therefore false.
  return integer(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + name + "';") ==
         1;
}

StorePtr open_store(const std::string& path) {
  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(&store, path.c_str()), StatusOk) << path;
  return StorePtr(store);
}

PracticeSessionPtr run_session(const RunScript& script) {
  PracticeSessionPtr session(practice_session_create(script.judge));
  EXPECT_TRUE(session);
  if (script.time_limit_ms) {
    EXPECT_EQ(practice_session_set_time_limit(session.get(), script.time_limit_ms), StatusOk);
  }
  // One clock runs through all exercises. For {"abc", "日本語"} in JudgeStrict with two typos, '#'
  // comes at 0 and 1, "abc" at 2 to 4 and the second exercise at 5 to 7.
  std::uint64_t now = 0;
  bool first = true;
  for (const std::string& text : script.exercises) {
    // The engine is given code points, not bytes: "日本語" has a length of 3, though it takes 9 bytes
    // in UTF-8.
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                            static_cast<std::uint32_t>(cps.size())),
              StatusOk);
    if (first) {
      for (int i = 0; i < script.typos; ++i) {
        // '#' is a wrong key only if the first exercise does not begin with it. In JudgeFree a
        // typo takes two ticks because of the Backspace, otherwise one.
        EXPECT_EQ(practice_session_feed_char(session.get(), '#', now++), StatusOk);
        if (script.judge == JudgeFree) {
          EXPECT_EQ(practice_session_backspace(session.get(), now++), StatusOk);
        }
      }
      first = false;
    }
    for (std::uint32_t cp : cps) {
      EXPECT_EQ(practice_session_feed_char(session.get(), cp, now++), StatusOk);
    }
  }
  practice_session_finish(session.get(), script.finish_ms);
  return session;
}

SessionRecordInfo record_info(const char* set_id, std::int64_t unix, const char* practice) {
  SessionRecordInfo info;
  info.started_unix = unix;
  info.set_id = set_id;
  info.set_version_hash = 0x0123456789abcdefULL;
  info.genre = "Genre";
  info.practice = practice;
  info.input_method = "";
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  return info;
}

std::int64_t save_run(HistoryStore* store, const RunScript& script, const SessionRecordInfo& info) {
  PracticeSessionPtr session = run_session(script);
  // Stays -1 if the save fails without setting an id.
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store, &info, session.get(), &id), StatusOk);
  return id;
}

void write_schema_file(const std::string& path, int version, int made,
                       const std::string& sessions_from) {
  RawDb db(path);
  EXPECT_TRUE(history_exec(db.get(), kHistoryCreateMetaSql));
  // With made 1 and version 3 the calls cover 0 to 1 and then 1 to 3, as for a file created at 1
  // and migrated later. With made 0 this range is empty and the next call goes from 0 to version
  // at once.
  EXPECT_TRUE(history_schema_run_steps(db.get(), 0, made));
  EXPECT_TRUE(history_schema_run_steps(db.get(), made, version));
  db.exec("INSERT INTO meta VALUES('schema_version', '" + std::to_string(version) + "');");
  if (sessions_from.empty()) return;
  db.exec("ATTACH '" + sessions_from + "' AS source;");
  // SELECT * needs sessions to have the same columns in the same order in both files; the other
  // two tables name theirs, so extra columns on either side do not shift the values. Sessions go
  // first because the other rows refer to them.
  db.exec(
      "INSERT INTO sessions SELECT * FROM source.sessions;"
      "INSERT INTO session_problems(session_id, seq, problem_id, text) "
      "SELECT session_id, seq, problem_id, text FROM source.session_problems;"
      "INSERT INTO events(session_id, seq, t_ms, problem_seq, pos, expected, actual, kind, "
      "correct) SELECT session_id, seq, t_ms, problem_seq, pos, expected, actual, kind, correct "
      "FROM source.events;");
  db.exec("DETACH source;");
}

void write_release1_file(const std::string& path) {
  RawDb db(path);
  // The inserts list no columns, so their values must follow the order of the CREATE TABLE texts.
  // In events, 97 and 98 are the code points of 'a' and 'b'.
  db.exec(
      "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "INSERT INTO meta VALUES('schema_version', '1');"
      "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_at TEXT NOT NULL, set_id TEXT NOT "
      "NULL, set_version TEXT NOT NULL, genre TEXT NOT NULL, practice TEXT NOT NULL, judge TEXT "
      "NOT NULL, input_method TEXT NOT NULL, time_limit_ms INTEGER NOT NULL, elapsed_ms INTEGER "
      "NOT NULL, correct_chars INTEGER NOT NULL, attempts INTEGER NOT NULL, correct_attempts "
      "INTEGER NOT NULL, misses INTEGER NOT NULL, corrections INTEGER NOT NULL, completed "
      "INTEGER NOT NULL, platform TEXT NOT NULL, app_version TEXT NOT NULL);"
      "CREATE INDEX sessions_condition ON sessions(set_id, practice, judge, input_method, "
      "time_limit_ms);"
      "CREATE TABLE session_problems(session_id INTEGER NOT NULL REFERENCES sessions(id) ON "
      "DELETE CASCADE, seq INTEGER NOT NULL, problem_id TEXT NOT NULL, text TEXT NOT NULL, "
      "PRIMARY KEY (session_id, seq));"
      "CREATE TABLE events(session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE "
      "CASCADE, seq INTEGER NOT NULL, t_ms INTEGER NOT NULL, problem_seq INTEGER NOT NULL, pos "
      "INTEGER NOT NULL, expected INTEGER NOT NULL, actual INTEGER NOT NULL, kind INTEGER NOT "
      "NULL, correct INTEGER NOT NULL, PRIMARY KEY (session_id, seq));"
      "INSERT INTO sessions VALUES(7, '2025-05-31T12:00:00Z', 'set', '0000000000000001', 'G', "
      "'free', 'strict', '', 0, 12000, 3, 3, 3, 0, 0, 1, 'windows-x86', '1.1.0');"
      "INSERT INTO session_problems VALUES(7, 0, 'e40c292c', 'abc');"
      "INSERT INTO events VALUES(7, 0, 0, 0, 0, 97, 97, 0, 1);"
      "INSERT INTO events VALUES(7, 1, 5, 0, 1, 98, 98, 0, 1);");
}

// The two-instance test expects exactly three sessions in files derived from this history, so a
// run added here changes that count too.
void save_three_runs(HistoryStore* store) {
  RunScript strict;
  strict.exercises = {"abc", "日本語"};
  strict.typos = 2;
  save_run(store, strict, record_info("set", 1748700000));
  RunScript free_run;
  free_run.judge = JudgeFree;
  free_run.exercises = {"hello world"};
  free_run.typos = 1;
  save_run(store, free_run, record_info("other", 1748700100));
  save_run(store, RunScript{}, record_info("set", 1748700200, "timed"));
}

void write_version2_file(const std::string& path, const std::string& recorded,
                         const std::string& more_sql) {
  RawDb db(path);
  db.exec(kVersion2Sql);
  db.exec("ATTACH '" + recorded +
          "' AS r;"
          "INSERT INTO sessions SELECT * FROM r.sessions;"
          "INSERT INTO session_problems SELECT session_id, seq, problem_id, text "
          "FROM r.session_problems;"
          "INSERT INTO events SELECT * FROM r.events;"
          "INSERT INTO goals VALUES('set', 200, NULL, '2025-05-31T00:00:00Z');"
          "DETACH r;");
  // Runs last so that it can alter the finished file: the version-1 template drops goals and
  // settings here and sets schema_version back to '1'.
  if (!more_sql.empty()) db.exec(more_sql);
}

std::string file_integrity(const std::string& path) {
  // Without SQLITE_OPEN_CREATE a missing file fails the test instead of becoming a new, empty
  // database that would pass as "ok".
  RawDb db(path, SQLITE_OPEN_READWRITE);
  return db.text("PRAGMA integrity_check;");
}

void copy_over(const std::string& from, const std::string& to) {
  write_file(to, read_file(from));
  // A journal left from the old content could otherwise be rolled back into the new copy at the
  // next open. Removing one that does not exist is no error.
  std::filesystem::remove(utf8_path(to + "-journal"));
}

void use_japan_time() {
#ifdef _WIN32
  _putenv_s("TZ", "JST-9");
  _tzset();
#else
  // POSIX counts the offset westward, so -9 means nine hours ahead of UTC: 14:00 UTC reads as
  // 23:00. The setting lasts for the rest of the process.
  setenv("TZ", "JST-9", 1);
  tzset();
#endif
}
