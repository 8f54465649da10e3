// Backups, restores and histories brought in from another computer, on real
// files: what each copies, that nothing is lost or doubled, that the files a
// failure meets stay as they were, and which daily backups are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "history/history_backup.h"
#include "history/history_backup_daily.h"
#include "history/history_goals.h"
#include "history/history_import.h"
#include "history/history_restore.h"
#include "history/history_summary.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// One line per session with everything but its id: its columns, its
// exercises and its keystrokes. Sorted, so that two files with the same
// sessions under other ids compare equal.
std::vector<std::string> sessions_of(const std::string& path) {
  // The query leaves out the session's id, which a merge may change. Exercises and keystrokes are
  // joined from ordered subqueries, so the order of rows in the file does not show in the line.
  RawDb db(path, SQLITE_OPEN_READONLY);
  const std::string all = db.rows(
      "SELECT s.started_at, s.set_id, s.set_version, s.genre, s.practice, s.judge, "
      "s.input_method, s.time_limit_ms, s.elapsed_ms, s.correct_chars, s.attempts, "
      "s.correct_attempts, s.misses, s.corrections, s.completed, s.platform, s.app_version, "
      "(SELECT group_concat(seq || ':' || problem_id || ':' || text, ';') FROM "
      " (SELECT * FROM session_problems AS p WHERE p.session_id = s.id ORDER BY seq)), "
      "(SELECT group_concat(seq || ',' || t_ms || ',' || problem_seq || ',' || pos || ',' || "
      " expected || ',' || actual || ',' || kind || ',' || correct, ';') FROM "
      " (SELECT * FROM events AS e WHERE e.session_id = s.id ORDER BY seq)) "
      "FROM sessions AS s;");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    // After the last newline find gives npos, which min turns into the size. With "a\nb" the ends
    // are 1 and 3, giving "a" and "b", and start becomes 4, past the size of 3, which ends the
    // loop.
    const std::size_t end = std::min(all.find('\n', start), all.size());
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Everything a restore replaces, ids included.
std::string whole_state(const std::string& path) {
  // Events are compared by their count and a weighted sum, not row by row. The different weights
  // make a swap of two columns show: expected 97 and actual 98 add 291 + 490 = 781, the other way
  // round 294 + 485 = 779. TOTAL gives 0.0 for an empty table where SUM would give NULL. Summaries
  // are not included; expect_summaries_from_events compares those.
  RawDb db(path, SQLITE_OPEN_READONLY);
  std::string s;
  for (const char* sql :
       {"SELECT * FROM meta ORDER BY key;", "SELECT * FROM sessions ORDER BY id;",
        "SELECT * FROM session_problems ORDER BY 1, 2;",
        "SELECT COUNT(*), TOTAL(session_id * 11 + seq * 7 + t_ms + expected * 3 + actual * 5 + "
        "kind + correct) FROM events;",
        "SELECT * FROM goals ORDER BY 1;", "SELECT * FROM settings ORDER BY 1;"}) {
    s.append(db.rows(sql)).append("\n");
  }
  return s;
}

RunScript typed(std::vector<std::string> exercises, int typos, JudgeMode judge = JudgeStrict) {
  RunScript script;
  script.judge = judge;
  script.exercises = std::move(exercises);
  script.typos = typos;
  return script;
}

bool exists(const std::string& path) {
  // symlink_status looks at the link itself, so a link whose target is gone still counts as there.
  // With the error code a path that cannot be looked up gives false instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(utf8_path(path), ec));
}

std::string hex(std::string_view bytes) {
  // Capital letters, because the result is compared with the text of SQLite's hex().
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, since a negative char would give an index before the table. The byte 0xAF
  // gives 10 and 15, so "AF".
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Every session's summary equals the one its stored events give.
void expect_summaries_from_events(HistoryStore* store) {
  // Starts at 1 so that the first call is made. Each call is given a limit of events and reports
  // what remains; a hundred calls without an end fail the check below instead of hanging the test.
  std::int64_t remaining = 1;
  for (int i = 0; i < 100 && remaining > 0; ++i)
    ASSERT_EQ(history_summarise_pending(store, HISTORY_SUMMARY_STEP_EVENTS, &remaining), StatusOk);
  ASSERT_EQ(remaining, 0);
  // The stored rows are read through a second connection to the same file, so what is compared is
  // what has been committed.
  const char* path = sqlite3_db_filename(store->db, "main");
  RawDb db(path, SQLITE_OPEN_READONLY);
  const std::int64_t sessions = db.integer("SELECT COUNT(*) FROM sessions;");
  // As many summaries as sessions; the loop then looks each one up by its session, so neither a
  // missing nor a stray one passes.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries;"), sessions);
  for (std::int64_t row = 0; row < sessions; ++row) {
    // Sessions are taken by position because their ids need not be consecutive. Ordering by id
    // makes both queries below read the same row.
    const std::string suffix = " FROM sessions ORDER BY id LIMIT 1 OFFSET " + std::to_string(row);
    const std::int64_t id = db.integer("SELECT id" + suffix);
    const bool free_judge = db.text("SELECT judge" + suffix) == "free";
    SessionTally from_events;
    // A failing ASSERT leaves only this function; the test that called it goes on.
    ASSERT_EQ(history_summary_scan_session(store->db, id, free_judge, &from_events), StatusOk);
    std::string expected;
    history_summary_encode(from_events, &expected);
    EXPECT_EQ(db.text("SELECT hex(summary) FROM session_summaries WHERE session_id = " +
                      std::to_string(id) + ";"),
              hex(expected))
        << "session " << id;
  }
}

// This computer's history and another's that share their first two sessions
// (the history was copied there once), each with sessions of its own since.
struct TwoComputers {
  // Declared first: the paths below are initialised from it, in the order of declaration.
  TempDir dir;
  std::string here = dir.path("history.sqlite3");
  std::string there_v3 = dir.path("other-v3.sqlite3");
  std::string there_v2 = dir.path("other-v2.sqlite3");
  std::string staging = dir.path("history.sqlite3.import");

  TwoComputers() {
    {
      StorePtr store = open_store(here);
      save_run(store.get(), typed({"abc", "日本語"}, 2), record_info("set", 1748700000));
      save_run(store.get(), typed({"hello world"}, 1, JudgeFree), record_info("other", 1748700100));
    }
    // The block above has closed the store, so the file's bytes are the whole history. Copying
    // them gives both computers the same first two sessions, down to the ids; the sessions added
    // afterwards can then take the same ids for different content.
    write_file(there_v3, read_file(here));
    {
      StorePtr store = open_store(here);
      save_run(store.get(), typed({"only here"}, 0), record_info("set", 1748700200));
    }
    {
      StorePtr store = open_store(there_v3);
      save_run(store.get(), typed({"ノートで打った", "qwerty"}, 3, JudgeFree),
               record_info("set", 1748700300));
      // Another computer's session at the same moment under other settings
      // is a session of its own.
      save_run(store.get(), typed({"only here"}, 0), record_info("set", 1748700200, "timed"));
    }
    // Made last, from the finished version-3 file, so that both versions hold the same four
    // sessions and one test body with the same counts serves both.
    write_schema_file(there_v2, 2, 0, there_v3);
  }
};

// The parameter is the schema version of the other computer's file, 2 or 3.
class HistoryImportTest : public testing::TestWithParam<int> {};

TEST_P(HistoryImportTest, AddsTheNewSessionsOnceAndSkipsTheSharedOnes) {
  TwoComputers files;
  const std::string& there = GetParam() == 3 ? files.there_v3 : files.there_v2;
  const std::string there_bytes = read_file(there);
  const std::vector<std::string> before = sessions_of(files.here);
  const std::vector<std::string> other = sessions_of(there);
  // The set joins the shared sessions into one: three here and four there, with two in common,
  // make five.
  std::set<std::string> expected(before.begin(), before.end());
  expected.insert(other.begin(), other.end());
  ASSERT_EQ(expected.size(), 5u);

  StorePtr store = open_store(files.here);
  HistoryImport* import = nullptr;
  ASSERT_EQ(history_import_begin(store.get(), there.c_str(), files.staging.c_str(), &import),
            StatusOk);
  // Beginning an import already compares the two histories: of the other file's four sessions two
  // are new and two are known. The commit must then report the same numbers.
  EXPECT_EQ(import->preview.copied, 2);
  EXPECT_EQ(import->preview.already, 2);
  EXPECT_EQ(sessions_of(files.here), before) << "the preview writes nothing";
  HistoryMergeCounts counts;
  ASSERT_EQ(history_import_commit(store.get(), import, &counts), StatusOk);
  // The handle is ended after the commit as well as after a failure, and only then is the staging
  // file expected to be gone.
  history_import_end(import);
  EXPECT_EQ(counts.copied, 2);
  EXPECT_EQ(counts.already, 2);
  EXPECT_FALSE(exists(files.staging));
  EXPECT_EQ(read_file(there), there_bytes) << "the other file is only read";

  const std::vector<std::string> after = sessions_of(files.here);
  // The set runs in sorted order, as sessions_of sorts its lines. A session copied twice would
  // appear twice in `after` but once in the set, so doubled sessions fail here as lost ones do.
  EXPECT_EQ(after, std::vector<std::string>(expected.begin(), expected.end()));
  expect_summaries_from_events(store.get());

  // Bringing the same file in again adds nothing.
  ASSERT_EQ(history_import_begin(store.get(), there.c_str(), files.staging.c_str(), &import),
            StatusOk);
  EXPECT_EQ(import->preview.copied, 0);
  // Now all four are known: the two shared from the start and the two just brought in.
  EXPECT_EQ(import->preview.already, 4);
  ASSERT_EQ(history_import_commit(store.get(), import, &counts), StatusOk);
  history_import_end(import);
  EXPECT_EQ(counts.copied, 0);
  EXPECT_EQ(sessions_of(files.here), after);
}

INSTANTIATE_TEST_SUITE_P(Versions, HistoryImportTest, testing::Values(2, 3),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// Files that are not a history of this program, or not one it can read; each
// is refused before anything is copied, and nothing changes.
TEST(HistoryStage, RefusesWhatIsNoHistoryAndChangesNothing) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc"}, 1));
  // The state to which the history is compared after each refusal, while its connection stays
  // open.
  const std::string here_state = whole_state(here);
  const std::string staging = dir.path("staging.sqlite3");

  const std::string text = dir.path("notes.txt");
  write_file(text, "not a database at all\n");
  const std::string empty_db = dir.path("empty.sqlite3");
  {
    RawDb db(empty_db);
    // SQLite leaves a new database at zero bytes until something is written. Creating and dropping
    // a table gives a valid database file without any table.
    db.exec("CREATE TABLE x(a);DROP TABLE x;");
  }
  const std::string hostile = dir.path("hostile.sqlite3");
  // A full copy of a readable history, so that the trigger is the only reason to refuse it. If
  // such a file were taken in, inserting one session would delete every event.
  write_file(hostile, read_file(here));
  {
    RawDb db(hostile);
    db.exec("CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM events; END;");
  }
  const std::string newer = dir.path("newer.sqlite3");
  write_file(newer, read_file(here));
  {
    RawDb db(newer);
    // Only the version number is changed. The file gets a status of its own, which tells a history
    // from a later version apart from a damaged one.
    db.exec("UPDATE meta SET value = '99' WHERE key = 'schema_version';");
  }
  const std::string hot = dir.path("hot.sqlite3");
  write_file(hot, read_file(here));
  // SQLite takes an unlocked journal as hot when its first byte is not zero, so the first 4096
  // bytes of the database serve as its content.
  write_file(hot + "-journal", read_file(here).substr(0, 4096));
  const std::string truncated = dir.path("truncated.sqlite3");
  // The header at the start is whole, but it promises more pages than the file still has.
  write_file(truncated, read_file(here).substr(0, read_file(here).size() / 2));

  // The file with the hot journal is not in this list: it is tried on its own below, where any
  // failure will do and the journal must stay too.
  const struct {
    std::string path;
    Status status;
  } cases[] = {
      {dir.path("missing.sqlite3"), StatusReadFailed},
      {dir.path(""), StatusReadFailed},  // a folder
      {text, StatusDatabaseError},
      {empty_db, StatusDatabaseError},
      {hostile, StatusDatabaseError},
      {newer, StatusDatabaseTooNew},
      {truncated, StatusDatabaseError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string bytes = read_file(c.path);
    // A pointer that is not null, and never followed, shows that the failing call itself sets the
    // output to null. The same is done for the staged store below.
    HistoryImport* import = reinterpret_cast<HistoryImport*>(1);
    EXPECT_EQ(history_import_begin(store.get(), c.path.c_str(), staging.c_str(), &import),
              c.status);
    EXPECT_EQ(import, nullptr);
    HistoryStore* staged = reinterpret_cast<HistoryStore*>(1);
    // The import, the staging and the restore must all refuse the file with the same status, so a
    // caller can explain it alike on each way in.
    EXPECT_EQ(history_stage_copy(c.path.c_str(), staging.c_str(), &staged), c.status);
    EXPECT_EQ(staged, nullptr);
    EXPECT_EQ(history_restore_from(store.get(), c.path.c_str(), staging.c_str(),
                                   dir.path("aside.sqlite3").c_str()),
              c.status);
    // Checked after all three calls, so no one of them may leave its copy or the saved history
    // behind.
    EXPECT_FALSE(exists(staging));
    EXPECT_FALSE(exists(dir.path("aside.sqlite3")));
    EXPECT_EQ(read_file(c.path), bytes);
    EXPECT_EQ(whole_state(here), here_state);
  }
  // A hot journal could only be rolled back by writing the file: refused,
  // and both stay.
  const std::string hot_bytes = read_file(hot), journal = read_file(hot + "-journal");
  HistoryStore* staged = nullptr;
  EXPECT_NE(history_stage_copy(hot.c_str(), staging.c_str(), &staged), StatusOk);
  EXPECT_EQ(read_file(hot), hot_bytes);
  EXPECT_EQ(read_file(hot + "-journal"), journal);
  EXPECT_FALSE(exists(staging));
}

TEST(HistoryBackup, CopiesTheWholeHistoryAndReplacesAnEarlierBackup) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  // A name outside ASCII shows that the path is passed on as UTF-8 to both SQLite and the file
  // system.
  const std::string backup = dir.path("バックアップ.sqlite3");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc", "日本語"}, 2));
  const Goal goal{1, 200, 0, 0};
  // With a goal set, the comparison of whole states covers the goals table as well as the
  // sessions.
  ASSERT_EQ(history_set_goal(store.get(), "set", &goal), StatusOk);
  // Both names the backup uses are taken: its final name and the partial file it writes first.
  // Neither may stop it, and the partial file must be gone at the end.
  write_file(backup, "an older file in the way");
  write_file(backup + ".part", "left by an interrupted backup");
  ASSERT_EQ(history_backup_to_file(store.get(), backup.c_str()), StatusOk);
  EXPECT_EQ(whole_state(backup), whole_state(here));
  EXPECT_FALSE(exists(backup + ".part"));
  // The copy is a history of its own, and the history goes on.
  save_run(store.get(), typed({"more"}, 0), record_info("set", 1748800000));
  EXPECT_NE(whole_state(backup), whole_state(here));
  // Opening the backup as a store shows that it works as a history. It holds one session, since
  // the second was saved after the copy.
  StorePtr copy = open_store(backup);
  std::int64_t count = 0;
  ASSERT_EQ(history_count_sessions(copy.get(), &count), StatusOk);
  EXPECT_EQ(count, 1);
}

// The backup in steps while the history is written between them, by its
// own connection (the copy takes the pages as they are written) or by
// another program (the copy starts over): the backup ends a whole copy of
// the history as it is at the last step, and the backup it replaces stays
// until then.
TEST(HistoryBackup, InStepsCopiesWhatIsWrittenBetweenTheSteps) {
  for (const bool own_connection : {true, false}) {
    SCOPED_TRACE(own_connection ? "written by its own connection" : "written by another");
    TempDir dir;
    const std::string here = dir.path("history.sqlite3");
    const std::string backup = dir.path("backup.sqlite3");
    StorePtr store = open_store(here);
    // Six sessions with long texts make the file large enough that three steps of two pages do not
    // finish it.
    for (int i = 0; i < 6; ++i)
      save_run(store.get(), typed({std::string(300, 'a' + i), "日本語"}, i),
               record_info("set", 1748700000 + i));
    write_file(backup, "an older backup");
    // Only the second round opens another connection; in the first the writer is the store being
    // backed up.
    StorePtr other = own_connection ? nullptr : open_store(here);
    HistoryStore* writer = own_connection ? store.get() : other.get();

    HistoryBackupJob* begun = nullptr;
    ASSERT_EQ(history_backup_begin(store.get(), backup.c_str(), &begun), StatusOk);
    // Ends the job even when an ASSERT leaves the test early. It is declared after the stores and
    // so destroyed before them, while the connection it copies from is still open.
    const std::unique_ptr<HistoryBackupJob, void (*)(HistoryBackupJob*)> job(begun,
                                                                             history_backup_end);
    bool done = false;
    int copied = 0, total = 0, steps = 0;
    for (int write = 0; write < 3; ++write) {
      ASSERT_EQ(history_backup_step(job.get(), 2, &done), StatusOk);
      // The copy must still be under way here, or the write below would not fall between two
      // steps.
      ASSERT_FALSE(done);
      history_backup_progress(job.get(), &copied, &total);
      EXPECT_GT(copied, 0);
      EXPECT_LT(copied, total);
      save_run(writer, typed({std::string(2000, 'x'), "更に"}, write),
               record_info("later", 1748800000 + write));
      // Until the last step the older backup keeps its name and content; the pages go to the
      // partial file.
      EXPECT_EQ(read_file(backup), "an older backup");
    }
    while (!done && ++steps < 10000) ASSERT_EQ(history_backup_step(job.get(), 2, &done), StatusOk);
    // The limit of steps above turns a copy that starts over without end into a failure here.
    ASSERT_TRUE(done);
    history_backup_progress(job.get(), &copied, &total);
    EXPECT_EQ(copied, total);
    // A finished job takes no further step, and the call says so instead of reporting success
    // again.
    EXPECT_EQ(history_backup_step(job.get(), 2, &done), StatusInvalidState);
    EXPECT_FALSE(exists(backup + ".part"));
    EXPECT_EQ(RawDb(backup, SQLITE_OPEN_READONLY).text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(whole_state(backup), whole_state(here));
    // The six sessions from before the backup began and the three written between its steps.
    EXPECT_EQ(sessions_of(backup).size(), 9u);
  }
}

// A backup in steps that is abandoned leaves nothing.
TEST(HistoryBackup, InStepsAbandonedLeavesNothing) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  StorePtr store = open_store(here);
  for (int i = 0; i < 3; ++i)
    save_run(store.get(), typed({std::string(500, 'a' + i)}, 0),
             record_info("set", 1748700000 + i));
  const std::string backup = dir.path("backup.sqlite3");
  HistoryBackupJob* job = nullptr;
  ASSERT_EQ(history_backup_begin(store.get(), backup.c_str(), &job), StatusOk);
  bool done = false;
  ASSERT_EQ(history_backup_step(job, 1, &done), StatusOk);
  EXPECT_FALSE(done);
  // The partial file must exist at this point, otherwise its absence at the end would prove
  // nothing.
  EXPECT_TRUE(exists(backup + ".part"));
  history_backup_end(job);
  // Ending a null job is allowed, so a caller can end it without looking whether the begin
  // succeeded.
  history_backup_end(nullptr);
  // The whole folder is listed, so a journal or a file under the final name would be noticed too.
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"history.sqlite3"});
}

// A backup aimed at the history itself, under any spelling, or at a file
// SQLite keeps beside it, is refused before anything is written: the
// history stays the file its connection writes.
TEST(HistoryBackup, RefusesTheHistoryItselfAndTheFilesBesideIt) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc"}, 1));
  // The history's plain name, the same file through "/./", and the three names SQLite itself uses
  // for the journal, the write-ahead log and its shared memory.
  std::vector<std::string> targets = {here, dir.path(".") + "/history.sqlite3", here + "-journal",
                                      here + "-wal", here + "-shm"};
#ifdef _WIN32
  // File names on Windows ignore case by default, so these name the same files.
  targets.push_back(dir.path("HISTORY.SQLITE3"));
  targets.push_back(dir.path("History.Sqlite3-Journal"));
#endif
  const std::string before = read_file(here);
  for (const std::string& target : targets) {
    EXPECT_EQ(history_backup_to_file(store.get(), target.c_str()), StatusInvalidArgument) << target;
    // Compared inside EXPECT_TRUE, which keeps the bytes of a whole database out of the failure
    // message.
    EXPECT_TRUE(read_file(here) == before) << target;
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"history.sqlite3"}) << target;
  }
  // What the connection writes next is in the file of that name.
  save_run(store.get(), typed({"more"}, 0), record_info("set", 1748800000));
  // Closing and opening again by name is what shows the point: had a backup been renamed over the
  // history, the old connection could go on writing to a file that no longer has a name, and the
  // second session would be missing.
  store.reset();
  StorePtr reopened = open_store(here);
  std::int64_t count = 0;
  ASSERT_EQ(history_count_sessions(reopened.get(), &count), StatusOk);
  EXPECT_EQ(count, 2);
  // A name that only begins like the history's is another file.
  const std::string beside = dir.path("history.sqlite3-copy");
  // Only the exact suffixes are reserved, so "-copy" is an ordinary target.
  EXPECT_EQ(history_backup_to_file(reopened.get(), beside.c_str()), StatusOk);
}

TEST(HistoryRestore, PutsTheBackupInPlaceAndKeepsTheCurrentHistoryAside) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  const std::string backup = dir.path("backup.sqlite3");
  const std::string aside = dir.path("history-before-restore.sqlite3");
  const std::string staging = dir.path("history.sqlite3.restore");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc"}, 1));
  ASSERT_EQ(history_backup_to_file(store.get(), backup.c_str()), StatusOk);
  // Taken now, because the session and the goal added next must not be in what the restore brings
  // back.
  const std::string backup_state = whole_state(backup);
  const std::string backup_bytes = read_file(backup);
  save_run(store.get(), typed({"a mistake"}, 4), record_info("set", 1748800000));
  const Goal goal{1, 300, 1, 95};
  ASSERT_EQ(history_set_goal(store.get(), "set", &goal), StatusOk);
  const std::string current = whole_state(here);

  ASSERT_EQ(history_restore_from(store.get(), backup.c_str(), staging.c_str(), aside.c_str()),
            StatusOk);
  // The goal set after the backup is gone as well: a restore replaces the history and does not
  // merge into it.
  EXPECT_EQ(whole_state(here), backup_state);
  // What the restore replaced is kept whole under the aside name, the mistaken session and the
  // goal included.
  EXPECT_EQ(whole_state(aside), current);
  EXPECT_EQ(read_file(backup), backup_bytes);
  EXPECT_FALSE(exists(staging));
  // The same connection goes on with the restored history.
  std::int64_t count = 0;
  // Asked through the store that was open during the restore: it must see the one restored
  // session, not the two from before.
  ASSERT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 1);
  save_run(store.get(), typed({"after"}, 0), record_info("set", 1748900000));
  ASSERT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 2);
  // A copy staged first (to show what it holds) is restored the same way.
  HistoryStore* staged = nullptr;
  // Here the caller owns the staged store and its file. history_restore_from clears its staging
  // file away by itself, while after history_restore_staged both steps are left to the caller.
  ASSERT_EQ(history_stage_copy(backup.c_str(), staging.c_str(), &staged), StatusOk);
  // A new name, since the first restore's file still holds the earlier one.
  const std::string again = dir.path("history-before-second-restore.sqlite3");
  EXPECT_EQ(history_restore_staged(store.get(), staged, again.c_str()), StatusOk);
  // Closed before the file is removed, because Windows does not delete a file that SQLite still
  // holds open.
  history_close(staged);
  EXPECT_TRUE(history_remove_file(staging.c_str()));
  EXPECT_EQ(whole_state(here), backup_state);
  {
    StorePtr second = open_store(again);
    ASSERT_EQ(history_count_sessions(second.get(), &count), StatusOk);
    // The history just before the second restore: the restored "abc" and the "after" saved since.
    EXPECT_EQ(count, 2);
  }
  // An aside name that is taken is refused before anything happens.
  EXPECT_EQ(history_restore_from(store.get(), backup.c_str(), staging.c_str(), aside.c_str()),
            StatusInvalidArgument);
}

TEST(HistoryRestore, BringsAnOlderBackupToTheCurrentVersion) {
  TwoComputers files;
  StorePtr store = open_store(files.here);
  const std::vector<std::string> backed_up = sessions_of(files.there_v2);
  ASSERT_EQ(history_restore_from(store.get(), files.there_v2.c_str(), files.staging.c_str(),
                                 files.dir.path("aside.sqlite3").c_str()),
            StatusOk);
  // The history had three sessions and the backup has four. Exactly those four remain, so the
  // session that was only here is now in the aside file alone.
  EXPECT_EQ(sessions_of(files.here), backed_up);
  RawDb db(files.here, SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.text("SELECT value FROM meta WHERE key = 'schema_version';"),
            std::to_string(HISTORY_SCHEMA_VERSION));
  // The restored sessions need summaries that match their events, just as sessions saved here do.
  expect_summaries_from_events(store.get());
}

TEST(HistoryDailyBackup, KeepsTheNewestDaysThenOneAWeek) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> expired;
  } cases[] = {
      {{}, {}},
      // Other names are never touched, partial files always go.
      {{"history.sqlite3", "history-2027-01-04.sqlite3", "notes.txt", "history-2027-13-01.sqlite3",
        "history-2027-01-03.sqlite3.part", "history-2027-1-3.sqlite3"},
       {"history-2027-01-03.sqlite3.part"}},
  };
  // "2027-13-01" names no real month and "2027-1-3" lacks its zeros, so both count as other names
  // and stay. Only the partial file goes.
  for (const auto& c : cases) EXPECT_EQ(history_backup_expired(c.names), c.expired);

  // Sixty days of daily backups, 2027-01-01 (a Friday) to 2027-03-01.
  std::vector<std::string> names;
  for (int day = 0; day < 60; ++day) {
    static constexpr int kMonthDays[] = {31, 28, 31};
    // Counts the day down through the months: day 31 becomes month 1, d 0, which is 2027-02-01,
    // and day 59 loses 31 and then 28 to become 2027-03-01.
    int month = 0, d = day;
    while (d >= kMonthDays[month]) d -= kMonthDays[month++];
    char text[32];
    std::snprintf(text, sizeof text, "2027-%02d-%02d", month + 1, d + 1);
    names.push_back(history_backup_daily_name(text));
  }
  const std::vector<std::string> expired = history_backup_expired(names);
  // Built in the order of the names, which is that of the dates, so it can be compared with a
  // plain list: eleven of the sixty stay.
  std::vector<std::string> kept;
  for (const std::string& name : names)
    if (std::find(expired.begin(), expired.end(), name) == expired.end()) kept.push_back(name);
  // 2027-03-01 is a Monday: the seven days back to 2027-02-23 (a Tuesday),
  // then the Sundays that end the four weeks before the week of 2027-02-23.
  EXPECT_EQ(
      kept,
      (std::vector<std::string>{
          "history-2027-01-31.sqlite3", "history-2027-02-07.sqlite3", "history-2027-02-14.sqlite3",
          "history-2027-02-21.sqlite3", "history-2027-02-23.sqlite3", "history-2027-02-24.sqlite3",
          "history-2027-02-25.sqlite3", "history-2027-02-26.sqlite3", "history-2027-02-27.sqlite3",
          "history-2027-02-28.sqlite3", "history-2027-03-01.sqlite3"}));
}

TEST(HistoryDailyBackup, MakesOneBackupADayAndRemovesTheExpired) {
  TempDir dir;
  const std::string here = dir.path("history.sqlite3");
  // Not created here: the first daily backup has to make the folder.
  const std::string folder = dir.path("backups");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc"}, 1));
  HistoryDailyBackup done;
  // The day is passed in as text, so the test does not depend on the clock.
  ASSERT_EQ(history_backup_daily(store.get(), folder.c_str(), "2027-01-04", &done), StatusOk);
  EXPECT_TRUE(done.made);
  const std::string first = dir.path("backups/history-2027-01-04.sqlite3");
  EXPECT_EQ(whole_state(first), whole_state(here));
  // The same day again: the morning's backup stays as it was.
  save_run(store.get(), typed({"later"}, 0), record_info("set", 1748800000));
  ASSERT_EQ(history_backup_daily(store.get(), folder.c_str(), "2027-01-04", &done), StatusOk);
  EXPECT_FALSE(done.made);
  // The session saved in between is in the history but not in the day's backup, which shows that
  // the second call did not write it anew.
  EXPECT_NE(whole_state(first), whole_state(here));
  // Sixteen more days, each call also removing what has expired by then, so the rule is applied
  // step by step and not once at the end.
  for (int day = 5; day <= 20; ++day) {
    char text[32];
    std::snprintf(text, sizeof text, "2027-01-%02d", day);
    ASSERT_EQ(history_backup_daily(store.get(), folder.c_str(), text, &done), StatusOk);
    EXPECT_TRUE(done.made);
  }
  write_file(dir.path("backups/mine.txt"), "kept");
  ASSERT_EQ(history_backup_daily(store.get(), folder.c_str(), "2027-01-21", &done), StatusOk);
  // The 15th to the 21st are the newest seven days. The 15th lies in the week from Monday the 11th
  // to Sunday the 17th, and the week before it keeps its last backup, that of Sunday the 10th. The
  // 4th was in that same week and is gone, and the file that is no backup stays.
  EXPECT_EQ(
      folder_entries(folder),
      (std::vector<std::string>{
          "history-2027-01-10.sqlite3", "history-2027-01-15.sqlite3", "history-2027-01-16.sqlite3",
          "history-2027-01-17.sqlite3", "history-2027-01-18.sqlite3", "history-2027-01-19.sqlite3",
          "history-2027-01-20.sqlite3", "history-2027-01-21.sqlite3", "mine.txt"}));
  // The form is right but February has no 30th, so the date itself is checked and not just its
  // digits.
  EXPECT_EQ(history_backup_daily(store.get(), folder.c_str(), "2027-02-30", &done),
            StatusInvalidArgument);
  // A plain file has the name the folder should have, so no backup can be put there.
  write_file(dir.path("file"), "");
  EXPECT_EQ(history_backup_daily(store.get(), dir.path("file").c_str(), "2027-01-22", &done),
            StatusWriteFailed);
}

#ifndef _WIN32
// A link in place of a file the backup writes or removes is never followed.
TEST(HistoryBackup, NeverWritesOrRemovesThroughALink) {
  // The second folder stands for a place outside the backups that must not change.
  TempDir dir, elsewhere;
  const std::string here = dir.path("history.sqlite3");
  StorePtr store = open_store(here);
  save_run(store.get(), typed({"abc"}, 1));
  const std::string outside = elsewhere.path("precious.txt");
  write_file(outside, "precious");
  const std::string backup = dir.path("backup.sqlite3");
  // An ordinary leftover partial file is replaced, as tested above. A link under that name makes
  // the backup fail instead, since writing through it would overwrite the file outside.
  std::filesystem::create_symlink(utf8_path(outside), utf8_path(backup + ".part"));
  EXPECT_EQ(history_backup_to_file(store.get(), backup.c_str()), StatusWriteFailed);
  EXPECT_EQ(read_file(outside), "precious");
  EXPECT_FALSE(exists(backup));

  const std::string folder = dir.path("backups");
  // Now the backup folder itself is the link. Followed, it would put the day's backup among the
  // files outside, and the cleaning up would run there too.
  std::filesystem::create_directory_symlink(utf8_path(elsewhere.path()), utf8_path(folder));
  EXPECT_EQ(history_backup_daily(store.get(), folder.c_str(), "2027-01-04", nullptr),
            StatusWriteFailed);
  EXPECT_EQ(folder_entries(elsewhere.path()), std::vector<std::string>{"precious.txt"});

  const std::string real_folder = dir.path("real");
  std::filesystem::create_directory(utf8_path(real_folder));
  // The link has the name of a partial daily backup, the kind that always goes, so this tries the
  // removal and not the writing.
  std::filesystem::create_symlink(utf8_path(outside),
                                  utf8_path(real_folder + "/history-2027-01-01.sqlite3.part"));
  // Nine days, two more than the newest seven, so the removal of expired files runs with real
  // backups in the folder as well. Each of these backups must succeed despite the link.
  for (int day = 1; day <= 9; ++day)
    ASSERT_EQ(history_backup_daily(store.get(), real_folder.c_str(),
                                   "2027-02-0" + std::to_string(day), nullptr),
              StatusOk);
  EXPECT_EQ(read_file(outside), "precious");
}
#endif

}  // namespace
