// Fault injection into the history file: every write (failing with an I/O
// error, or refused by a full disk), sync and lock (alone, or with every later
// one failing too) of the schema migration, of goal and setting changes, of
// recording a session and of deleting one fails in turn. After each failure
// the operation reports the failure (StatusDiskFull for the full disk,
// StatusDatabaseError otherwise), the file is sound and holds all of the
// change or none of it, no session is lost but the one deleted, and the same
// store goes on working; a copy taken at the moment of the failure (a power
// cut there) recovers to the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "history/history_delete.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "history/history_store.h"
#include "tests/history/history_test_util.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr IoFault kFaults[] = {IoFault::Write, IoFault::Full, IoFault::Sync, IoFault::Lock};

Status status_of_failed(IoFault kind) {
  return kind == IoFault::Full ? StatusDiskFull : StatusDatabaseError;
}

long g_points = 0;
long g_sessions_lost = 0;
long g_cuts_with_journal = 0;  // power-cut copies that needed a hot-journal rollback
long g_cuts_after = 0;         // power-cut copies that already held the whole change

// One line per recorded session with what it owns, so that a lost or
// half-written session shows as a missing or different line.
std::set<std::string> session_lines(RawDb& db) {
  std::set<std::string> lines;
  if (!db.has_table("sessions")) return lines;
  std::istringstream in(db.rows(
      "SELECT id, started_at, set_id, elapsed_ms, correct_chars, attempts, "
      "(SELECT COUNT(*) FROM events e WHERE e.session_id = s.id), "
      "(SELECT TOTAL(expected * 3 + actual + t_ms) FROM events e WHERE e.session_id = s.id), "
      "(SELECT group_concat(text, '/') FROM session_problems p WHERE p.session_id = s.id) "
      "FROM sessions s ORDER BY id;"));
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Everything that one of the operations may change, as text. Opening the
// file rolls back a hot journal first, as the next start of the program would.
std::string file_state(const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READWRITE);
  std::string s("version ");
  s.append(db.text("SELECT value FROM meta WHERE key = 'schema_version';"));
  s.append("\n").append(db.rows("SELECT type, name FROM sqlite_master ORDER BY name;"));
  for (const std::string& line : session_lines(db)) s.append("\n").append(line);
  if (db.has_table("goals")) {
    s.append("\ngoals ");
    s.append(db.rows("SELECT set_id, target_cpm, target_accuracy FROM goals ORDER BY 1;"));
  }
  if (db.has_table("settings"))
    s.append("\nsettings ").append(db.rows("SELECT key, value FROM settings ORDER BY 1;"));
  return s;
}

long lost_sessions(const std::set<std::string>& before, const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READWRITE);
  const std::set<std::string> now = session_lines(db);
  long lost = 0;
  for (const std::string& line : before) lost += now.count(line) == 0;
  return lost;
}

// A file of the current version with three recorded sessions, a goal and a
// setting, and the same sessions in a version-1 file as the program's own
// steps make one.
struct Templates {
  TempDir dir;
  std::string current = dir.path("current.sqlite3");
  std::string v1 = dir.path("v1.sqlite3");

  Templates() {
    {
      StorePtr store = open_store(current);
      save_three_runs(store.get());
      const Goal goal{1, 300, 1, 95};
      EXPECT_EQ(history_set_goal(store.get(), "other", &goal), StatusOk);
      EXPECT_EQ(history_set_setting(store.get(), "language", "en"), StatusOk);
    }
    write_schema_file(v1, 1, 0, current);
  }
};

const Templates& templates() {
  static Templates* t = new Templates;  // lives until exit, as the files must
  return *t;
}

struct Operation {
  const char* name;
  bool from_version1;  // the file is version 1 and the operation is opening it
  std::function<Status(HistoryStore* store)> change;
};

Status save_new_session(HistoryStore* store) {
  RunScript script;
  script.exercises = {"new run", "もう一つ"};
  script.typos = 1;
  PracticeSessionPtr session = run_session(script);
  const SessionRecordInfo info = record_info("set", 1748700300);
  return history_save_session(store, &info, session.get(), nullptr);
}

const Operation kOperations[] = {
    {"migrating a version-1 file", true, nullptr},
    {"setting a new goal", false,
     [](HistoryStore* s) {
       const Goal goal{1, 250.5, 1, 97.5};
       return history_set_goal(s, "set", &goal);
     }},
    {"replacing a goal", false,
     [](HistoryStore* s) {
       const Goal goal{1, 400, 0, 0};
       return history_set_goal(s, "other", &goal);
     }},
    {"removing a goal", false,
     [](HistoryStore* s) {
       const Goal none{};
       return history_set_goal(s, "other", &none);
     }},
    {"adding a setting", false,
     [](HistoryStore* s) { return history_set_setting(s, "keyboard", "us"); }},
    {"replacing a setting", false,
     [](HistoryStore* s) { return history_set_setting(s, "language", "ja"); }},
    {"recording a session", false, save_new_session},
    {"deleting a session", false,
     [](HistoryStore* s) {
       std::int64_t id = 0;
       int found = 0;
       const Status status =
           history_query_int64(s->db, "SELECT MIN(id) FROM sessions;", &id, &found);
       return status == StatusOk ? history_delete_session(s, id) : status;
     }},
};

// Runs the operation on the file at `path`: opening it (a migration) or
// changing it through a store opened beforehand. Returns the operation's
// status; *store is the open store afterwards, if any.
Status run_operation(const Operation& op, const std::string& path, HistoryStore** store,
                     IoFault kind, long n, bool sticky, const std::string& snapshot_dir) {
  *store = nullptr;
  if (!op.from_version1) {
    EXPECT_EQ(history_open(store, path.c_str()), StatusOk);
  }
  io_fault_arm(kind, n, snapshot_dir, sticky);
  const Status status = op.from_version1 ? history_open(store, path.c_str()) : op.change(*store);
  io_fault_disarm();
  return status;
}

class FaultInjection : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { io_fault_install(); }
  static void TearDownTestSuite() {
    std::printf(
        "[fault] all operations: %ld failure points tried, %ld sessions lost; power cuts: %ld "
        "recovered from a hot journal, %ld already complete\n",
        g_points, g_sessions_lost, g_cuts_with_journal, g_cuts_after);
  }
};

TEST_P(FaultInjection, EachFailedWriteSyncOrLockLeavesAllOrNothing) {
  const Operation& op = kOperations[GetParam()];
  const Templates& t = templates();
  const std::string& source = op.from_version1 ? t.v1 : t.current;
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  const std::string snapshots = dir.path("cut");
  std::filesystem::create_directory(utf8_path(snapshots));
  const std::string cut = snapshots + "/history.sqlite3";

  // The states before and after the change, and the sessions that must
  // survive: those that are there before and after.
  copy_over(source, path);
  const std::string before = file_state(path);
  std::set<std::string> old_sessions;
  {
    RawDb db(path);
    old_sessions = session_lines(db);
  }
  ASSERT_EQ(old_sessions.size(), 3u);
  HistoryStore* store = nullptr;
  ASSERT_EQ(run_operation(op, path, &store, IoFault::Write, 0, false, ""), StatusOk);
  history_close(store);
  const std::string after = file_state(path);
  ASSERT_NE(before, after);
  {
    RawDb db(path);
    const std::set<std::string> new_sessions = session_lines(db);
    std::erase_if(old_sessions,
                  [&](const std::string& line) { return !new_sessions.contains(line); });
  }

  // One failure and then the disk works again; or every operation of the
  // kind failing from the n-th on (a full disk, a device gone) until the
  // operation has returned.
  for (const bool sticky : {false, true})
    for (IoFault kind : kFaults) {
      const char* how = sticky ? "and every later one" : "alone";
      long n = 1;
      for (;; ++n) {
        SCOPED_TRACE(testing::Message()
                     << op.name << ", failing " << io_fault_name(kind) << " " << n << " " << how);
        copy_over(source, path);
        const Status status = run_operation(op, path, &store, kind, n, sticky, snapshots);
        if (!io_fault_fired()) {
          EXPECT_EQ(status, StatusOk);
          history_close(store);
          EXPECT_EQ(file_state(path), after);
          break;
        }
        ASSERT_FALSE(io_fault_snapshot_failed());
        EXPECT_EQ(status, status_of_failed(kind));
        if (op.from_version1) {
          EXPECT_EQ(store, nullptr);
        }

        // The file, read while the store is still open: sound, unchanged, complete.
        EXPECT_EQ(file_integrity(path), "ok");
        EXPECT_EQ(file_state(path), before);
        const long lost = lost_sessions(old_sessions, path);
        EXPECT_EQ(lost, 0);
        g_sessions_lost += lost;

        // The program goes on with the same store (or opens it again) and the
        // change can be made after all.
        if (op.from_version1) {
          EXPECT_EQ(history_open(&store, path.c_str()), StatusOk);
        } else {
          EXPECT_EQ(op.change(store), StatusOk);
        }
        history_close(store);
        EXPECT_EQ(file_state(path), after);

        // Power cut at the failing operation: the copy recovers to one state or the other.
        g_cuts_with_journal += std::filesystem::exists(utf8_path(cut + "-journal"));
        EXPECT_EQ(file_integrity(cut), "ok");
        const std::string recovered = file_state(cut);
        EXPECT_TRUE(recovered == before || recovered == after) << recovered;
        g_cuts_after += recovered == after;
        const long cut_lost = lost_sessions(old_sessions, cut);
        EXPECT_EQ(cut_lost, 0);
        g_sessions_lost += cut_lost;
        if (testing::Test::HasFailure()) return;
      }
      g_points += n - 1;
      std::printf("[fault] %s: %ld points failing a %s %s\n", op.name, n - 1, io_fault_name(kind),
                  how);
      EXPECT_GT(n - 1, 0) << "no " << io_fault_name(kind) << " happened during " << op.name;
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryOperations, FaultInjection,
                         ::testing::Range(0, static_cast<int>(std::size(kOperations))));

}  // namespace
