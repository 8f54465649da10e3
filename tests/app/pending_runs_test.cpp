// Runs that wait to be saved, on real history files: the keep decision, the
// retry against a lock another connection holds, the pending file, the merge
// of pending files into the history (with hostile and damaged files), the
// retry timer's step, and every write of the merge and of the pending file
// failing in turn, on a full disk and cut off by a power failure.
#include "app/pending_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/history_merge.h"
#include "tests/history/history_test_util.h"
#include "tests/support/host_link.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/temp_dir.h"

namespace {

// Two runs of different length and judging, with typos.
RunScript script(int i) {
  RunScript s;
  s.judge = i % 2 ? JudgeFree : JudgeStrict;
  s.typos = 1 + i;
  s.exercises = {"abc def", "日本語 " + std::to_string(i)};
  s.finish_ms = 20000 + 1000 * static_cast<std::uint64_t>(i);
  return s;
}

// The run `i` as the practice flow would keep it.
PendingRun pending_run(int i) {
  PendingRun run;
  const SessionRecordInfo info = record_info("set", 1748700000 + i);
  EXPECT_EQ(pending_run_describe(info, StatusBusy, &run), StatusOk);
  run.session = run_session(script(i));
  return run;
}

void keep_runs(PendingState& state, int count) {
  for (int i = 0; i < count; ++i) ASSERT_EQ(pending_add(state, pending_run(i)), StatusOk);
}

// Everything of every session but the ids, in a fixed order: two files hold
// the same runs exactly when these agree.
std::string content(const std::string& path) {
  static const char* const kQueries[] = {
      "SELECT started_at, set_id, set_version, genre, practice, judge, input_method, "
      "time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, misses, "
      "corrections, completed, platform, app_version FROM sessions ORDER BY started_at;",
      "SELECT s.started_at, p.seq, p.problem_id, p.text FROM session_problems p "
      "JOIN sessions s ON s.id = p.session_id ORDER BY s.started_at, p.seq;",
      "SELECT s.started_at, e.seq, e.t_ms, e.problem_seq, e.pos, e.expected, e.actual, e.kind, "
      "e.correct FROM events e JOIN sessions s ON s.id = e.session_id "
      "ORDER BY s.started_at, e.seq;",
  };
  RawDb db(path);
  std::string out;
  for (const char* query : kQueries) {
    out += db.rows(query);
    out += '\n';
  }
  // The per-session summaries, in the versions that keep them.
  if (db.integer("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'session_summaries';") > 0)
    out += db.rows(
        "SELECT s.started_at, m.format, hex(m.summary) FROM session_summaries m "
        "JOIN sessions s ON s.id = m.session_id ORDER BY s.started_at;");
  return out;
}

std::int64_t sessions_in(const std::string& path) {
  RawDb db(path);
  return db.integer("SELECT COUNT(*) FROM sessions;");
}

// A history with `count` of the runs, made the way the program writes them.
void make_history(const std::string& path, int first, int count) {
  StorePtr store = open_store(path);
  for (int i = first; i < first + count; ++i) {
    PendingRun run = pending_run(i);
    const SessionRecordInfo info = pending_run_info(run);
    ASSERT_EQ(history_save_session(store.get(), &info, run.session.get(), nullptr), StatusOk);
  }
}

// Holds the write lock of a history file, as another instance saving does.
class Holder {
 public:
  explicit Holder(const std::string& path) : db_(path) {
    EXPECT_EQ(db_.try_exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  }
  void release() {
    if (held_) db_.exec("ROLLBACK;");
    held_ = false;
  }
  ~Holder() { release(); }

 private:
  RawDb db_;
  bool held_ = true;
};

class PendingRuns : public testing::Test {
 protected:
  void SetUp() override { state_.folder = dir_.path("pending"); }
  std::string history() const { return dir_.path("history.sqlite3"); }
  std::vector<std::string> files() const { return folder_entries(state_.folder); }

  TempDir dir_;
  PendingState state_;
};

}  // namespace

TEST(PendingKeep, OnlyFailuresThatMayPassAreKept) {
  struct Case {
    RecordOutcome outcome;
    Status status;
    int history_waiting;
    bool kept;
  };
  const Case cases[] = {
      {RecordSaveFailed, StatusBusy, 0, true},
      {RecordSaveFailed, StatusDiskFull, 0, true},
      {RecordSaveFailed, StatusWriteFailed, 0, true},
      {RecordSaveFailed, StatusDatabaseError, 0, true},
      {RecordSaveFailed, StatusOutOfMemory, 0, true},
      {RecordSaveFailed, StatusNoData, 0, false},
      {RecordSaveFailed, StatusInvalidArgument, 0, false},
      {RecordNoHistory, StatusOk, 1, true},   // the history waits to open
      {RecordNoHistory, StatusOk, 0, false},  // no history at all: the notice says so
      {RecordNothingTyped, StatusOk, 1, false},
      {RecordCompared, StatusOk, 0, false},
      {RecordCompareFailed, StatusOk, 0, false},
  };
  for (const Case& c : cases) {
    ResultsSummaryInput input;
    input.outcome = c.outcome;
    input.save_status = c.status;
    PendingState state;
    state.history_waiting = c.history_waiting;
    EXPECT_EQ(pending_should_keep(input, state), c.kept)
        << "outcome " << c.outcome << " status " << c.status;
  }
}

TEST_F(PendingRuns, RetryWaitsOutALockAndSavesEachRunWholeInOrder) {
  make_history(history(), 10, 1);
  keep_runs(state_, 2);
  StorePtr store = open_store(history());
  {
    Holder holder(history());
    // However often the lock is met, the runs stay, with the reason.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const PendingRetry retry = pending_retry(state_, store.get(), 10);
      EXPECT_EQ(retry.saved, 0u);
      EXPECT_EQ(retry.status, StatusBusy);
      ASSERT_EQ(state_.runs.size(), 2u);
      EXPECT_EQ(state_.runs[0].last_status, StatusBusy);
    }
    EXPECT_TRUE(pending_work_left(state_, store.get()));
    EXPECT_EQ(pending_status_line(state_),
              message_format(MsgPendingWaiting, 2u, status_text(StatusBusy)));
  }
  const PendingRetry retry = pending_retry(state_, store.get(), 10);
  EXPECT_EQ(retry.saved, 2u);
  EXPECT_EQ(retry.status, StatusOk);
  EXPECT_TRUE(state_.runs.empty());
  EXPECT_FALSE(pending_work_left(state_, store.get()));
  EXPECT_EQ(pending_status_line(state_), "");
  store.reset();

  const std::string expected = dir_.path("expected.sqlite3");
  make_history(expected, 10, 1);
  make_history(expected + ".more", 0, 2);
  {
    StorePtr into = open_store(expected);
    StorePtr from = open_store(expected + ".more");
    ASSERT_EQ(history_merge_sessions(into.get(), from.get(), nullptr), StatusOk);
  }
  EXPECT_EQ(content(history()), content(expected));
  RawDb db(history());
  EXPECT_EQ(db.rows("SELECT started_at FROM sessions ORDER BY id;"),
            "2025-05-31T14:00:10Z\n2025-05-31T14:00:00Z\n2025-05-31T14:00:01Z");
}

TEST_F(PendingRuns, WithoutAHistoryNothingIsTried) {
  keep_runs(state_, 1);
  const PendingRetry retry = pending_retry(state_, nullptr, 10);
  EXPECT_EQ(retry.status, StatusInvalidState);
  EXPECT_EQ(state_.runs.size(), 1u);
  EXPECT_FALSE(pending_work_left(state_, nullptr));
}

TEST_F(PendingRuns, PendingFileIsImportedOnceAndThenRemoved) {
  keep_runs(state_, 2);
  const PendingWrite write = pending_write_file(state_, 1748700100, 4242);
  EXPECT_EQ(write.status, StatusOk);
  EXPECT_EQ(write.written, 2u);
  EXPECT_TRUE(state_.runs.empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"runs-1748700100-4242-0.sqlite3"}));
  EXPECT_EQ(utf8_path(write.path).filename(), "runs-1748700100-4242-0.sqlite3");

  // A second file in the same second gets a name of its own.
  keep_runs(state_, 1);
  state_.runs[0].started_unix = 1748700005;
  EXPECT_EQ(pending_write_file(state_, 1748700100, 4242).status, StatusOk);
  EXPECT_EQ(files().size(), 2u);

  make_history(history(), 10, 1);
  const std::vector<std::string> names = files();
  const std::string first_bytes = read_file(state_.folder + "/" + names[0]);
  StorePtr store = open_store(history());
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(import.files, 2u);
  EXPECT_EQ(import.sessions, 3);
  EXPECT_EQ(import.left, 0u);
  EXPECT_EQ(import.status, StatusOk);
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(pending_import_text(import), message_format(MsgPendingImported, 3u));

  // As if the program had stopped between the merge and the removal: the
  // file comes again, adds nothing, and goes.
  write_file(state_.folder + "/" + names[0], first_bytes);
  const PendingImport again = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(again.files, 1u);
  EXPECT_EQ(again.sessions, 0);
  EXPECT_TRUE(files().empty());
  store.reset();
  EXPECT_EQ(sessions_in(history()), 4);
  RawDb db(history());
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions WHERE started_at < '2025-05-31T14:00:02Z';"),
            2);
}

TEST_F(PendingRuns, MergingTheSameFileTwiceAddsItsSessionsOnce) {
  make_history(history(), 10, 1);
  const std::string pending = dir_.path("pending.sqlite3");
  make_history(pending, 0, 2);
  const std::string before = read_file(pending);
  StorePtr into = open_store(history());
  StorePtr from = open_store(pending);
  HistoryMergeCounts counts;
  ASSERT_EQ(history_merge_sessions(into.get(), from.get(), &counts), StatusOk);
  EXPECT_EQ(counts.copied, 2);
  EXPECT_EQ(counts.already, 0);
  const std::string once = content(history());
  ASSERT_EQ(history_merge_sessions(into.get(), from.get(), &counts), StatusOk);
  EXPECT_EQ(counts.copied, 0);
  EXPECT_EQ(counts.already, 2);
  EXPECT_EQ(content(history()), once);
  EXPECT_EQ(history_merge_sessions(into.get(), into.get(), &counts), StatusInvalidArgument);
  from.reset();
  EXPECT_TRUE(read_file(pending) == before);  // only read
}

// Pending files the import must leave as they are: not the program's own, of
// a newer version, too large, or holding values of the wrong type. Good files
// beside them are still imported.
TEST_F(PendingRuns, DamagedOrHostileFilesAreLeftAndSaidSo) {
  struct Case {
    const char* name;
    const char* sql;  // run on a good pending file, or null for `bytes`
    const char* bytes;
    Status status;
  };
  const Case cases[] = {
      {"trigger", "CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM sessions; END;",
       nullptr, StatusDatabaseError},
      {"view", "CREATE VIEW v AS SELECT * FROM sessions;", nullptr, StatusDatabaseError},
      {"newer", "UPDATE meta SET value = '99' WHERE key = 'schema_version';", nullptr,
       StatusDatabaseTooNew},
      {"text in a counter", "UPDATE sessions SET misses = 'many';", nullptr, StatusDatabaseError},
      {"real in a counter", "UPDATE events SET t_ms = 1.5 WHERE seq = 0;", nullptr,
       StatusDatabaseError},
      {"blob for a text", "UPDATE session_problems SET text = x'00ff';", nullptr,
       StatusDatabaseError},
      {"not a database", nullptr, "SQLite format 2\nnothing to see here", StatusDatabaseError},
  };
  make_history(history(), 10, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(utf8_path(state_.folder));
    std::filesystem::create_directories(utf8_path(state_.folder));
    const std::string bad = state_.folder + "/runs-1-1-0.sqlite3";
    if (c.sql) {
      make_history(bad, 0, 1);
      RawDb db(bad);
      db.exec(c.sql);
    } else {
      write_file(bad, c.bytes);
    }
    make_history(state_.folder + "/runs-2-1-0.sqlite3", 1, 1);
    const std::string bad_bytes = read_file(bad);
    const std::string history_before = content(history());

    StorePtr store = open_store(history());
    const PendingImport import = pending_import(state_.folder, store.get(), 10);
    store.reset();
    EXPECT_EQ(import.status, c.status);
    EXPECT_EQ(import.failed_name, "runs-1-1-0.sqlite3");
    EXPECT_EQ(import.files, 1u);
    EXPECT_EQ(import.left, 1u);
    EXPECT_EQ(files(), (std::vector<std::string>{"runs-1-1-0.sqlite3"}));
    EXPECT_TRUE(read_file(bad) == bad_bytes);
    EXPECT_EQ(sessions_in(history()), 2);
    EXPECT_NE(pending_import_text(import).find("runs-1-1-0.sqlite3"), std::string::npos);
    // The good file's session joined; the history is otherwise as it was.
    RawDb db(history());
    db.exec("DELETE FROM sessions WHERE started_at = '2025-05-31T14:00:01Z';");
    EXPECT_EQ(content(history()), history_before);
  }
}

TEST_F(PendingRuns, ImportTooLargeFileAndTheHistoryItselfAreLeft) {
  make_history(history(), 10, 1);
  std::filesystem::create_directories(utf8_path(state_.folder));
  const std::string large = state_.folder + "/runs-1-1-0.sqlite3";
  make_history(large, 0, 1);
  std::filesystem::resize_file(utf8_path(large), kPendingFileMaxBytes + 4096);
  std::error_code ec;
  std::filesystem::create_hard_link(utf8_path(history()),
                                    utf8_path(state_.folder + "/runs-2-1-0.sqlite3"), ec);
  StorePtr store = open_store(history());
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(import.status, StatusTooLarge);
  EXPECT_EQ(import.files, 0u);
  EXPECT_EQ(import.left, ec ? 1u : 2u);
  store.reset();
  EXPECT_EQ(sessions_in(history()), 1);
}

TEST_F(PendingRuns, ImportMeetingABusyHistoryStopsAndKeepsEveryFile) {
  make_history(history(), 10, 1);
  keep_runs(state_, 2);
  ASSERT_EQ(pending_write_file(state_, 1, 1).status, StatusOk);
  const std::vector<std::string> written = files();
  StorePtr store = open_store(history());
  {
    Holder holder(history());
    const PendingImport import = pending_import(state_.folder, store.get(), 10);
    EXPECT_TRUE(import.busy);
    EXPECT_EQ(import.files, 0u);
    EXPECT_EQ(import.left, 1u);
    EXPECT_EQ(files(), written);
  }
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_FALSE(import.busy);
  EXPECT_EQ(import.sessions, 2);
  EXPECT_TRUE(files().empty());
}

TEST_F(PendingRuns, WritingWithoutAPlaceKeepsTheRuns) {
  keep_runs(state_, 1);
  PendingState no_folder;
  keep_runs(no_folder, 1);
  no_folder.folder.clear();
  EXPECT_EQ(pending_write_file(no_folder, 1, 1).status, StatusNoData);
  EXPECT_EQ(no_folder.runs.size(), 1u);

  write_file(state_.folder, "a file where the folder should be");
  const PendingWrite write = pending_write_file(state_, 1, 1);
  EXPECT_EQ(write.status, StatusWriteFailed);
  EXPECT_EQ(write.written, 0u);
  EXPECT_EQ(state_.runs.size(), 1u);
  EXPECT_EQ(read_file(state_.folder), "a file where the folder should be");
}

// The retry timer's step: a history busy at start-up is opened once free,
// the pending files join it and the waiting runs are saved, in that order.
TEST_F(PendingRuns, TickOpensTheWaitingHistoryThenImportsAndSaves) {
  make_history(history(), 10, 1);
  keep_runs(state_, 1);
  ASSERT_EQ(pending_write_file(state_, 1, 1).status, StatusOk);
  keep_runs(state_, 2);
  state_.runs.erase(state_.runs.begin());  // run 1 waits in memory, run 0 in the file
  state_.history_path = history();
  state_.history_waiting = 1;
  EXPECT_EQ(pending_status_line(state_),
            message_format(MsgPendingWaiting, 1u, status_text(StatusBusy)));
  {
    Holder holder(history());
    for (int attempt = 0; attempt < 3; ++attempt) {
      const PendingTick tick = pending_tick(state_, nullptr, 10);
      EXPECT_EQ(tick.opened, nullptr);
      EXPECT_TRUE(tick.work_left);
      EXPECT_EQ(state_.history_waiting, 1);
    }
  }
  const PendingTick tick = pending_tick(state_, nullptr, 10);
  ASSERT_NE(tick.opened, nullptr);
  StorePtr store(tick.opened);
  EXPECT_TRUE(tick.imported);  // one small file: the import's first step is its last
  EXPECT_EQ(state_.import.done.sessions, 1);
  EXPECT_EQ(tick.retry.saved, 1u);
  EXPECT_FALSE(tick.work_left);
  EXPECT_EQ(state_.history_waiting, 0);
  EXPECT_TRUE(state_.runs.empty());
  EXPECT_TRUE(files().empty());
  store.reset();
  EXPECT_EQ(sessions_in(history()), 3);
}

TEST_F(PendingRuns, WaitingHistoryThatTurnsOutDamagedStopsTheWait) {
  write_file(history(), "not a history at all, and larger than a header of a database file");
  keep_runs(state_, 1);
  state_.history_path = history();
  state_.history_waiting = 1;
  const PendingTick tick = pending_tick(state_, nullptr, 10);
  EXPECT_EQ(tick.opened, nullptr);
  EXPECT_EQ(tick.open_failed, StatusDatabaseError);
  EXPECT_FALSE(tick.work_left);
  ASSERT_EQ(state_.runs.size(), 1u);  // written to a file at close
  EXPECT_EQ(state_.runs[0].last_status, StatusDatabaseError);
}

TEST_F(PendingRuns, EndOfSessionSavesWhatItCanAndFilesTheRest) {
  make_history(history(), 10, 1);
  StorePtr store = open_store(history());
  keep_runs(state_, 2);
  {
    Holder holder(history());
    EXPECT_EQ(pending_end_session(state_, store.get(), 10, 7, 8), StatusOk);
  }
  EXPECT_TRUE(state_.runs.empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"runs-7-8-0.sqlite3"}));
  EXPECT_EQ(pending_end_session(state_, store.get(), 10, 7, 8), StatusOk);  // nothing left
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(import.sessions, 2);
}

// ---- Faults: every write failing in turn, a full disk, a power cut ----

class PendingFaults : public PendingRuns {
 protected:
  void SetUp() override {
    PendingRuns::SetUp();
    io_fault_install();
  }
  void TearDown() override {
    io_fault_disarm();
    io_fault_uninstall();
  }
};

// After any failure of the merge the history holds none of the pending
// sessions and the pending file is unchanged; the merge then succeeds once.
// A power cut at any write leaves a history that holds none or all of them,
// and merging the (kept) file into it again ends with each exactly once.
TEST_F(PendingFaults, MergeIsAllOrNothingAtEveryWrite) {
  const std::string base_path = dir_.path("base.sqlite3");
  make_history(base_path, 10, 1);
  const std::string pending = dir_.path("pending.sqlite3");
  make_history(pending, 0, 3);
  const std::string pending_bytes = read_file(pending);
  const std::string base = read_file(base_path);
  const std::string merged_path = dir_.path("merged.sqlite3");
  write_file(merged_path, base);
  {
    StorePtr from = open_store(pending);
    StorePtr into = open_store(merged_path);
    ASSERT_EQ(history_merge_sessions(into.get(), from.get(), nullptr), StatusOk);
  }
  const std::string before = content(base_path);
  const std::string after = content(merged_path);
  const std::string cut = dir_.path("cut");
  std::filesystem::create_directories(utf8_path(cut));

  for (const IoFault kind : {IoFault::Write, IoFault::Full, IoFault::Sync}) {
    long n = 1;
    for (;; ++n) {
      SCOPED_TRACE(std::string(io_fault_name(kind)) + " " + std::to_string(n));
      std::filesystem::remove(utf8_path(history() + "-journal"));
      write_file(history(), base);
      Status status = StatusOk;
      {
        StorePtr from = open_store(pending);
        StorePtr into = open_store(history());  // the last file opened: the one snapshotted
        io_fault_arm(kind, n, cut, kind == IoFault::Full);
        status = history_merge_sessions(into.get(), from.get(), nullptr);
        io_fault_disarm();
        if (status != StatusOk) {
          EXPECT_EQ(content(history()), before);
          EXPECT_EQ(status, kind == IoFault::Full ? StatusDiskFull : StatusDatabaseError);
          EXPECT_EQ(history_merge_sessions(into.get(), from.get(), nullptr), StatusOk);
        }
      }
      const bool fired = io_fault_fired();
      EXPECT_EQ(content(history()), after);
      EXPECT_TRUE(read_file(pending) == pending_bytes);
      if (fired && !io_fault_snapshot_failed()) {
        const std::string snapshot = cut + "/history.sqlite3";
        {
          RawDb db(snapshot);
          EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
        }
        const std::string seen = content(snapshot);
        EXPECT_TRUE(seen == before || seen == after);
        StorePtr from = open_store(pending);
        StorePtr into = open_store(snapshot);
        EXPECT_EQ(history_merge_sessions(into.get(), from.get(), nullptr), StatusOk);
        into.reset();
        EXPECT_EQ(content(snapshot), after);
      }
      if (!fired || HasFatalFailure()) break;
    }
    EXPECT_GT(n, 2) << io_fault_name(kind);
  }
}

// Writing the pending file: after a failure at any write each run is either
// in the file, whole, or still in the queue; never in both, never lost. A
// power cut leaves a file that imports to whole runs only.
TEST_F(PendingFaults, PendingFileHoldsEachRunWholeOrLeavesItQueued) {
  const std::string cut = dir_.path("cut");
  std::filesystem::create_directories(utf8_path(cut));
  const std::string expected_path = dir_.path("expected.sqlite3");
  make_history(expected_path, 0, 2);
  const std::string expected = content(expected_path);

  for (const IoFault kind : {IoFault::Write, IoFault::Full}) {
    long n = 1;
    for (;; ++n) {
      SCOPED_TRACE(std::string(io_fault_name(kind)) + " " + std::to_string(n));
      std::filesystem::remove_all(utf8_path(state_.folder));
      std::filesystem::remove(utf8_path(history()));
      state_.runs.clear();
      keep_runs(state_, 2);
      io_fault_arm(kind, n, cut, kind == IoFault::Full);
      const PendingWrite write = pending_write_file(state_, 1, 1);
      io_fault_disarm();
      const bool fired = io_fault_fired();
      if (fired) {
        EXPECT_NE(write.status, StatusOk);
        if (kind == IoFault::Full) {
          EXPECT_EQ(write.status, StatusDiskFull);
        }
      }
      EXPECT_EQ(write.written + state_.runs.size(), 2u);
      // (A journal SQLite could not roll back on the full disk may stay
      // beside the file: the next open finishes that.)
      EXPECT_EQ(pending_list_files(state_.folder).size(), write.written > 0 ? 1u : 0u);
      for (const PendingRun& run : state_.runs) EXPECT_EQ(run.session != nullptr, true);

      // The rest written afterwards, both files imported: every run once.
      ASSERT_EQ(pending_write_file(state_, 2, 1).status, StatusOk);
      {
        StorePtr store = open_store(history());
        const PendingImport import = pending_import(state_.folder, store.get(), 10);
        EXPECT_EQ(import.sessions, 2);
        EXPECT_EQ(import.status, StatusOk);
      }
      EXPECT_EQ(content(history()), expected);

      if (fired && !io_fault_snapshot_failed()) {
        const std::string snapshot = cut + "/history.sqlite3";
        StorePtr opened = open_store(snapshot);  // rolls a hot journal back
        opened.reset();
        RawDb db(snapshot);
        EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
        const std::int64_t sessions = db.integer("SELECT COUNT(*) FROM sessions;");
        EXPECT_LE(sessions, 2);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events WHERE session_id NOT IN "
                             "(SELECT id FROM sessions);"),
                  0);
      }
      if (!fired || HasFatalFailure()) break;
    }
    EXPECT_GT(n, 2) << io_fault_name(kind);
  }
}

// ---- The import a step at a time ----

// Many pending files and a large one go in over many steps, none of them
// doing more than its budget and a session; the status line counts the
// files; cut off between two steps and begun again, nothing is doubled.
TEST_F(PendingRuns, FilesAreImportedABoundedAmountAtATime) {
  make_history(history(), 100, 1);
  std::filesystem::create_directory(utf8_path(state_.folder));
  for (int f = 0; f < 12; ++f) {
    make_history(state_.folder + "/runs-" + std::to_string(f) + "-1-0.sqlite3", f, 1);
  }
  make_history(state_.folder + "/runs-99-1-0.sqlite3", 20, 30);  // one file of 30 runs
  const std::int64_t rows_of_one = [&] {
    RawDb db(state_.folder + "/runs-0-1-0.sqlite3");
    return db.integer(
        "SELECT (SELECT COUNT(*) FROM sessions) + (SELECT COUNT(*) FROM events) + "
        "(SELECT COUNT(*) FROM session_problems) + "
        "(SELECT COUNT(*) FROM session_summaries);");
  }();
  StorePtr store = open_store(history());
  PendingImportWork work;
  // A budget of three small runs: opening a file costs more, so the small
  // files go in one a step, the large one a few runs a step.
  const std::int64_t budget = 3 * rows_of_one;
  int steps = 0;
  std::int64_t before = 0;
  while (!pending_import_step(work, state_.folder, store.get(), 10, budget) && steps < 1000) {
    ++steps;
    EXPECT_LE(work.done.sessions - before, 3) << "step " << steps;
    before = work.done.sessions;
    if (steps == 1) {
      const std::string line = pending_import_progress(work);
      EXPECT_EQ(line, message_format(MsgPendingImporting, 1u, 13u));
    }
    if (steps == 3) {
      // The program ends here; the next start imports again from the start.
      work = PendingImportWork{};
      before = 0;
    }
  }
  EXPECT_GE(steps, 12 + 10);
  EXPECT_EQ(work.done.status, StatusOk);
  EXPECT_TRUE(files().empty());
  store.reset();
  EXPECT_EQ(sessions_in(history()), 1 + 12 + 30);
}

// The pending folder as the issue found it: a valid pending file with a
// link as its journal to a text file elsewhere, and a link named like a
// pending file to another history. Neither is merged, nothing they lead to
// changes, each is named to the learner; the links stay.
TEST_F(PendingRuns, LinksAmongThePendingFilesAreLeftAndReported) {
  make_history(history(), 100, 1);
  std::filesystem::create_directory(utf8_path(state_.folder));
  std::filesystem::create_directory(utf8_path(dir_.path("elsewhere")));
  make_history(state_.folder + "/runs-5-5-0.sqlite3", 0, 1);
  write_file(dir_.path("elsewhere/notes.txt"), "notes");
  make_history(dir_.path("elsewhere/other.sqlite3"), 3, 2);
  const std::string other = read_file(dir_.path("elsewhere/other.sqlite3"));
  TestLinks links;
  if (!links.make(dir_.path("elsewhere/notes.txt"), state_.folder + "/runs-5-5-0.sqlite3-journal"))
    GTEST_SKIP() << "symbolic links cannot be made here";
  ASSERT_TRUE(
      links.make(dir_.path("elsewhere/other.sqlite3"), state_.folder + "/runs-6-6-0.sqlite3"));
  StorePtr store = open_store(history());
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(import.sessions, 0);
  EXPECT_EQ(import.left, 2u);
  EXPECT_EQ(import.status, StatusLinkRefused);
  EXPECT_EQ(import.failed_name, "runs-5-5-0.sqlite3");
  EXPECT_EQ(
      pending_import_text(import),
      message_format(MsgPendingImportFailed, "runs-5-5-0.sqlite3", status_text(StatusLinkRefused)));
  EXPECT_EQ(read_file(dir_.path("elsewhere/notes.txt")), "notes");
  EXPECT_EQ(read_file(dir_.path("elsewhere/other.sqlite3")), other);
  EXPECT_EQ(folder_entries(dir_.path("elsewhere")).size(), 2u);
  EXPECT_EQ(files().size(), 3u);
  store.reset();
  EXPECT_EQ(sessions_in(history()), 1);
}

// A pending folder that is itself a link leads out of the data folder: no
// file is merged from it, and none is written into it.
TEST_F(PendingRuns, APendingFolderThatIsALinkIsNotUsed) {
  make_history(history(), 100, 1);
  std::filesystem::create_directory(utf8_path(dir_.path("elsewhere")));
  make_history(dir_.path("elsewhere/runs-1-1-0.sqlite3"), 0, 1);
  TestLinks links;
  if (!links.make(dir_.path("elsewhere"), state_.folder))
    GTEST_SKIP() << "symbolic links cannot be made here";
  StorePtr store = open_store(history());
  const PendingImport import = pending_import(state_.folder, store.get(), 10);
  EXPECT_EQ(import.status, StatusLinkRefused);
  EXPECT_EQ(import.failed_name, "pending");
  EXPECT_EQ(import.sessions, 0);
  keep_runs(state_, 1);
  EXPECT_EQ(pending_write_file(state_, 1, 1).status, StatusLinkRefused);
  EXPECT_EQ(state_.runs.size(), 1u);  // still kept
  EXPECT_EQ(folder_entries(dir_.path("elsewhere")),
            (std::vector<std::string>{"runs-1-1-0.sqlite3"}));
}
