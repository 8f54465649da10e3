// Opening the history file: the schema of a new file, migration from version 1,
// files the store must refuse, failure paths, and the shared helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "history/history_store.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fail_alloc.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {}  // namespace

// The tables of the first two versions, which every later file keeps, with
// their columns as the file format defines them: name, declared type, NOT
// NULL, primary-key position (columns a later version added come after
// these). What later versions add is tested with them.
TEST(HistoryOpen, NewFileHasTheTablesOfVersions1And2) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  { StorePtr store = open_store(path); }

  RawDb db(path);
  struct Table {
    const char* name;
    const char* columns;
  };
  // Each column reads as name, type, NOT NULL flag and key position. "session_id INTEGER 1 1,seq
  // INTEGER 1 2" is therefore a combined primary key in which `seq` is the second part, and a key
  // position of 0 means the column is not in the key.
  const Table tables[] = {
      {"meta", "key TEXT 0 1,value TEXT 1 0"},
      {"sessions",
       "id INTEGER 0 1,started_at TEXT 1 0,set_id TEXT 1 0,set_version TEXT 1 0,genre TEXT 1 "
       "0,practice TEXT 1 0,judge TEXT 1 0,input_method TEXT 1 0,time_limit_ms INTEGER 1 "
       "0,elapsed_ms INTEGER 1 0,correct_chars INTEGER 1 0,attempts INTEGER 1 "
       "0,correct_attempts INTEGER 1 0,misses INTEGER 1 0,corrections INTEGER 1 0,completed "
       "INTEGER 1 0,platform TEXT 1 0,app_version TEXT 1 0"},
      {"session_problems",
       "session_id INTEGER 1 1,seq INTEGER 1 2,problem_id TEXT 1 0,text TEXT 1 0"},
      {"events",
       "session_id INTEGER 1 1,seq INTEGER 1 2,t_ms INTEGER 1 0,problem_seq INTEGER 1 0,pos "
       "INTEGER 1 0,expected INTEGER 1 0,actual INTEGER 1 0,kind INTEGER 1 0,correct INTEGER 1 "
       "0"},
      {"goals", "set_id TEXT 0 1,target_cpm REAL 0 0,target_accuracy REAL 0 0,updated_at TEXT 1 0"},
      {"settings", "key TEXT 0 1,value TEXT 1 0"},
  };
  for (const Table& t : tables) {
    const std::string columns =
        db.text(std::string("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" "
                            "|| ' ' || pk, ',') FROM pragma_table_info('") +
                t.name + "');");
    // Only the beginning is compared, so columns appended by a later version pass, while a
    // renamed, reordered or retyped early column fails.
    EXPECT_EQ(columns.substr(0, std::strlen(t.columns)), t.columns) << t.name;
  }
  // The order counts as well as the names: SQLite can search an index by equality only on an
  // unbroken run of its leading columns.
  EXPECT_EQ(db.rows("SELECT name FROM pragma_index_info('sessions_condition') ORDER BY seqno;"),
            "set_id\npractice\njudge\ninput_method\ntime_limit_ms");
  for (const char* child : {"session_problems", "events"}) {
    EXPECT_EQ(db.text(std::string("SELECT \"table\" || ' ' || \"from\" || ' ' || \"to\" || ' ' || "
                                  "on_delete FROM pragma_foreign_key_list('") +
                      child + "');"),
              "sessions session_id id CASCADE")
        << child;
  }
  // Reading the whole table also shows that a new file holds no other key. The version is stored
  // as text, which is why its type is checked too.
  EXPECT_EQ(db.rows("SELECT key, value, typeof(value) FROM meta;"),
            "schema_version|" + std::to_string(HISTORY_SCHEMA_VERSION) + "|text");
}

// The first release's own file, statement texts and all.
TEST(HistoryOpen, Version1FileKeepsItsDataAndGainsGoalsAndSettings) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  write_release1_file(path);
  // Names its columns, so the comparison still holds if a migration adds one to this table.
  // `sessions` and `events` are read with SELECT * instead, and a column added to either would
  // fail the test.
  constexpr const char* kProblems =
      "SELECT session_id, seq, problem_id, text FROM session_problems;";
  std::string before;
  {
    RawDb db(path);
    // Has to be read before the store opens the file, since that open already migrates it.
    before = db.rows("SELECT * FROM sessions;") + "\n" + db.rows("SELECT * FROM events;") + "\n" +
             db.rows(kProblems);
  }
  { StorePtr store = open_store(path); }
  {
    RawDb db(path);
    EXPECT_EQ(db.rows("SELECT * FROM sessions;") + "\n" + db.rows("SELECT * FROM events;") + "\n" +
                  db.rows(kProblems),
              before);
    EXPECT_EQ(db.text("SELECT value FROM meta WHERE key = 'schema_version';"),
              std::to_string(HISTORY_SCHEMA_VERSION));
    // The query fails if either table is missing, and counts cannot be negative, so a sum of 0
    // means that both exist and are empty.
    EXPECT_EQ(
        db.integer("SELECT COUNT(*) FROM goals;") + db.integer("SELECT COUNT(*) FROM settings;"),
        0);
  }
  // Reopening runs no migration: the schema cookie stays where it was.
  std::int64_t cookie = 0;
  {
    RawDb db(path);
    // This is SQLite's own counter in the file header, which goes up with each schema change. It
    // has nothing to do with the `schema_version` row in `meta`.
    cookie = db.integer("PRAGMA schema_version;");
  }
  { StorePtr store = open_store(path); }
  RawDb db(path);
  EXPECT_EQ(db.integer("PRAGMA schema_version;"), cookie);
}

TEST(HistoryOpen, RefusesNewerAndBrokenFilesWithoutChangingThem) {
  struct Case {
    const char* name;
    std::string setup;  // SQL that makes the file
    Status expected;
    const char* schema_after;  // tables afterwards
  };
  // Version 10 must be compared as a number, since as text "10" sorts before "2". That case
  // expects "too new" only as long as HISTORY_SCHEMA_VERSION stays below 10. The later cases show
  // that a refused file does not even gain a `meta` table.
  const Case cases[] = {
      {"a later version",
       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO meta VALUES('schema_version', '" +
           std::to_string(HISTORY_SCHEMA_VERSION + 1) +
           "');"
           "CREATE TABLE future(x);",
       StatusDatabaseTooNew, "future,meta"},
      {"version 10 as text",
       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO meta VALUES('schema_version', '10');",
       StatusDatabaseTooNew, "meta"},
      // Tables without a version row are not the program's: refused before
      // anything is written, not even the meta table.
      {"sessions without meta", "CREATE TABLE sessions(id INTEGER PRIMARY KEY, x);",
       StatusDatabaseError, "sessions"},
      {"goals without meta", "CREATE TABLE goals(a);", StatusDatabaseError, "goals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("history.sqlite3");
    { RawDb(path).exec(c.setup); }
    // The address serves only as a non-null value and is never followed; starting from null, the
    // check below would pass even if the open left the pointer alone.
    HistoryStore* store = reinterpret_cast<HistoryStore*>(&dir);  // must be cleared
    EXPECT_EQ(history_open(&store, path.c_str()), c.expected);
    EXPECT_EQ(store, nullptr);
    RawDb db(path);
    // The inner query sorts the names first, so the joined text does not depend on the order in
    // which the tables were created.
    EXPECT_EQ(db.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                      "type = 'table' ORDER BY name);"),
              c.schema_after);
    EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  }
}

TEST(HistoryOpen, FailsCleanlyOnPathsThatAreNotUsableDatabases) {
  TempDir dir;
  // Long enough to hold a database header but without SQLite's signature, so the content is what
  // gets refused, not the size.
  write_file(dir.path("notes.txt"), std::string(4096, 'x'));
  std::filesystem::create_directory(utf8_path(dir.path("folder")));
  const std::string cases[] = {
      dir.path("missing/history.sqlite3"),  // folder does not exist
      dir.path("notes.txt"),                // not a database
      dir.path("folder"),                   // a directory
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    HistoryStore* store = nullptr;
    EXPECT_EQ(history_open(&store, path.c_str()), StatusDatabaseError);
    EXPECT_EQ(store, nullptr);
  }
  // A refused open must neither overwrite a foreign file nor create the missing folder on the way.
  EXPECT_EQ(read_file(dir.path("notes.txt")), std::string(4096, 'x'));
  EXPECT_FALSE(std::filesystem::exists(utf8_path(dir.path("missing"))));

  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(nullptr, "x"), StatusInvalidArgument);
  EXPECT_EQ(history_open(&store, nullptr), StatusInvalidArgument);
  history_close(nullptr);
}

TEST(HistoryOpen, OutOfMemoryLeavesNothingOpen) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  // Each attempt has its own slot, because one callback only makes the call and the other checks
  // and closes it. Attempts past the fourth are counted but not recorded, which keeps the indexes
  // inside the arrays.
  Status statuses[4] = {StatusUnknown, StatusUnknown, StatusUnknown, StatusUnknown};
  HistoryStore* stores[4] = {};
  int run = 0;
  fail_alloc_each(
      [&] {
        if (run < 4) statuses[run] = history_open(&stores[run], path.c_str());
      },
      [&](bool fired) {
        if (run < 4) {
          EXPECT_EQ(statuses[run], fired ? StatusOutOfMemory : StatusOk);
          // Ties the two together: a failed allocation must give a null store, and an attempt
          // without one must give an open store.
          EXPECT_EQ(stores[run] == nullptr, fired);
          // Also reached after a failed attempt, where it relies on history_close accepting null.
          // Closing here keeps one attempt's connection from affecting the next.
          history_close(stores[run]);
        }
        ++run;
      });
  // Without this the test would pass even if no allocation ever failed, since the checks above
  // accept a plain success.
  EXPECT_EQ(statuses[0], StatusOutOfMemory);
}

TEST(HistoryOpen, JapaneseFolderNames) {
  TempDir dir;
  std::filesystem::create_directory(utf8_path(dir.path("履歴")));
  const std::string path = dir.path("履歴/history.sqlite3");
  { StorePtr store = open_store(path); }
  // Looks for the file under the real folder name, so a path converted with the wrong encoding is
  // noticed even if the open itself succeeded.
  EXPECT_TRUE(std::filesystem::exists(utf8_path(path)));
}

TEST(HistoryOpen, LockedDatabaseIsBusyAfterTheBusyTimeout) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  { StorePtr store = open_store(path); }
  RawDb other(path);
  // Outside WAL mode an exclusive transaction keeps readers out too, so the open is blocked even
  // if all it needs is to read a file that is already current.
  other.exec("BEGIN EXCLUSIVE;");
  HistoryStore* store = nullptr;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(history_open(&store, path.c_str()), StatusBusy);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(store, nullptr);
  // The lower bound tells a real wait from an immediate refusal, and the 100 ms leave room for
  // coarse timers. There is no upper bound, so a slow machine does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(HISTORY_BUSY_TIMEOUT_MS - 100));
  // Frees the file, so the open that follows shows that the busy failure left no lock or half-open
  // connection behind.
  other.exec("ROLLBACK;");
  { StorePtr again = open_store(path); }
}

TEST(HistoryOpen, ForeignKeysCascadeFromSessions) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  RunScript script;
  // Four characters without typos make 4 events and 2 exercises for each session, the counts
  // expected for the survivor below.
  script.exercises = {"ab", "cd"};
  const std::int64_t id = save_run(store.get(), script);
  const std::int64_t other = save_run(store.get(), script);
  // Deleting through the store's own connection: its foreign keys are on.
  ASSERT_EQ(
      sqlite3_exec(store->db, ("DELETE FROM sessions WHERE id = " + std::to_string(id)).c_str(),
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  // SQLite enforces foreign keys per connection, so this one only reads. Orphans of the deleted
  // session would appear as a second line, because the rows are grouped by session id.
  RawDb db(path);
  EXPECT_EQ(db.rows("SELECT session_id, COUNT(*) FROM events GROUP BY session_id;"),
            std::to_string(other) + "|4");
  EXPECT_EQ(db.rows("SELECT session_id, COUNT(*) FROM session_problems GROUP BY session_id;"),
            std::to_string(other) + "|2");
}

TEST(HistoryHelpers, QueryInt64AndCount) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  // Marks that show what a query without a row does: `value` keeps 42, while `found` is
  // overwritten with 0.
  std::int64_t value = 42;
  int found = 7;
  EXPECT_EQ(history_query_int64(store->db, "SELECT 5 WHERE 0;", &value, &found), StatusOk);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(found, 0);
  // Lies below the 32-bit range, so a value narrowed on the way would come back different.
  EXPECT_EQ(history_query_int64(store->db, "SELECT -9000000000;", &value, &found), StatusOk);
  EXPECT_EQ(value, -9000000000);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(history_query_int64(store->db, "SELECT nope FROM nowhere;", &value, &found),
            StatusDatabaseError);

  std::int64_t count = -1;
  EXPECT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 0);
  save_run(store.get(), RunScript{});
  EXPECT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(history_count_sessions(nullptr, &count), StatusInvalidArgument);
  EXPECT_EQ(history_count_sessions(store.get(), nullptr), StatusInvalidArgument);

  char text[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(0, text);
  EXPECT_STREQ(text, "1970-01-01T00:00:00Z");
  // 1748693227 is 20239 whole days and 43627 seconds after the epoch, and 43627 seconds are
  // 12:07:07.
  history_format_utc(1748693227, text);
  EXPECT_STREQ(text, "2025-05-31T12:07:07Z");
}

#ifndef _WIN32
// A file the process may not write is refused even at version 2 (nothing
// could be recorded into it) and is left as it was.
TEST(HistoryOpen, ReadOnlyFileRefusesWritesAndStaysIntact) {
  TempDir dir;
  const std::string v1 = dir.path("v1.sqlite3");
  const std::string v2 = dir.path("v2.sqlite3");
  // This file needs a migration, so opening it has to write. The other one is already current and
  // is refused although there is nothing to migrate.
  write_release1_file(v1);
  { StorePtr store = open_store(v2); }
  // Taken after the store on `v2` has closed, so none of its own writes can fall between this copy
  // and the comparison at the end.
  const std::string v1_bytes = read_file(v1);
  const std::string v2_bytes = read_file(v2);

  // Root ignores permission bits; the immutable attribute stops it too.
  std::filesystem::permissions(utf8_path(v1), std::filesystem::perms::owner_read);
  std::filesystem::permissions(utf8_path(v2), std::filesystem::perms::owner_read);
  const bool root = geteuid() == 0;
  // The command runs only for root, as && stops early for other users, for whom the permission
  // bits are enough. If it fails the test is skipped, because root could still write to the files.
  if (root && std::system(("chattr +i '" + v1 + "' '" + v2 + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "running as root without chattr: cannot make a file read-only";
  }
  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(&store, v1.c_str()), StatusDatabaseError);
  EXPECT_EQ(store, nullptr);

  EXPECT_EQ(history_open(&store, v2.c_str()), StatusDatabaseError);
  EXPECT_EQ(store, nullptr);
  // The attribute has to go before the test ends, as an immutable file cannot be deleted, not even
  // by root, and the temporary folder could not be removed.
  if (root) {
    EXPECT_EQ(std::system(("chattr -i '" + v1 + "' '" + v2 + "'").c_str()), 0);
  }
  EXPECT_EQ(read_file(v1), v1_bytes);
  EXPECT_EQ(read_file(v2), v2_bytes);
}
#endif
