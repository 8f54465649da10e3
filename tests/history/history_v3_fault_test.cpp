// Faults in the writes of the third and fourth schema versions: migrating
// files of versions 1, 2 and 3, recording a session with its summary and its
// count of events, and summarising older sessions. Every write (failing with
// an I/O error, or refused by a full disk), sync and lock fails in turn
// (alone, or with every later one failing too); the file stays sound and
// holds all of the change or none of it, the change can be made afterwards,
// and a copy taken at the moment of the failure (a power cut there) recovers
// to one of the two. Two instances opening an old file together both open it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/history_record.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "tests/history/history_test_util.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr IoFault kFaults[] = {IoFault::Write, IoFault::Full, IoFault::Sync, IoFault::Lock};

// Everything the operations may change, as text. Opening the file rolls back
// a hot journal first, as the next start of the program would.
std::string file_state(const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READWRITE);
  std::string s = "meta " + db.rows("SELECT * FROM meta ORDER BY key;");
  s.append("\n").append(db.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name;"));
  s.append("\n").append(db.rows("SELECT * FROM sessions ORDER BY id;"));
  s.append("\n").append(db.rows("SELECT * FROM session_problems ORDER BY 1, 2;"));
  s.append("\n").append(
      db.rows("SELECT COUNT(*), TOTAL(expected * 3 + actual + t_ms) FROM events;"));
  if (db.has_table("session_summaries")) {
    s.append("\n").append(
        db.rows("SELECT session_id, format, hex(summary) FROM session_summaries "
                "ORDER BY 1;"));
  }
  if (db.has_table("session_event_counts")) {
    s.append("\n").append(db.rows("SELECT * FROM session_event_counts ORDER BY 1;"));
  }
  if (db.has_table("goals")) s.append("\n").append(db.rows("SELECT * FROM goals;"));
  return s;
}

// A current file with three recorded sessions, the same history as files of
// versions 3 (with the summaries), 2 and 1, and as a current file whose
// sessions have no summary yet.
struct Templates {
  TempDir dir;
  std::string current = dir.path("current.sqlite3");
  std::string v3 = dir.path("v3.sqlite3");
  std::string v2 = dir.path("v2.sqlite3");
  std::string v1 = dir.path("v1.sqlite3");
  std::string unsummarised = dir.path("unsummarised.sqlite3");

  Templates() {
    save_three_runs(open_store(current).get());
    write_schema_file(v3, 3, 0, current);
    RawDb(v3).exec("ATTACH '" + current +
                   "' AS source;"
                   "INSERT INTO session_summaries SELECT * FROM source.session_summaries;"
                   "DETACH source;");
    write_version2_file(v2, current);
    write_version2_file(v1, current,
                        "DROP TABLE goals; DROP TABLE settings; UPDATE meta SET value = '1';");
    copy_over(v2, unsummarised);
    open_store(unsummarised).reset();  // migrated: no summaries yet
  }
};

const Templates& templates() {
  static Templates* t = new Templates;  // lives until exit, as the files must
  return *t;
}

Status save_new_session(HistoryStore* store) {
  RunScript script;
  script.judge = JudgeFree;
  script.exercises = {"new run", "もう一つ"};
  script.typos = 2;
  PracticeSessionPtr session = run_session(script);
  const SessionRecordInfo info = record_info("set", 1748700300);
  return history_save_session(store, &info, session.get(), nullptr);
}

struct Operation {
  const char* name;
  std::string Templates::*source;
  // Null: the operation is opening (migrating) the file.
  std::function<Status(HistoryStore*)> change;
  // Non-null for an operation made of steps, each all or nothing: runs one
  // step, true when it was the last. A failure leaves the file as one of
  // the steps left it.
  std::function<bool(HistoryStore*, HistorySummaryWork*)> step = nullptr;
};

const Operation kOperations[] = {
    {"migrating a version-3 file", &Templates::v3, nullptr},
    {"migrating a version-2 file", &Templates::v2, nullptr},
    {"migrating a version-1 file", &Templates::v1, nullptr},
    {"recording a session with its summary", &Templates::current, save_new_session},
    {"summarising older sessions", &Templates::unsummarised,
     [](HistoryStore* s) {
       HistorySummaryWorkPtr work(history_summary_work_create());
       bool finished = false;
       Status status = StatusOk;
       while (status == StatusOk && !finished)
         status = history_summary_step(s, work.get(), 2, &finished);
       return status;
     },
     [](HistoryStore* s, HistorySummaryWork* work) {
       bool finished = false;
       EXPECT_EQ(history_summary_step(s, work, 2, &finished), StatusOk);
       return finished;
     }},
};

// The states of the file after each step of `op`, from `source`.
std::vector<std::string> states_on_the_way(const Operation& op, const std::string& source,
                                           const std::string& path) {
  copy_over(source, path);
  std::vector<std::string> states{file_state(path)};
  StorePtr store = open_store(path);
  HistorySummaryWorkPtr work(history_summary_work_create());
  for (bool last = false; !last;) {
    last = op.step(store.get(), work.get());
    if (file_state(path) != states.back()) states.push_back(file_state(path));
  }
  return states;
}

Status run_operation(const Operation& op, const std::string& path, HistoryStore** store,
                     IoFault kind, long n, bool sticky, const std::string& snapshot_dir) {
  *store = nullptr;
  if (op.change) {
    EXPECT_EQ(history_open(store, path.c_str()), StatusOk);
  }
  io_fault_arm(kind, n, snapshot_dir, sticky);
  const Status status = op.change ? op.change(*store) : history_open(store, path.c_str());
  io_fault_disarm();
  return status;
}

class HistoryV3Fault : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { io_fault_install(); }
  static void TearDownTestSuite() {
    io_fault_disarm();
    io_fault_uninstall();
  }
};

TEST_P(HistoryV3Fault, EachFailedWriteSyncOrLockLeavesAllOrNothing) {
  const Operation& op = kOperations[GetParam()];
  const std::string& source = templates().*op.source;
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  const std::string snapshots = dir.path("cut");
  std::filesystem::create_directory(utf8_path(snapshots));
  const std::string cut = snapshots + "/history.sqlite3";

  copy_over(source, path);
  const std::string before = file_state(path);
  HistoryStore* store = nullptr;
  ASSERT_EQ(run_operation(op, path, &store, IoFault::Write, 0, false, ""), StatusOk);
  history_close(store);
  const std::string after = file_state(path);
  ASSERT_NE(before, after);
  const std::vector<std::string> states =
      op.step ? states_on_the_way(op, source, path) : std::vector<std::string>{before, after};
  ASSERT_EQ(states.back(), after);
  const auto on_the_way = [&](const std::string& state) {
    return std::find(states.begin(), states.end() - 1, state) != states.end() - 1;
  };

  long points = 0, cuts_after = 0;
  for (const bool sticky : {false, true})
    for (IoFault kind : kFaults) {
      long n = 1;
      for (;; ++n) {
        SCOPED_TRACE(testing::Message() << op.name << ", failing " << io_fault_name(kind) << " "
                                        << n << (sticky ? " and every later one" : " alone"));
        copy_over(source, path);
        const Status status = run_operation(op, path, &store, kind, n, sticky, snapshots);
        if (!io_fault_fired()) {
          EXPECT_EQ(status, StatusOk);
          history_close(store);
          EXPECT_EQ(file_state(path), after);
          break;
        }
        ASSERT_FALSE(io_fault_snapshot_failed());
        if (kind == IoFault::Full) {
          EXPECT_EQ(status, StatusDiskFull);
        } else {
          EXPECT_NE(status, StatusOk);
        }
        if (!op.change) {
          EXPECT_EQ(store, nullptr);
        }
        // Read while the store is still open: sound, and as it was before
        // the step that failed.
        EXPECT_EQ(file_integrity(path), "ok");
        EXPECT_TRUE(on_the_way(file_state(path))) << file_state(path);
        // The program goes on (or starts again) and the change is made after all.
        if (op.change) {
          EXPECT_EQ(op.change(store), StatusOk);
        } else {
          EXPECT_EQ(history_open(&store, path.c_str()), StatusOk);
        }
        history_close(store);
        EXPECT_EQ(file_state(path), after);
        // Power cut at the failing operation.
        EXPECT_EQ(file_integrity(cut), "ok");
        const std::string recovered = file_state(cut);
        EXPECT_TRUE(on_the_way(recovered) || recovered == after) << recovered;
        cuts_after += recovered == after;
        if (testing::Test::HasFailure()) return;
      }
      points += n - 1;
      EXPECT_GT(n - 1, 0) << "no " << io_fault_name(kind) << " happened during " << op.name;
    }
  std::printf("[v3 fault] %s: %ld failure points, %ld power cuts already complete\n", op.name,
              points, cuts_after);
}

INSTANTIATE_TEST_SUITE_P(V3Writes, HistoryV3Fault,
                         ::testing::Range(0, static_cast<int>(std::size(kOperations))));

#ifndef _WIN32
int wait_exit_code(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
}

// Two instances started together on an old file: both open it, the one that
// migrates second finds the work done, and the data is migrated once.
TEST(HistoryV3TwoInstances, OpeningAnOldFileTogether) {
  constexpr int kRounds = 20;
  TempDir dir;
  int failed_opens = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = dir.path("history" + std::to_string(round) + ".sqlite3");
    const std::string* const old_files[] = {&templates().v1, &templates().v2, &templates().v3};
    copy_over(*old_files[round % 3], path);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pids[2];
    for (pid_t& pid : pids) {
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[1]);
        char byte;
        if (read(fds[0], &byte, 1) != 1) _exit(101);
        HistoryStore* store = nullptr;
        const Status status = history_open(&store, path.c_str());
        history_close(store);
        _exit(status);
      }
    }
    close(fds[0]);
    ASSERT_EQ(write(fds[1], "xx", 2), 2);
    close(fds[1]);
    for (pid_t pid : pids) failed_opens += wait_exit_code(pid) != StatusOk;
    RawDb db(path);
    EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(db.text("SELECT value FROM meta WHERE key = 'schema_version';"),
              std::to_string(HISTORY_SCHEMA_VERSION));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), 3);
  }
  EXPECT_EQ(failed_opens, 0) << "in " << kRounds << " rounds";
}
#endif

}  // namespace
