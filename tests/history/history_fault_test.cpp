// Reliability: every write that SQLite makes while saving a session, a goal or
// a setting, or while migrating a version-1 file, is made to fail in turn; the
// file must stay intact and hold either none or all of the change.
#include <gtest/gtest.h>

#include <filesystem>

#include "history/history_delete.h"
#include "history/history_export.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "tests/history/history_test_util.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/temp_dir.h"

namespace {

class HistoryFault : public testing::Test {
 protected:
  void SetUp() override { io_fault_install(); }
  void TearDown() override {
    io_fault_disarm();
    io_fault_uninstall();
  }

  // Puts a fresh copy of `bytes` at `path`, with no journal beside it.
  static void restore(const std::string& path, const std::string& bytes) {
    std::filesystem::remove(utf8_path(path + "-journal"));
    write_file(path, bytes);
  }

  // Calls `op` with the 1st, 2nd, ... write failing until a call runs without
  // meeting the failure; `check(status, fired)` inspects the file after each.
  // Returns the number of write points tried.
  template <class Op, class Check>
  static long each_write(Op op, Check check, IoFault kind = IoFault::Write) {
    for (long n = 1; n < 10000; ++n) {
      SCOPED_TRACE("failing access " + std::to_string(n));
      io_fault_arm(kind, n);
      const Status status = op();
      const bool fired = io_fault_fired();
      io_fault_disarm();
      check(status, fired);
      if (!fired) return n - 1;
      if (testing::Test::HasFatalFailure()) return n;
    }
    ADD_FAILURE() << "the operation never ran without a failed write";
    return 0;
  }
};

RunScript long_run() {
  RunScript script;
  script.judge = JudgeFree;
  script.exercises = {"the quick brown fox", "jumps over", "the lazy dog", "日本語の文"};
  script.typos = 20;
  return script;
}

}  // namespace

TEST_F(HistoryFault, SavingASessionIsAllOrNothing) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  std::int64_t earlier = 0;
  {
    StorePtr store = open_store(path);
    earlier = save_run(store.get(), RunScript{});
  }
  const std::string base = read_file(path);
  PracticeSessionPtr session = run_session(long_run());
  std::uint32_t events = 0;
  practice_session_events(session.get(), &events);
  const std::int64_t problems = practice_session_exercise_count(session.get());
  const SessionRecordInfo info = record_info("fault");

  auto expect_whole = [&](RawDb& db, bool saved) {
    EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), saved ? 2 : 1);
    EXPECT_EQ(
        db.integer("SELECT COUNT(*) FROM sessions WHERE id = " + std::to_string(earlier) + ";"), 1);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_problems;"), 1 + (saved ? problems : 0));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events;"), 3 + (saved ? events : 0));
  };

  const long points = each_write(
      [&] {
        restore(path, base);
        StorePtr store = open_store(path);
        const Status status = history_save_session(store.get(), &info, session.get(), nullptr);
        io_fault_disarm();
        {
          // Seen from another connection while the store is still open: the
          // store must not keep a transaction or a lock after a failure.
          RawDb db(path);
          expect_whole(db, status == StatusOk);
        }
        if (status != StatusOk) {
          EXPECT_EQ(status, StatusDatabaseError);
          // The same store can save the run once the fault has passed.
          EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusOk);
        }
        return status;
      },
      [&](Status status, bool fired) {
        if (!fired) {
          EXPECT_EQ(status, StatusOk);
        }
        RawDb db(path);
        expect_whole(db, true);
      });
  EXPECT_GT(points, 2);
}

// Goals, settings and deleting a session, each write failing in turn with an
// I/O error and as a full disk refuses it.
TEST_F(HistoryFault, GoalsSettingsAndDeletionKeepTheOldOrTheNewState) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  {
    StorePtr store = open_store(path);
    save_run(store.get(), long_run());
    const Goal goal{1, 100, 0, 0};
    ASSERT_EQ(history_set_goal(store.get(), "s", &goal), StatusOk);
    ASSERT_EQ(history_set_setting(store.get(), "keyboard", "jis"), StatusOk);
  }
  const std::string base = read_file(path);

  struct Case {
    const char* name;
    Status (*op)(HistoryStore*);
    const char* query;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"goal replaced",
       [](HistoryStore* s) {
         const Goal goal{1, 250, 1, 98};
         return history_set_goal(s, "s", &goal);
       },
       "SELECT group_concat(set_id || ' ' || target_cpm || ' ' || ifnull(target_accuracy, '-')) "
       "FROM goals;",
       "s 100.0 -", "s 250.0 98.0"},
      {"goal removed",
       [](HistoryStore* s) {
         const Goal none{};
         return history_set_goal(s, "s", &none);
       },
       "SELECT COUNT(*) FROM goals;", "1", "0"},
      {"setting", [](HistoryStore* s) { return history_set_setting(s, "keyboard", "us"); },
       "SELECT value FROM settings WHERE key = 'keyboard';", "jis", "us"},
      {"session deleted", [](HistoryStore* s) { return history_delete_session(s, 1); },
       "SELECT (SELECT COUNT(*) FROM sessions) || ' ' || (SELECT COUNT(*) > 0 FROM events) || "
       "' ' || (SELECT COUNT(*) FROM session_problems);",
       "1 1 4", "0 0 0"},
  };
  for (const IoFault kind : {IoFault::Write, IoFault::Full}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", failing a " + io_fault_name(kind));
      const long points = each_write(
          [&] {
            restore(path, base);
            StorePtr store = open_store(path);
            return c.op(store.get());
          },
          [&](Status status, bool fired) {
            if (fired) {
              EXPECT_EQ(status, kind == IoFault::Full ? StatusDiskFull : StatusDatabaseError);
            }
            RawDb db(path);
            EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
            EXPECT_EQ(db.text(c.query), status == StatusOk ? c.after : c.before);
          },
          kind);
      EXPECT_GT(points, 1);
    }
  }
}

TEST_F(HistoryFault, MigrationFromVersion1IsAllOrNothing) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  {
    // A version-1 file as the program's own steps make one, holding a
    // session recorded by the store.
    const std::string source = dir.path("source.sqlite3");
    StorePtr store = open_store(source);
    save_run(store.get(), long_run());
    write_schema_file(path, 1, 0, source);
  }
  const std::string base = read_file(path);
  std::string data;
  {
    RawDb db(path);
    data = db.rows("SELECT * FROM sessions;") + db.rows("SELECT * FROM events;");
  }

  const long points = each_write(
      [&] {
        restore(path, base);
        HistoryStore* store = nullptr;
        const Status status = history_open(&store, path.c_str());
        history_close(store);
        return status;
      },
      [&](Status status, bool) {
        RawDb db(path);
        EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(db.rows("SELECT * FROM sessions;") + db.rows("SELECT * FROM events;"), data);
        const bool migrated = status == StatusOk;
        EXPECT_EQ(db.text("SELECT value FROM meta;"),
                  migrated ? std::to_string(HISTORY_SCHEMA_VERSION) : "1");
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('goals', "
                             "'settings');"),
                  migrated ? 2 : 0);
      });
  EXPECT_GT(points, 1);
}

// An export that meets a read failure anywhere (sessions, exercises or events)
// must not report success; one that meets none writes the whole document.
TEST_F(HistoryFault, ExportNeverReportsSuccessAfterAReadFailure) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  for (int i = 0; i < 40; ++i) save_run(store.get(), long_run());
  const std::string csv = dir.path("out.csv");
  const std::string json = dir.path("out.json");
  ASSERT_EQ(history_export_json(store.get(), json.c_str()), StatusOk);
  const std::string whole = read_file(json);
  ASSERT_EQ(history_export_csv(store.get(), csv.c_str(), "header\r\n"), StatusOk);
  const std::string whole_csv = read_file(csv);

  for (bool as_json : {true, false}) {
    SCOPED_TRACE(as_json ? "json" : "csv");
    const long points = each_write(
        [&] {
          // A new connection each time, so that no page is cached yet.
          io_fault_pause();
          store.reset();
          store = open_store(path);
          io_fault_resume();
          return as_json ? history_export_json(store.get(), json.c_str())
                         : history_export_csv(store.get(), csv.c_str(), "header\r\n");
        },
        [&](Status status, bool fired) {
          // A read that fails fails the export, but for the last ones, made
          // once the file is whole and in place (the note of its temporary
          // file forgotten): success always means the whole file.
          if (status == StatusOk) {
            EXPECT_EQ(read_file(as_json ? json : csv).size(),
                      (as_json ? whole : whole_csv).size());
          } else {
            EXPECT_TRUE(fired);
            EXPECT_EQ(status, StatusDatabaseError);
          }
        },
        IoFault::Read);
    EXPECT_GT(points, as_json ? 10 : 0);  // the CSV reads only the sessions pages
  }
}
