// Faults in backing up (at once and in steps), restoring and bringing in
// another history: every write, sync and lock fails in turn (alone, or with
// every later one failing too, as on a full disk), and the rename that puts a
// backup in place fails. The history and the other file stay as they were, no
// partial file stays, the operation succeeds when tried again, and a copy of
// the history taken at the moment of the failure (a power cut there)
// recovers to the state before or after; a backup's name holds the older
// backup at that moment. A real full disk ends the same way.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "history/history_backup.h"
#include "history/history_import.h"
#include "history/history_restore.h"
#include "tests/history/history_test_util.h"
#include "tests/support/file_fault.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr IoFault kFaults[] = {IoFault::Write, IoFault::Sync, IoFault::Lock, IoFault::Full};

// Everything the operations may change in a history, as text. Opening the
// file rolls back a hot journal first, as the next start of the program
// would.
std::string state_of(const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READWRITE);
  std::string s;
  for (const char* sql :
       {"PRAGMA integrity_check;", "SELECT * FROM meta ORDER BY key;",
        "SELECT * FROM sessions ORDER BY id;", "SELECT * FROM session_problems ORDER BY 1, 2;",
        "SELECT COUNT(*), TOTAL(session_id * 11 + seq * 7 + t_ms + expected * 3 + actual * 5 + "
        "kind + correct) FROM events;",
        "SELECT session_id, format, hex(summary) FROM session_summaries ORDER BY 1;",
        "SELECT * FROM goals ORDER BY 1;", "SELECT * FROM settings ORDER BY 1;"}) {
    s.append(db.rows(sql)).append("\n");
  }
  return s;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(utf8_path(path), ec).type() !=
         std::filesystem::file_type::not_found;
}

// Puts `bytes` at `path` with no journal beside it.
void put(const std::string& path, const std::string& bytes) {
  std::filesystem::remove(utf8_path(path + "-journal"));
  write_file(path, bytes);
}

RunScript typed(std::vector<std::string> exercises, int typos) {
  RunScript script;
  script.judge = JudgeFree;
  script.exercises = std::move(exercises);
  script.typos = typos;
  return script;
}

// The history, and another computer's that shares its first session, as
// files of the current version and of version 2; an older backup.
struct Templates {
  TempDir dir;
  std::string history, other_v3, other_v2, old_backup;

  Templates() {
    const std::string h = dir.path("h.sqlite3"), o3 = dir.path("o3.sqlite3"),
                      o2 = dir.path("o2.sqlite3");
    {
      StorePtr store = open_store(h);
      save_run(store.get(), typed({"abc", "日本語"}, 2), record_info("set", 1748700000));
    }
    write_file(o3, read_file(h));
    {
      StorePtr store = open_store(h);
      save_run(store.get(), typed({"here"}, 1), record_info("set", 1748700100));
    }
    {
      StorePtr store = open_store(o3);
      save_run(store.get(), typed({"there", "向こう"}, 3), record_info("other", 1748700200));
      save_run(store.get(), typed({"more"}, 0), record_info("set", 1748700300, "timed"));
    }
    write_schema_file(o2, 2, 0, o3);
    history = read_file(h);
    other_v3 = read_file(o3);
    other_v2 = read_file(o2);
    old_backup = "an older backup";
  }
};

const Templates& templates() {
  static Templates* t = new Templates;  // lives until exit, as its folder must
  return *t;
}

// Where an operation reads and writes.
struct Paths {
  std::string history, other, target, staging, aside;

  explicit Paths(const std::function<std::string(const char*)>& in)
      : history(in("history.sqlite3")),
        other(in("other.sqlite3")),
        target(in("backup.sqlite3")),
        staging(in("staging.sqlite3")),
        aside(in("aside.sqlite3")) {}

  // The history, the other file and an older backup afresh; nothing else.
  void reset(const std::string& other_bytes) const {
    for (const std::string* name : {&staging, &aside, &target})
      (void)history_remove_file(name->c_str());
    put(history, templates().history);
    put(other, other_bytes);
    put(target, templates().old_backup);
  }
};

// The folder comes first, so that it is there when the paths are made.
struct Folder {
  TempDir dir;
};
struct Files : Folder, Paths {
  Files() : Paths([this](const char* name) { return dir.path(name); }) {}
};

Status bring_in(HistoryStore* store, const Paths& f) {
  HistoryImport* import = nullptr;
  Status status = history_import_begin(store, f.other.c_str(), f.staging.c_str(), &import);
  if (status == StatusOk) status = history_import_commit(store, import, nullptr);
  history_import_end(import);
  return status;
}

struct Operation {
  const char* name;
  std::string Templates::*other;
  std::function<Status(HistoryStore*, const Paths&)> run;
  bool writes_history;
};

// A backup a page at a time, as the day's backup is made.
Status back_up_in_steps(HistoryStore* store, const Paths& f) {
  HistoryBackupJob* job = nullptr;
  Status status = history_backup_begin(store, f.target.c_str(), &job);
  for (bool done = false; status == StatusOk && !done;) status = history_backup_step(job, 1, &done);
  history_backup_end(job);
  return status;
}

const Operation kOperations[] = {
    {"backing up", &Templates::other_v3,
     [](HistoryStore* s, const Paths& f) { return history_backup_to_file(s, f.target.c_str()); },
     false},
    {"backing up in steps", &Templates::other_v3, back_up_in_steps, false},
    {"restoring a backup", &Templates::other_v3,
     [](HistoryStore* s, const Paths& f) {
       return history_restore_from(s, f.other.c_str(), f.staging.c_str(), f.aside.c_str());
     },
     true},
    {"restoring a version-2 backup", &Templates::other_v2,
     [](HistoryStore* s, const Paths& f) {
       return history_restore_from(s, f.other.c_str(), f.staging.c_str(), f.aside.c_str());
     },
     true},
    {"bringing in a history", &Templates::other_v3, bring_in, true},
    {"bringing in a version-2 history", &Templates::other_v2, bring_in, true},
};

// What stays of an operation that failed: the history and the other file as
// they were, an older backup in place, no partial file.
void expect_unchanged(const Paths& f, const std::string& other_bytes,
                      const std::string& history_before) {
  EXPECT_EQ(state_of(f.history), history_before);
  EXPECT_EQ(read_file(f.other), other_bytes);
  EXPECT_FALSE(exists(f.other + "-journal"));
  EXPECT_EQ(read_file(f.target), templates().old_backup);
  EXPECT_FALSE(exists(f.target + ".part"));
  EXPECT_FALSE(exists(f.staging));
  EXPECT_FALSE(exists(f.aside));
}

class HistoryBackupFault : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { io_fault_install(); }
  static void TearDownTestSuite() {
    io_fault_disarm();
    io_fault_snapshot_of("");
    io_fault_uninstall();
  }
};

TEST_P(HistoryBackupFault, EachFailureLeavesBothFilesAsTheyWere) {
  const Operation& op = kOperations[GetParam()];
  const std::string& other_bytes = templates().*op.other;
  Files f;
  f.reset(other_bytes);
  const std::string snapshots = f.dir.path("cut");
  std::filesystem::create_directory(utf8_path(snapshots));
  const std::string cut = snapshots + "/history.sqlite3";
  const std::string before = state_of(f.history);
  std::string after;
  {
    StorePtr store = open_store(f.history);
    ASSERT_EQ(op.run(store.get(), f), StatusOk);
    after = state_of(f.history);
    EXPECT_EQ(after != before, op.writes_history);
  }

  long points = 0, cuts_after = 0;
  for (const bool sticky : {false, true})
    for (const IoFault kind : kFaults) {
      long n = 1;
      for (;; ++n) {
        SCOPED_TRACE(testing::Message() << op.name << ", failing " << io_fault_name(kind) << " "
                                        << n << (sticky ? " and every later one" : " alone"));
        f.reset(other_bytes);
        StorePtr store = open_store(f.history);
        // A power cut in a backup must leave the older one under its name.
        io_fault_snapshot_of(op.writes_history ? f.history : f.target);
        io_fault_arm(kind, n, snapshots, sticky);
        const Status status = op.run(store.get(), f);
        const bool fired = io_fault_fired();
        io_fault_disarm();
        if (!fired) {
          EXPECT_EQ(status, StatusOk);
          EXPECT_EQ(state_of(f.history), after);
          break;
        }
        ASSERT_FALSE(io_fault_snapshot_failed());
        EXPECT_NE(status, StatusOk);
        if (kind == IoFault::Full && sticky && op.writes_history) {
          EXPECT_EQ(status, StatusDiskFull);
        }
        expect_unchanged(f, other_bytes, before);
        // The program goes on, and the operation succeeds when tried again.
        EXPECT_EQ(op.run(store.get(), f), StatusOk);
        EXPECT_EQ(state_of(f.history), after);
        // Power cut at the failing operation.
        if (op.writes_history) {
          const std::string recovered = state_of(cut);
          EXPECT_TRUE(recovered == before || recovered == after) << recovered;
          cuts_after += recovered == after && recovered != before;
        } else {
          EXPECT_EQ(read_file(cut), templates().old_backup);
        }
        if (testing::Test::HasFailure()) return;
      }
      points += n - 1;
      if (kind != IoFault::Full || op.writes_history) {
        EXPECT_GT(n - 1, 0) << "no " << io_fault_name(kind) << " happened during " << op.name;
      }
    }
  std::printf("[backup fault] %s: %ld failure points, %ld power cuts already complete\n", op.name,
              points, cuts_after);
}

INSTANTIATE_TEST_SUITE_P(Operations, HistoryBackupFault,
                         testing::Range(0, static_cast<int>(std::size(kOperations))),
                         [](const testing::TestParamInfo<int>& info) {
                           std::string name;
                           for (const char c : std::string(kOperations[info.param].name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// The rename that puts a finished backup in place fails: the older backup
// stays, the partial file goes.
TEST(HistoryBackupRename, AFailedReplaceKeepsTheOlderBackup) {
  for (const Operation& op : kOperations) {
    if (op.writes_history) continue;
    SCOPED_TRACE(op.name);
    Files f;
    f.reset(templates().other_v3);
    StorePtr store = open_store(f.history);
    const long points = file_fault_each(
        StatusWriteFailed, false, [&] { (void)op.run(store.get(), f); },
        [&](bool fired, TextFileStep) {
          if (!fired) return;
          EXPECT_EQ(read_file(f.target), templates().old_backup);
          EXPECT_FALSE(exists(f.target + ".part"));
        });
    EXPECT_EQ(points, 1);
    EXPECT_EQ(state_of(f.target), state_of(f.history));
  }
}

// A real full disk: the backup, the restore and the merge each fail with
// StatusDiskFull at every amount of room left, changing nothing, until there
// is room.
TEST(HistoryBackupDisk, AFullDiskChangesNothing) {
  SmallDisk disk(1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const Paths f([&](const char* name) { return disk.path(name); });
  for (const Operation& op : kOperations) {
    const std::string& other_bytes = templates().*op.other;
    bool succeeded = false;
    for (std::size_t free_bytes = 0; free_bytes <= 1024 * 1024 && !succeeded;
         free_bytes += 16 * 1024) {
      SCOPED_TRACE(testing::Message() << op.name << " with " << free_bytes << " bytes free");
      std::filesystem::remove(utf8_path(disk.path("filler.bin")));
      f.reset(other_bytes);
      const std::string before = state_of(f.history);
      StorePtr store = open_store(f.history);
      disk.fill_leaving(free_bytes);
      const Status status = op.run(store.get(), f);
      if (status == StatusOk) {
        succeeded = true;
        continue;
      }
      EXPECT_EQ(status, StatusDiskFull);
      store.reset();
      expect_unchanged(f, other_bytes, before);
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(succeeded) << op.name;
    std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  }
}

}  // namespace
