// Two instances of the program on one history file. Two processes recording
// at the same time lose and damage nothing: a save that meets the file busy
// (one instance holds the write lock past the busy timeout halfway through)
// is retried, as the program does, and every session an instance reports
// saved is in the file, whole. A write lock held by another process longer
// than the busy timeout makes every write report StatusBusy with nothing
// changed, and the same write succeeds once the lock is gone.
//
// Nothing here depends on how fast the machine is or how it schedules the
// processes: the writers retry on the other one's progress, not on a clock.
// Checked ten runs out of ten with every process of the test pinned to one
// core that four busy loops also ran on:
//   for i in 1 2 3 4; do taskset -c 0 sh -c 'while :; do :; done' & done
//   taskset -c 0 two_instances_test
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "history/history_delete.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "history/history_store.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kSessionsPerInstance = 300;

// Once the other instance has finished, a file that still answers busy this
// many times in a row is held by nobody that will let go: a fault.
constexpr int kBusyAfterOtherFinished = 5;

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

// What an instance tells the test, in memory shared across the fork.
struct InstanceReport {
  std::atomic<int> saved;     // sessions reported saved, in order
  std::atomic<int> finished;  // 1 once the instance has closed its store
  std::atomic<int> busy;      // saves that met a busy file and were retried
  std::atomic<int> failed;    // saves that failed otherwise, or gave up
  std::atomic<int> holding;   // 1 while the instance holds the write lock on purpose
  std::int64_t ids[kSessionsPerInstance];
};

// Halfway through, instance 0 holds the write lock, as a long operation of
// another instance would, until instance 1 has met the file busy (so its save
// waited out the whole busy timeout and must be retried); instance 1 makes
// its next save only once the lock is held. Both wait on each other's
// progress, never on a clock.
constexpr int kHoldAt = kSessionsPerInstance / 2;

void sleep_a_little() {
  usleep(1000);
}

void hold_write_lock_until_other_met_it(const std::string& path, InstanceReport& me,
                                        const InstanceReport& other) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(103);
  sqlite3_busy_timeout(db, HISTORY_BUSY_TIMEOUT_MS);
  while (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
    sleep_a_little();
  const int busy_before = other.busy.load();
  me.holding.store(1);
  while (other.busy.load() == busy_before && !other.finished.load()) sleep_a_little();
  sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  me.holding.store(0);
}

// Anonymous shared memory for the reports of two instances.
struct SharedReports {
  InstanceReport* reports = nullptr;
  SharedReports() {
    void* p = mmap(nullptr, 2 * sizeof(InstanceReport), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    if (p == MAP_FAILED) return;
    reports = static_cast<InstanceReport*>(p);
    for (int i = 0; i < 2; ++i) new (&reports[i]) InstanceReport{};
  }
  ~SharedReports() {
    if (reports) munmap(reports, 2 * sizeof(InstanceReport));
  }
  SharedReports(const SharedReports&) = delete;
  SharedReports& operator=(const SharedReports&) = delete;
};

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

// Runs `op` again while it finds the file busy and the other instance can
// still be the one holding it, as the program retries a save or a start.
template <class Op>
Status retry_while_busy(Op op, InstanceReport& me, const InstanceReport& other) {
  int busy_after_other_finished = 0;
  for (;;) {
    const Status status = op();
    if (status != StatusBusy) return status;
    me.busy.fetch_add(1);
    if (other.finished.load() && ++busy_after_other_finished >= kBusyAfterOtherFinished)
      return status;
  }
}

// The second process: waits for the start signal, opens the store on its own
// connection, records its sessions and reports each one saved.
[[noreturn]] void instance_main(const std::string& path, int index, Pipe& start,
                                InstanceReport* reports) {
  start.close_write();
  if (!start.wait()) _exit(101);
  InstanceReport& me = reports[index];
  const InstanceReport& other = reports[1 - index];
  HistoryStore* store = nullptr;
  const auto open = [&] { return history_open(&store, path.c_str()); };
  if (retry_while_busy(open, me, other) != StatusOk) {
    me.finished.store(1);
    _exit(102);
  }
  const std::string set_id = "instance" + std::to_string(index);
  for (int i = 0; i < kSessionsPerInstance; ++i) {
    if (i == kHoldAt && index == 0) hold_write_lock_until_other_met_it(path, me, other);
    if (i == kHoldAt && index == 1) {
      while (!other.holding.load() && !other.finished.load()) sleep_a_little();
    }
    PracticeSessionPtr session = run_session(script_for(index, i));
    const SessionRecordInfo info = record_info(set_id.c_str(), 1748700000 + i);
    std::int64_t id = 0;
    const auto save = [&] { return history_save_session(store, &info, session.get(), &id); };
    if (retry_while_busy(save, me, other) == StatusOk) {
      me.ids[me.saved.load()] = id;
      me.saved.fetch_add(1);
    } else {
      me.failed.fetch_add(1);
    }
    // A pause, as between two runs, gives the other instance its turns.
    sleep_a_little();
  }
  history_close(store);
  me.finished.store(1);
  _exit(0);
}

int wait_exit_code(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
}

}  // namespace

TEST(TwoInstances, RecordingAtTheSameTimeLosesAndDamagesNothing) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  open_store(path).reset();  // the file exists before either instance starts
  SharedReports shared;
  ASSERT_NE(shared.reports, nullptr);

  Pipe start;
  pid_t pids[2];
  for (int index = 0; index < 2; ++index) {
    pids[index] = fork();
    ASSERT_GE(pids[index], 0);
    if (pids[index] == 0) instance_main(path, index, start, shared.reports);
  }
  start.close_read();
  ASSERT_TRUE(start.signal() && start.signal());
  for (int index = 0; index < 2; ++index) EXPECT_EQ(wait_exit_code(pids[index]), 0);

  RawDb db(path);
  EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  EXPECT_EQ(db.rows("PRAGMA foreign_key_check;"), "");
  std::int64_t in_file = 0;
  int busy = 0;
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const InstanceReport& report = shared.reports[index];
    EXPECT_EQ(report.failed.load(), 0);
    EXPECT_EQ(report.saved.load(), kSessionsPerInstance);
    busy += report.busy.load();
    if (index == 1) {
      EXPECT_GE(report.busy.load(), 1) << "the save during the held lock was not retried";
    }
    // Every session reported saved is there, whole, under its own id.
    const std::string set_id = "instance" + std::to_string(index);
    for (int i = 0; i < report.saved.load(); ++i) {
      const std::string id = std::to_string(report.ids[i]);
      ASSERT_EQ(db.text("SELECT set_id || ' ' || started_at FROM sessions WHERE id = " + id + ";"),
                set_id + " " +
                    db.text("SELECT strftime('%Y-%m-%dT%H:%M:%SZ', " +
                            std::to_string(1748700000 + i) + ", 'unixepoch');"))
          << "session " << i;
      ASSERT_EQ(db.integer("SELECT COUNT(*) FROM session_problems WHERE session_id = " + id + ";"),
                2);
      ASSERT_EQ(db.integer("SELECT COUNT(*) FROM events WHERE session_id = " + id + ";"),
                events_of(script_for(index, i)));
    }
    in_file += db.integer("SELECT COUNT(*) FROM sessions WHERE set_id = '" + set_id + "';");
  }
  // Nothing more than what was reported: no save reported failed was written.
  EXPECT_EQ(in_file, 2 * kSessionsPerInstance);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), in_file);
  // Whether the two really overlapped: their session ids interleave.
  const std::int64_t interleaved = db.integer(
      "SELECT COUNT(*) FROM sessions a JOIN sessions b ON b.id = a.id + 1 WHERE a.set_id <> "
      "b.set_id;");
  std::printf(
      "[two instances] %lld sessions in the file of %d reported saved, %d busy retries, %lld "
      "switches between writers\n",
      static_cast<long long>(in_file),
      shared.reports[0].saved.load() + shared.reports[1].saved.load(), busy,
      static_cast<long long>(interleaved));
}

// Two instances started together on a profile without a history file must
// both get a store: the one that migrates second finds the work done. A
// start that meets the other's migration busy tries again, as the program
// does.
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
        // Each try waits out the busy timeout; the other's migration takes
        // one transaction, so a hundred tries is generous at any speed.
        HistoryStore* store = nullptr;
        Status status = StatusBusy;
        for (int attempt = 0; attempt < 100 && status == StatusBusy; ++attempt)
          status = history_open(&store, path.c_str());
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

namespace {

// Another process takes a write lock on the file and keeps it until told to
// let go; `begin` says which: a write transaction that has started writing
// (RESERVED) or one about to commit (EXCLUSIVE).
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* begin) {
    pid_ = fork();
    EXPECT_GE(pid_, 0);
    if (pid_ == 0) {
      locked_.close_read();
      release_.close_write();
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(1);
      const std::string sql =
          std::string(begin) + " INSERT INTO meta(key, value) VALUES('holder', '1');";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
      if (!locked_.signal() || !release_.wait()) _exit(3);
      const int rc = sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(rc == SQLITE_OK ? 0 : 4);
    }
    locked_.close_write();
    release_.close_read();
    EXPECT_TRUE(locked_.wait());
  }
  // Lets go of the lock; true when the holder ended cleanly.
  bool release() {
    if (pid_ <= 0) return false;
    const bool ok = release_.signal() && wait_exit_code(pid_) == 0;
    pid_ = -1;
    return ok;
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  Pipe locked_, release_;
};

struct LockCase {
  const char* name;
  const char* begin;
};

class LockedFile : public ::testing::TestWithParam<LockCase> {};

// Everything the file holds that a write can change, as text.
std::string file_state(const std::string& path) {
  RawDb db(path);
  return db.rows("SELECT * FROM sessions;") + "\n" + db.rows("SELECT * FROM events;") + "\n" +
         db.rows("SELECT * FROM session_problems;") + "\n" + db.rows("SELECT * FROM goals;") +
         "\n" + db.rows("SELECT * FROM settings;") + "\n" + db.rows("SELECT * FROM meta;");
}

}  // namespace

// Each write waits out the busy timeout and reports StatusBusy, leaving the
// file as it was; once the lock is gone the same store makes the same write.
// A session saved after the wait is recorded whole.
TEST_P(LockedFile, EveryWriteReportsBusyChangesNothingAndSucceedsLater) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  const std::int64_t earlier = save_run(store.get(), RunScript{});
  RunScript script;
  script.exercises = {"abc", "日本語"};
  script.typos = 2;
  PracticeSessionPtr session = run_session(script);
  const SessionRecordInfo info = record_info("later", 1748800000);
  std::int64_t saved_id = 0;

  struct Write {
    const char* name;
    std::function<Status()> op;
  };
  const Write writes[] = {
      {"save a session",
       [&] { return history_save_session(store.get(), &info, session.get(), &saved_id); }},
      {"set a goal",
       [&] {
         const Goal goal{1, 300, 1, 95};
         return history_set_goal(store.get(), "set", &goal);
       }},
      {"set a setting", [&] { return history_set_setting(store.get(), "keyboard", "us"); }},
      {"delete a session", [&] { return history_delete_session(store.get(), earlier); }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    const std::string before = file_state(path);
    {
      LockHolder holder(path, GetParam().begin);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(w.op(), StatusBusy);
      // It waited for the other process rather than giving up at once.
      EXPECT_GE(std::chrono::steady_clock::now() - started,
                std::chrono::milliseconds(HISTORY_BUSY_TIMEOUT_MS));
      EXPECT_TRUE(holder.release());
    }
    EXPECT_EQ(file_state(path), before);
    EXPECT_EQ(w.op(), StatusOk);
    EXPECT_NE(file_state(path), before);
  }
  RawDb db(path);
  EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  const std::string id = std::to_string(saved_id);
  EXPECT_EQ(db.text("SELECT set_id FROM sessions WHERE id = " + id + ";"), "later");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_problems WHERE session_id = " + id + ";"), 2);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events WHERE session_id = " + id + ";"),
            events_of(script));
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM meta WHERE key = 'holder';"), 0);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedFile,
                         ::testing::Values(LockCase{"Reserved", "BEGIN IMMEDIATE;"},
                                           LockCase{"Exclusive", "BEGIN EXCLUSIVE;"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening a file that another process is writing or migrating reports
// StatusBusy and changes nothing; it opens once the other has finished.
TEST(LockedFile, OpeningWhileAnotherProcessWritesOrMigratesIsBusy) {
  TempDir dir;
  const std::string current = dir.path("current.sqlite3");
  open_store(current).reset();
  const std::string version1 = dir.path("version1.sqlite3");
  write_release1_file(version1);
  struct Case {
    const char* name;
    const std::string& path;
    const char* begin;
  };
  const Case cases[] = {
      {"a file being committed", current, "BEGIN EXCLUSIVE;"},
      // Another instance holds the write lock of its migration: this one may
      // read the old version but must wait to migrate.
      {"a file being migrated", version1, "BEGIN IMMEDIATE;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = read_file(c.path);
    {
      LockHolder holder(c.path, c.begin);
      HistoryStore* store = reinterpret_cast<HistoryStore*>(&store);
      EXPECT_EQ(history_open(&store, c.path.c_str()), StatusBusy);
      EXPECT_EQ(store, nullptr);
      EXPECT_TRUE(holder.release());
    }
    EXPECT_EQ(read_file(c.path), before);
    EXPECT_TRUE(open_store(c.path));
  }
}
