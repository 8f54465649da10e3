// Links in the data folder, made for real (natively, and on the host under
// Wine): a history, or its journal, write-ahead log or index, that is a link
// is refused with StatusLinkRefused, and nothing it leads to is read,
// changed, created or deleted, at the open or later, while the store is open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "core/file_kind.h"
#include "history/history_record.h"
#include "history/history_retry.h"
#include "history/history_store.h"
#include "history/history_vfs.h"
#include "tests/history/history_test_util.h"
#include "tests/support/host_link.h"
#include "tests/support/temp_dir.h"

namespace {

// A data folder with a recorded history, and a folder elsewhere holding the
// learner's own files.
class HistoryLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(utf8_path(data()));
    std::filesystem::create_directory(utf8_path(elsewhere()));
    open_store(history()).reset();
    {
      StorePtr store = open_store(history());
      save_run(store.get(), RunScript{});
    }
    write_file(notes(), kNotes);
    copy_of_history_ = read_file(history());
  }

  std::string data() const { return dir_.path("data"); }
  std::string elsewhere() const { return dir_.path("elsewhere"); }
  std::string history() const { return dir_.path("data/history.sqlite3"); }
  std::string notes() const { return dir_.path("elsewhere/notes.txt"); }

  // Nothing outside the data folder changed, and the history is as it was.
  void expect_untouched() {
    EXPECT_EQ(read_file(notes()), kNotes);
    EXPECT_EQ(read_file(history()), copy_of_history_);
    EXPECT_EQ(folder_entries(elsewhere()).size(), 1u);
  }

  static constexpr const char* kNotes = "the learner's own notes, which are no journal";
  TempDir dir_;
  TestLinks links_;
  std::string copy_of_history_;
};

}  // namespace

TEST_F(HistoryLinks, ALinkBesideTheHistoryIsRefusedAndWhatItLeadsToStaysAsItWas) {
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    SCOPED_TRACE(side);
    const std::string link = history() + side;
    if (!links_.make(notes(), link)) GTEST_SKIP() << "symbolic links cannot be made here";
    HistoryStore* store = nullptr;
    EXPECT_EQ(history_open(&store, history().c_str()), StatusLinkRefused);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(history_open_when_free(&store, history().c_str(), 0), StatusLinkRefused);
    expect_untouched();
    EXPECT_EQ(file_kind(link.c_str()), FileKindLink);  // the link itself stays too
    ASSERT_TRUE(test_remove_link(link));
  }
  StorePtr store = open_store(history());
  EXPECT_TRUE(store);
}

TEST_F(HistoryLinks, AHistoryThatIsALinkIsRefused) {
  StorePtr other = open_store(dir_.path("elsewhere/other.sqlite3"));
  save_run(other.get(), RunScript{});
  other.reset();
  const std::string other_bytes = read_file(dir_.path("elsewhere/other.sqlite3"));
  const std::string link = dir_.path("data/runs-6-6-0.sqlite3");
  if (!links_.make(dir_.path("elsewhere/other.sqlite3"), link))
    GTEST_SKIP() << "symbolic links cannot be made here";
  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(&store, link.c_str()), StatusLinkRefused);
  EXPECT_EQ(read_file(dir_.path("elsewhere/other.sqlite3")), other_bytes);
  EXPECT_EQ(folder_entries(elsewhere()).size(), 2u);  // no journal made beside it
  EXPECT_EQ(file_kind(link.c_str()), FileKindLink);
}

// A link planted while the program runs: the next write cannot make its
// journal there, fails, and leaves the history and the file linked to as
// they were; once the link is gone the write goes through.
TEST_F(HistoryLinks, AJournalLinkPlantedWhileOpenMakesTheWriteFailAndTouchesNothing) {
  StorePtr store = open_store(history());
  const std::string journal = history() + "-journal";
  if (!links_.make(notes(), journal)) GTEST_SKIP() << "symbolic links cannot be made here";
  PracticeSessionPtr session = run_session(RunScript{});
  const SessionRecordInfo info = record_info();
  EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusDatabaseError);
  expect_untouched();
  ASSERT_TRUE(test_remove_link(journal));
  EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusOk);
  std::int64_t count = 0;
  ASSERT_EQ(history_count_sessions(store.get(), &count), StatusOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read_file(notes()), kNotes);
}

// A link to a file that does not exist: natively it is seen and refused at
// the open; Wine hides such a name, so the open goes on, and the journal,
// created only where no file stands, is not made at the far end either.
TEST_F(HistoryLinks, ALinkToNothingIsNeverCreatedThrough) {
  const std::string journal = history() + "-journal";
  const std::string far_end = dir_.path("elsewhere/made-through-a-link");
  if (!links_.make(far_end, journal)) GTEST_SKIP() << "symbolic links cannot be made here";
  HistoryStore* opened = nullptr;
  const Status status = history_open(&opened, history().c_str());
  StorePtr store(opened);
  if (test_under_wine()) {
    ASSERT_EQ(status, StatusOk);
    PracticeSessionPtr session = run_session(RunScript{});
    const SessionRecordInfo info = record_info();
    EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr),
              StatusDatabaseError);
  } else {
    EXPECT_EQ(status, StatusLinkRefused);
  }
  EXPECT_FALSE(std::filesystem::exists(utf8_path(far_end)));
  expect_untouched();
}

// The layer itself, as SQLite calls it: a link is neither deleted (under
// Wine, DeleteFileW would delete what it leads to) nor opened, and a new
// file is made only where nothing stands.
TEST_F(HistoryLinks, TheFileLayerNeitherDeletesNorOpensThroughALink) {
  const std::string journal = history() + "-journal";
  if (!links_.make(notes(), journal)) GTEST_SKIP() << "symbolic links cannot be made here";
  sqlite3_vfs* vfs = sqlite3_vfs_find(history_vfs_name());
  ASSERT_NE(vfs, nullptr);
  EXPECT_NE(vfs->xDelete(vfs, journal.c_str(), 0), SQLITE_OK);
  std::string room(static_cast<std::size_t>(vfs->szOsFile), '\0');
  auto* file = reinterpret_cast<sqlite3_file*>(room.data());
  int flags = 0;
  EXPECT_EQ(
      vfs->xOpen(vfs, journal.c_str(), file,
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_JOURNAL, &flags),
      SQLITE_CANTOPEN);
  expect_untouched();
  EXPECT_EQ(file_kind(journal.c_str()), FileKindLink);
  // A plain file is deleted as usual.
  const std::string plain = history() + "-wal";
  write_file(plain, "x");
  EXPECT_EQ(vfs->xDelete(vfs, plain.c_str(), 0), SQLITE_OK);
  EXPECT_EQ(file_kind(plain.c_str()), FileKindMissing);
}
