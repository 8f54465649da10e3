// Two instances of the program on one history file: two processes recording
// sessions at the same time lose and damage nothing, and a writer that finds
// the file locked by another process for longer than the busy timeout gives
// up with a database error instead of hanging.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "history/history_goals.h"
#include "history/history_record.h"
#include "history/history_store.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kSessionsPerInstance = 300;

// The run that instance `index` records as its `i`-th session: strict and
// free runs with a few typos over two exercises, one of them Japanese.
RunScript script_for(int index, int i) {
  RunScript script;
  script.judge = (i + index) % 2 ? JudgeFree : JudgeStrict;
  script.typos = i % 3;
  script.exercises = {"abc", "日本語 " + std::to_string(index) + "-" + std::to_string(i)};
  return script;
}

std::uint32_t events_of(const RunScript& script) {
  PracticeSessionPtr session = run_session(script);
  std::uint32_t count = 0;
  practice_session_events(session.get(), &count);
  return count;
}

// A pipe whose write end lets a forked child start (or stop) on a signal.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  void close_write() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  bool wait() { return read(fds[0], &byte, 1) == 1; }
  bool signal() { return write(fds[1], "x", 1) == 1; }
  char byte = 0;
};

// The second process: waits for the start signal, opens the store on its own
// connection, records its sessions and exits with the number of failed saves.
[[noreturn]] void instance_main(const std::string& path, int index, Pipe& start) {
  start.close_write();
  if (!start.wait()) _exit(101);
  HistoryStore* store = nullptr;
  if (history_open(&store, path.c_str()) != StatusOk) _exit(102);
  const std::string set_id = "instance" + std::to_string(index);
  int failures = 0;
  for (int i = 0; i < kSessionsPerInstance; ++i) {
    PracticeSessionPtr session = run_session(script_for(index, i));
    const SessionRecordInfo info = record_info(set_id.c_str(), 1748700000 + i);
    if (history_save_session(store, &info, session.get(), nullptr) != StatusOk) ++failures;
    // A pause, as between two runs, gives the other instance its turns.
    usleep(1000);
  }
  history_close(store);
  _exit(failures > 100 ? 100 : failures);
}

int wait_exit_code(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
}

TEST(TwoInstances, RecordingAtTheSameTimeLosesAndDamagesNothing) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  open_store(path).reset();  // the file exists before either instance starts

  Pipe start;
  pid_t pids[2];
  for (int index = 0; index < 2; ++index) {
    pids[index] = fork();
    ASSERT_GE(pids[index], 0);
    if (pids[index] == 0) instance_main(path, index, start);
  }
  start.close_read();
  ASSERT_TRUE(start.signal() && start.signal());
  for (int index = 0; index < 2; ++index)
    EXPECT_EQ(wait_exit_code(pids[index]), 0) << "failed saves in instance " << index;

  RawDb db(path);
  EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  EXPECT_EQ(db.rows("PRAGMA foreign_key_check;"), "");
  std::int64_t written = 0;
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const std::string set_id = "'instance" + std::to_string(index) + "'";
    std::int64_t expected_events = 0;
    for (int i = 0; i < kSessionsPerInstance; ++i)
      expected_events += events_of(script_for(index, i));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions WHERE set_id = " + set_id + ";"),
              kSessionsPerInstance);
    EXPECT_EQ(db.integer(
                  "SELECT COUNT(DISTINCT started_at) FROM sessions WHERE set_id = " + set_id + ";"),
              kSessionsPerInstance);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_problems p JOIN sessions s ON s.id = "
                         "p.session_id WHERE s.set_id = " +
                         set_id + ";"),
              2 * kSessionsPerInstance);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events e JOIN sessions s ON s.id = e.session_id "
                         "WHERE s.set_id = " +
                         set_id + ";"),
              expected_events);
    written += db.integer("SELECT COUNT(*) FROM sessions WHERE set_id = " + set_id + ";");
  }
  // Whether the two really overlapped: their session ids interleave.
  const std::int64_t interleaved = db.integer(
      "SELECT COUNT(*) FROM sessions a JOIN sessions b ON b.id = a.id + 1 WHERE a.set_id <> "
      "b.set_id;");
  std::printf("[two instances] %lld sessions written, %lld lost, %lld switches between writers\n",
              static_cast<long long>(written),
              static_cast<long long>(2 * kSessionsPerInstance - written),
              static_cast<long long>(interleaved));
}

// Two instances started together on a profile without a history file must
// both get a store: the one that migrates second finds the work done.
TEST(TwoInstances, StartingTogetherOnANewFileBothOpenIt) {
  constexpr int kRounds = 40;
  TempDir dir;
  int failed_opens = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = dir.path("history" + std::to_string(round) + ".sqlite3");
    Pipe start;
    pid_t pids[2];
    for (int index = 0; index < 2; ++index) {
      pids[index] = fork();
      ASSERT_GE(pids[index], 0);
      if (pids[index] == 0) {
        start.close_write();
        if (!start.wait()) _exit(101);
        HistoryStore* store = nullptr;
        const Status status = history_open(&store, path.c_str());
        history_close(store);
        _exit(status);
      }
    }
    start.close_read();
    ASSERT_TRUE(start.signal() && start.signal());
    for (pid_t pid : pids) failed_opens += wait_exit_code(pid) != StatusOk;
  }
  EXPECT_EQ(failed_opens, 0) << "in " << kRounds << " rounds";
}

// What holds the lock: a write transaction that has started writing
// (RESERVED) or one about to commit (EXCLUSIVE).
struct LockCase {
  const char* name;
  const char* begin;
};

class LockedFile : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockedFile, WriterGivesUpAfterTheBusyTimeout) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  save_run(store.get(), RunScript{});

  // Another process takes the lock and keeps it until told to let go.
  Pipe locked, release;
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    locked.close_read();
    release.close_write();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(1);
    const std::string sql =
        std::string(GetParam().begin) + " INSERT INTO settings(key, value) VALUES('holder', '1');";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
    if (!locked.signal() || !release.wait()) _exit(3);
    const int rc = sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(rc == SQLITE_OK ? 0 : 4);
  }
  locked.close_write();
  release.close_read();
  ASSERT_TRUE(locked.wait());

  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  PracticeSessionPtr session = run_session(RunScript{});
  const SessionRecordInfo info = record_info();
  EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusDatabaseError);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  // It waited for the other process, then gave up on its own.
  EXPECT_GE(waited.count(), HISTORY_BUSY_TIMEOUT_MS - 100);
  EXPECT_LT(waited.count(), 30000);
  EXPECT_EQ(history_set_setting(store.get(), "keyboard", "us"), StatusDatabaseError);

  ASSERT_TRUE(release.signal());
  EXPECT_EQ(wait_exit_code(holder), 0);

  // Nothing of the failed save remains, and the same store records again.
  std::int64_t count = 0;
  EXPECT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusOk);
  EXPECT_EQ(history_set_setting(store.get(), "keyboard", "us"), StatusOk);
  EXPECT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 2);
  RawDb db(path);
  EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM settings WHERE key = 'holder';"), 0);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedFile,
                         ::testing::Values(LockCase{"Reserved", "BEGIN IMMEDIATE;"},
                                           LockCase{"Exclusive", "BEGIN EXCLUSIVE;"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LockedFile, OpeningAFileLockedExclusivelyFailsAfterTheBusyTimeout) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  open_store(path).reset();
  RawDb holder(path);
  holder.exec("BEGIN EXCLUSIVE;");
  HistoryStore* store = reinterpret_cast<HistoryStore*>(&store);
  EXPECT_EQ(history_open(&store, path.c_str()), StatusDatabaseError);
  EXPECT_EQ(store, nullptr);
  holder.exec("ROLLBACK;");
}

}  // namespace
