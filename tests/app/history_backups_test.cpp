// The history's copies in the data folder: the daily backup goes into the
// backups folder, a restore keeps the history it replaces there under a name
// of its own, and the private copies leave nothing behind.
#include <gtest/gtest.h>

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

TEST(HistoryBackups, RestoreKeepsTheReplacedHistoryInTheBackupsFolder) {
  TempDir data;
  StorePtr store = open_store(data.path("history.sqlite3"));
  save_run(store.get(), RunScript{});
  bool made = false;
  ASSERT_EQ(backups_make_daily(store.get(), data.path(), kNoon, &made), StatusOk);
  EXPECT_TRUE(made);
  ASSERT_EQ(backups_make_daily(store.get(), data.path(), kNoon + 60, &made), StatusOk);
  EXPECT_FALSE(made);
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
  EXPECT_EQ(backups_make_daily(store.get(), data.path(), kNoon, nullptr), StatusWriteFailed);
  const std::string backup = data.path("copy.sqlite3");
  ASSERT_EQ(history_backup_to_file(store.get(), backup.c_str()), StatusOk);
  StagedHistory staged;
  ASSERT_EQ(backups_restore_stage(data.path(), backup, &staged), StatusOk);
  EXPECT_EQ(backups_restore(store.get(), data.path(), staged, kNoon, nullptr), StatusWriteFailed);
  EXPECT_TRUE(folder_entries(elsewhere.path()).empty());
}
#endif

}  // namespace
