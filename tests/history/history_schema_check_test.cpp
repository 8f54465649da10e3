// A history file is data, never code: opening accepts exactly the schemas the
// program makes, refuses every other file as damaged and leaves it byte for
// byte as it was, and a hardened connection runs no trigger and no view.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/history_schema_check.h"
#include "history/history_store.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// A file of the current version with five recorded sessions.
std::string make_current_file(const TempDir& dir, const std::string& name = "base.sqlite3") {
  const std::string path = dir.path(name);
  StorePtr store = open_store(path);
  for (int i = 0; i < 5; ++i)
    save_run(store.get(), RunScript{}, record_info("set", 1748700000 + i));
  return path;
}

// Byte for byte, over any earlier file (MinGW's copy_file cannot overwrite).
void copy_file(const std::string& from, const std::string& to) {
  write_file(to, read_file(from));
}

// Opens `path` with the store and closes it again; the status of the open.
Status open_and_close(const std::string& path) {
  HistoryStore* store = reinterpret_cast<HistoryStore*>(&store);  // must be cleared on failure
  const Status status = history_open(&store, path.c_str());
  if (status != StatusOk) {
    EXPECT_EQ(store, nullptr);
  }
  history_close(status == StatusOk ? store : nullptr);
  return status;
}

// An endless row source: any statement that reads it to the end never ends.
constexpr const char* kEndless =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r";

}  // namespace

// Every file the program itself makes or has made opens: new and empty files,
// a file left with only `meta` by an earlier failed open, every version as
// made at that version or at any earlier one and migrated since, the first
// release's own statement texts, and a file someone ran ANALYZE on.
TEST(HistorySchemaCheck, AcceptsEveryFormTheProgramMakes) {
  TempDir dir;
  const std::string sessions = make_current_file(dir);
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
  };
  std::vector<Case> cases = {
      {"no file", [](const std::string&) {}},
      {"empty file", [](const std::string& path) { write_file(path, ""); }},
      {"meta without a version row",
       [](const std::string& path) { RawDb(path).exec(kHistoryCreateMetaSql); }},
      {"meta with a version that counts as 0",
       [](const std::string& path) {
         RawDb db(path);
         db.exec(kHistoryCreateMetaSql);
         db.exec("INSERT INTO meta VALUES('schema_version', 'abc');");
       }},
      {"the first release's file", write_release1_file},
      {"analysed",
       [&](const std::string& path) {
         copy_file(sessions, path);
         RawDb(path).exec("ANALYZE;");
       }},
  };
  for (int version = 1; version <= HISTORY_SCHEMA_VERSION; ++version) {
    for (int made = 0; made < version; ++made) {
      cases.push_back(
          {"version " + std::to_string(version) + " made at " +
               std::to_string(made == 0 ? version : made),
           [=](const std::string& path) { write_schema_file(path, version, made, sessions); }});
    }
  }
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path("case" + std::to_string(index++) + ".sqlite3");
    c.make(path);
    ASSERT_EQ(open_and_close(path), StatusOk);
    // Opened again after its migration, if it had one.
    EXPECT_EQ(open_and_close(path), StatusOk);
    EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check;"), "ok");
  }
}

// Each case changes a sound file of the current version (or, where named, of
// version 1) with plain SQL; writable_schema edits the stored statement of a
// table in place, as a hand-edited or hostile file would. Every one is refused
// as damaged without a change to a single byte, and without running any SQL
// of the file: the endless cases would never return if it did.
TEST(HistorySchemaCheck, RefusesEveryOtherSchemaAndLeavesTheFileAlone) {
  TempDir dir;
  const std::string current = make_current_file(dir);
  const std::string version1 = dir.path("version1.sqlite3");
  write_schema_file(version1, 1, 0, current);
  const auto edit = [](const char* table, const char* from, const char* to) {
    return std::string(
               "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '") +
           from + "', '" + to + "') WHERE name = '" + table + "' AND instr(sql, '" + from +
           "') > 0; PRAGMA writable_schema = OFF;";
  };
  struct Case {
    const char* name;
    std::string sql;
    bool on_version1;
  };
  const Case cases[] = {
      {"meta is an endless view",
       std::string(
           "DROP TABLE meta; CREATE VIEW meta AS SELECT 'k' || n AS key, n AS value FROM (") +
           kEndless + ");",
       false},
      {"an endless trigger on insert",
       std::string("CREATE TRIGGER spin AFTER INSERT ON sessions BEGIN SELECT COUNT(*) FROM (") +
           kEndless + "); END;",
       false},
      {"a trigger that deletes earlier sessions",
       "CREATE TRIGGER prune AFTER INSERT ON sessions BEGIN DELETE FROM sessions WHERE id < "
       "NEW.id; END;",
       false},
      {"a trigger on meta that the migration would fire",
       "CREATE TRIGGER wipe AFTER INSERT ON meta BEGIN DELETE FROM sessions; END;", true},
      {"a view beside the tables", "CREATE VIEW recent AS SELECT * FROM sessions;", false},
      {"a virtual table",
       "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema VALUES('table', 'notes', 'notes', "
       "0, 'CREATE VIRTUAL TABLE notes USING fts5(body)'); PRAGMA writable_schema = OFF;",
       false},
      {"an entry whose statement makes a view",
       "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema VALUES('table', 'notes', 'notes', "
       "0, 'CREATE VIEW notes AS SELECT 1'); PRAGMA writable_schema = OFF;",
       false},
      {"an extra table", "CREATE TABLE notes(body TEXT);", false},
      {"an extra index", "CREATE INDEX events_time ON events(t_ms);", false},
      {"a table missing", "DROP TABLE settings;", false},
      {"a table of a later version in a version-1 file",
       "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);", true},
      {"an extra column", "ALTER TABLE sessions ADD COLUMN note TEXT;", false},
      {"an extra column in meta", edit("meta", "value TEXT NOT NULL", "value TEXT NOT NULL, x"),
       false},
      {"a column of another type", edit("goals", "target_cpm REAL", "target_cpm TEXT"), false},
      {"a NOT NULL missing", edit("settings", "value TEXT NOT NULL", "value TEXT"), false},
      {"a default value", edit("settings", "value TEXT NOT NULL", "value TEXT NOT NULL DEFAULT 1"),
       false},
      {"a CHECK constraint",
       edit("settings", "value TEXT NOT NULL", "value TEXT NOT NULL CHECK(length(value) < 9)"),
       false},
      {"a collation", edit("sessions", "genre TEXT NOT NULL", "genre TEXT NOT NULL COLLATE NOCASE"),
       false},
      {"an ON CONFLICT clause",
       edit("events", "PRIMARY KEY (session_id, seq)",
            "PRIMARY KEY (session_id, seq) ON CONFLICT REPLACE"),
       false},
      {"no cascade from sessions", edit("session_problems", "ON DELETE CASCADE", ""), false},
      {"a deferred reference",
       edit("events", "ON DELETE CASCADE", "ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED"),
       false},
      {"a table without rowid",
       "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) "
       "WITHOUT ROWID;",
       false},
      {"a strict table",
       "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) "
       "STRICT;",
       false},
      {"a generated column",
       "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
       "twice AS (value || value));",
       false},
      {"a version 0 file with tables", "DELETE FROM meta;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path("hostile.sqlite3");
    copy_file(c.on_version1 ? version1 : current, path);
    { RawDb(path).exec(c.sql); }
    const std::string before = read_file(path);
    EXPECT_EQ(open_and_close(path), StatusDatabaseError);
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(std::filesystem::exists(utf8_path(path + "-journal")));
  }
}

// A file of a later version is refused as too new on the word of a sound
// `meta` alone, whatever else it holds; a `meta` that is not sound makes it
// damaged instead.
TEST(HistorySchemaCheck, NewerVersionsAreTooNewUnlessMetaIsDamaged) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* sql;
    Status expected;
  };
  const Case cases[] = {
      {"unknown tables", "CREATE TABLE future(x); CREATE INDEX future_x ON future(x);",
       StatusDatabaseTooNew},
      {"meta with an extra column",
       "DROP TABLE meta; CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL, x);"
       "INSERT INTO meta VALUES('schema_version', '99', 0);",
       StatusDatabaseError},
      {"a trigger", "CREATE TRIGGER t AFTER INSERT ON meta BEGIN SELECT 1; END;",
       StatusDatabaseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path(std::string(c.name) + ".sqlite3");
    {
      RawDb db(path);
      db.exec(kHistoryCreateMetaSql);
      db.exec("INSERT INTO meta VALUES('schema_version', '99');");
      db.exec(c.sql);
    }
    const std::string before = read_file(path);
    EXPECT_EQ(open_and_close(path), c.expected);
    EXPECT_EQ(read_file(path), before);
  }
}

// The second wall: even on a file whose schema was never checked, a hardened
// connection fires no trigger and reads no view.
TEST(HistorySchemaCheck, HardenedConnectionRunsNoTriggerAndNoView) {
  TempDir dir;
  const std::string path = make_current_file(dir);
  {
    RawDb db(path);
    db.exec(
        "CREATE TRIGGER prune AFTER INSERT ON sessions BEGIN DELETE FROM sessions WHERE id < "
        "NEW.id; END;");
    db.exec(std::string("CREATE VIEW endless AS ") + kEndless + ";");
  }
  RawDb db(path);
  ASSERT_EQ(history_connection_harden(db.get()), StatusOk);
  db.exec(
      "INSERT INTO sessions SELECT NULL, started_at, set_id, set_version, genre, practice, "
      "judge, input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, "
      "correct_attempts, misses, corrections, completed, platform, app_version FROM sessions "
      "WHERE id = 1;");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), 6);
  EXPECT_NE(db.try_exec("SELECT COUNT(*) FROM endless;"), SQLITE_OK);
  EXPECT_NE(db.try_exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '';"),
            SQLITE_OK);
}

TEST(HistorySchemaCheck, StatementWords) {
  struct Case {
    const char* sql;
    const char* words;
  };
  const Case cases[] = {
      {"CREATE TABLE t(a INTEGER, b TEXT)", "create table t a integer b text"},
      {"create\ttable \"Check\"([collate] 'as', `x``y` Int)", "create table int"},
      {"CREATE TABLE t(a -- check\n, b /* collate */ c)", "create table t a b c"},
      {"CREATE TABLE t(a DEFAULT 'it''s' CHECK(a>0))", "create table t a default check a 0"},
      {"CREATE TABLE 表(列 TEXT)", "create table 表 列 text"},
      {"CREATE TABLE t(a /* never closed", "create table t a"},
      {"'open", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string joined;
    for (const std::string& w : history_sql_words(c.sql)) joined += (joined.empty() ? "" : " ") + w;
    EXPECT_EQ(joined, c.words);
  }
}
