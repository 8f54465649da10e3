// The history's copies in the data folder: the daily backup goes into the
// backups folder a step at a time, a restore keeps the history it replaces
// there under a name of its own, and the private copies leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/history_backups.h"
#include "history/history_backup.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t kNoon = 1798977600;  // 2027-01-03 12:00 UTC

std::int64_t sessions_in(const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READONLY);
  return db.integer("SELECT COUNT(*) FROM sessions;");
}

// The day's backup copied to its end, `pages` a step; the steps it took (0
// when the day had its backup).
int daily_backup(HistoryStore* store, const std::string& data, std::int64_t now, int pages = 1) {
  DailyBackup daily;
  bool copying = false;
  EXPECT_EQ(daily.begin(store, data, now, &copying), StatusOk);
  int steps = 0;
  for (bool done = false; copying && !done; ++steps) {
    EXPECT_EQ(daily.step(pages, &done), StatusOk);
    EXPECT_LE(daily.percent(), 100u);
    if (steps > 10000) ADD_FAILURE() << "the copy does not end";
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_FALSE(daily.copying());
  return steps;
}

TEST(HistoryBackups, RestoreKeepsTheReplacedHistoryInTheBackupsFolder) {
  TempDir data;
  StorePtr store = open_store(data.path("history.sqlite3"));
  save_run(store.get(), RunScript{});
  EXPECT_GT(daily_backup(store.get(), data.path(), kNoon), 1);
  EXPECT_EQ(daily_backup(store.get(), data.path(), kNoon + 60), 0);
  const std::vector<std::string> daily = folder_entries(data.path("backups"));
  ASSERT_EQ(daily.size(), 1u);
  save_run(store.get(), RunScript{}, record_info("set", kNoon));

  // Two restores in the same second keep both histories they replaced.
  for (int restore = 0; restore < 2; ++restore) {
    StagedHistory staged;
    ASSERT_EQ(backups_restore_stage(data.path(), data.path("backups/" + daily[0]), &staged),
              StatusOk);
    std::string aside;
    ASSERT_EQ(backups_restore(store.get(), data.path(), staged, kNoon, &aside), StatusOk);
    EXPECT_NE(aside.find("history-before-restore-"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(utf8_path(aside)));
  }
  std::int64_t count = 0;
  ASSERT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 1);
  const std::vector<std::string> names = folder_entries(data.path("backups"));
  ASSERT_EQ(names.size(), 3u);
  // The second restore's name sorts before the first's.
  EXPECT_EQ(names[1].substr(names[1].size() - 10), "-2.sqlite3");
  EXPECT_EQ(sessions_in(data.path("backups/" + names[1])), 1);
  EXPECT_EQ(sessions_in(data.path("backups/" + names[2])), 2);
  // The staged copies are gone with their owners.
  EXPECT_EQ(folder_entries(data.path()), (std::vector<std::string>{"backups", "history.sqlite3"}));
}

// The day's backup in steps: the history may be written between them (the
// copy then holds what was written), the expired backups and an earlier
// copy cut short go once it is in place, and a copy abandoned halfway leaves
// nothing and is begun again.
TEST(HistoryBackups, TheDailyBackupInStepsGivesWayAndEndsWhole) {
  TempDir data;
  StorePtr store = open_store(data.path("history.sqlite3"));
  save_run(store.get(), RunScript{}, record_info("set", kNoon - 3600));
  std::filesystem::create_directory(utf8_path(data.path("backups")));
  for (int day = 10; day <= 28; ++day)
    write_file(data.path("backups/history-2026-11-" + std::to_string(day) + ".sqlite3"), "old");
  // What a power cut left of an earlier day's copy.
  write_file(data.path("backups/history-2026-12-30.sqlite3.part"), "cut short");

  DailyBackup daily;
  bool copying = false;
  ASSERT_EQ(daily.begin(store.get(), data.path(), kNoon, &copying), StatusOk);
  ASSERT_TRUE(copying);
  bool done = false;
  ASSERT_EQ(daily.step(1, &done), StatusOk);
  ASSERT_FALSE(done);
  daily.abandon();
  EXPECT_FALSE(daily.copying());
  std::vector<std::string> names = folder_entries(data.path("backups"));
  EXPECT_EQ(names.size(), 20u);  // as they were: no partial file of the day, no day's backup
  EXPECT_EQ(std::count(names.begin(), names.end(), "history-2027-01-03.sqlite3"), 0);

  ASSERT_EQ(daily.begin(store.get(), data.path(), kNoon, &copying), StatusOk);
  ASSERT_TRUE(copying);
  ASSERT_EQ(daily.step(1, &done), StatusOk);
  save_run(store.get(), RunScript{}, record_info("set", kNoon));
  EXPECT_GT(daily.percent(), 0u);
  while (!done) ASSERT_EQ(daily.step(2, &done), StatusOk);
  EXPECT_FALSE(daily.copying());
  EXPECT_EQ(sessions_in(data.path("backups/history-2027-01-03.sqlite3")), 2);
  names = folder_entries(data.path("backups"));
  // The day's backup, the six newest days before it (Nov 23 to 28) and the
  // newest of each older week (Nov 22 and 15).
  EXPECT_EQ(names.size(), 7u + 2u);
  EXPECT_EQ(names[0], "history-2026-11-15.sqlite3");
  EXPECT_EQ(names.back(), "history-2027-01-03.sqlite3");
}

TEST(HistoryBackups, ImportStagesBesideTheHistoryAndEndsClean) {
  TempDir data, elsewhere;
  StorePtr store = open_store(data.path("history.sqlite3"));
  save_run(store.get(), RunScript{});
  const std::string other = elsewhere.path("laptop.sqlite3");
  {
    StorePtr laptop = open_store(other);
    save_run(laptop.get(), RunScript{}, record_info("set", kNoon));
  }
  HistoryImport* import = nullptr;
  ASSERT_EQ(backups_import_begin(store.get(), data.path(), other, &import), StatusOk);
  EXPECT_EQ(import->preview.copied, 1);
  EXPECT_TRUE(std::filesystem::exists(utf8_path(data.path(kImportStagingName))));
  history_import_end(import);
  EXPECT_EQ(folder_entries(data.path()), std::vector<std::string>{"history.sqlite3"});
}

#ifndef _WIN32
TEST(HistoryBackups, ABackupsFolderThatIsALinkIsRefused) {
  TempDir data, elsewhere;
  StorePtr store = open_store(data.path("history.sqlite3"));
  save_run(store.get(), RunScript{});
  std::filesystem::create_directory_symlink(utf8_path(elsewhere.path()),
                                            utf8_path(data.path("backups")));
  DailyBackup daily;
  bool copying = true;
  EXPECT_EQ(daily.begin(store.get(), data.path(), kNoon, &copying), StatusWriteFailed);
  EXPECT_FALSE(copying);
  const std::string backup = data.path("copy.sqlite3");
  ASSERT_EQ(history_backup_to_file(store.get(), backup.c_str()), StatusOk);
  StagedHistory staged;
  ASSERT_EQ(backups_restore_stage(data.path(), backup, &staged), StatusOk);
  EXPECT_EQ(backups_restore(store.get(), data.path(), staged, kNoon, nullptr), StatusWriteFailed);
  EXPECT_TRUE(folder_entries(elsewhere.path()).empty());
}
#endif

}  // namespace
