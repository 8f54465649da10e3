// The File menu's history commands in the real main window under Wine, with
// the file dialog and the message boxes answered by the test: backing up to a
// chosen file, restoring from a backup (the question's counts, the history
// kept aside, No changing nothing), importing another history, refusals that
// change nothing (a backup onto the history itself among them), the backup of
// the day copied on the timer when a run ends and held while a run lasts, the
// commands greyed during a run, and the portable mode's data folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/main_window_state.h"
#include "history/history_backup.h"
#include "messages/message_count.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"
#include "widgets/ui.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// What the dialogs were asked and what they answer.
struct Dialogs {
  std::wstring chosen;                // the file the dialog gives; "" cancels
  std::vector<bool> saves;            // one per dialog: a Save As?
  std::vector<std::wstring> folders;  // where each started
  std::vector<std::string> boxes;     // every message box's text
  std::vector<UINT> types;            // and its type
  int answer = IDYES;                 // to a question
};
Dialogs g;

bool on_choose(HWND, bool save, const wchar_t* folder, const wchar_t*, std::wstring* out) {
  g.saves.push_back(save);
  g.folders.push_back(folder);
  *out = g.chosen;
  return !g.chosen.empty();
}

int on_box(HWND, const wchar_t* text, const wchar_t*, UINT type) {
  const UiUtf8String utf8 = ui_utf8_from_utf16(text, -1);
  g.boxes.push_back(utf8 ? utf8.get() : "");
  g.types.push_back(type);
  return (type & MB_YESNO) ? g.answer : IDOK;
}

std::string counted(long long count) {
  return message_count(MsgCountSession, MsgCountSessions, count);
}

std::int64_t sessions_in(const std::string& path) {
  RawDb db(path, SQLITE_OPEN_READONLY);
  return db.integer("SELECT COUNT(*) FROM sessions;");
}

class HistoryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    write_file(exe_.path("problems\\01_Letters_ja.txt"), std::string(kBom) + "abc\nde f\n");
    harness_.use_folders(data_.path(), exe_.path());
    harness_.options.message_box = on_box;
    harness_.options.choose_file = on_choose;
    g = Dialogs{};
  }
  void TearDown() override { harness_.close(); }

  void open() {
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }
  void command(int id) { SendMessageW(harness_.hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void choose(const std::string& path) { g.chosen = ui_wide(path.c_str()); }
  std::string history() const { return data_.path("Mirelane\\history.sqlite3"); }
  std::string backups() const { return data_.path("Mirelane\\backups"); }
  std::int64_t sessions() {
    std::int64_t n = -1;
    EXPECT_EQ(history_count_sessions(harness_.app().history, &n), StatusOk);
    return n;
  }
  // One recorded run: `keys` correct keys, then Stop. Runs that start in the
  // same second are told apart by their keys.
  void practise(std::uint64_t at, const wchar_t* keys = L"abc", bool finish_backup = true) {
    app_harness_set_now(at);
    command(IdStart);
    ASSERT_TRUE(practice_in_progress(w_->flow));
    for (const wchar_t c : std::wstring(keys)) {
      app_harness_advance(5000);
      SendMessageW(w_->input_box, WM_CHAR, c, 1);
    }
    app_harness_advance(5000);
    command(IdStop);
    if (finish_backup) copy_daily_backup();
  }
  // The day's backup copied to its end, a timer step at a time.
  void copy_daily_backup() {
    for (int step = 0; w_->daily_backup.copying() && step < 1000; ++step)
      SendMessageW(harness_.hwnd(), WM_TIMER, TimerBackup, 0);
    EXPECT_FALSE(w_->daily_backup.copying());
  }
  std::string status_line() const {
    wchar_t text[512] = {};
    GetWindowTextW(w_->status_line, text, 512);
    const UiUtf8String utf8 = ui_utf8_from_utf16(text, -1);
    return utf8 ? utf8.get() : "";
  }

  TempDir data_, exe_, elsewhere_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

TEST_F(HistoryCommandsTest, BackUpRestoreAndImportThroughTheFileMenu) {
  open();
  practise(1000);
  EXPECT_EQ(sessions(), 1);
  // The end of the run made the day's backup.
  EXPECT_EQ(folder_entries(backups()).size(), 1u);

  // Back Up History: a Save As in the backups folder.
  const std::string copy = elsewhere_.path("バックアップ.sqlite3");
  choose(copy);
  command(CmdBackUpHistory);
  ASSERT_EQ(g.saves, std::vector<bool>{true});
  EXPECT_EQ(g.folders[0], ui_wide(backups().c_str()));
  ASSERT_EQ(g.boxes.size(), 1u);
  EXPECT_EQ(g.boxes[0], message_format(MsgBackedUp, copy.c_str()));
  EXPECT_EQ(sessions_in(copy), 1);

  // Restore: the question names both counts; No changes nothing.
  practise(100000, L"ab");
  ASSERT_EQ(sessions(), 2);
  g.answer = IDNO;
  command(CmdRestoreHistory);
  ASSERT_EQ(g.boxes.size(), 2u);
  EXPECT_EQ(g.boxes[1], message_format(MsgRestoreQuestion, copy.c_str(), counted(1).c_str(),
                                       counted(2).c_str()));
  EXPECT_EQ(g.types[1] & MB_YESNO, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(sessions(), 2);
  EXPECT_EQ(folder_entries(backups()).size(), 1u);
  // Yes: the backup's history, and the one it replaced in the backups folder.
  g.answer = IDYES;
  command(CmdRestoreHistory);
  ASSERT_EQ(g.boxes.size(), 4u);
  EXPECT_EQ(sessions(), 1);
  std::vector<std::string> kept = folder_entries(backups());
  ASSERT_EQ(kept.size(), 2u);
  const std::string aside = backups() + "\\" + kept[1];
  EXPECT_EQ(kept[1].rfind("history-before-restore-", 0), 0u) << kept[1];
  EXPECT_EQ(sessions_in(aside), 2);
  EXPECT_EQ(g.boxes[3], message_format(MsgRestored, aside.c_str()));
  EXPECT_EQ(folder_entries(data_.path("Mirelane")),
            (std::vector<std::string>{"backups", "history.sqlite3", "problems"}));

  // Import: the replaced history brings back its second session only.
  choose(aside);
  command(CmdImportHistory);
  ASSERT_EQ(g.boxes.size(), 6u);
  EXPECT_EQ(g.boxes[4], message_format(MsgImportHistoryQuestion, aside.c_str(), counted(1).c_str(),
                                       counted(1).c_str()));
  EXPECT_EQ(g.boxes[5], message_format(MsgImportHistoryDone, counted(1).c_str()));
  EXPECT_EQ(sessions(), 2);
  command(CmdImportHistory);
  ASSERT_EQ(g.boxes.size(), 7u);
  EXPECT_EQ(g.boxes[6], message_format(MsgImportHistoryNothing, aside.c_str()));
  EXPECT_EQ(sessions(), 2);
}

// The day's backup is copied a step at a time on the idle timer, the first
// after the run's end (which copies nothing itself and leaves its result on
// the status line), the status line saying how far the copy is and then what
// it said before; a run that starts holds the copy as it is (the timer steps
// nothing while it lasts) and its end takes it up again, the backup then
// holding that run too. The day has its backup afterwards.
TEST_F(HistoryCommandsTest, TheDaysBackupIsCopiedOnTheTimerAndWaitsForPractice) {
  open();
  w_->backup_step_pages = 1;  // a small history in several steps
  practise(1000, L"abc", false);
  ASSERT_TRUE(w_->daily_backup.copying());
  EXPECT_EQ(w_->daily_backup.percent(), 0u);
  EXPECT_EQ(status_line(), message_text(MsgFinished));
  SendMessageW(harness_.hwnd(), WM_TIMER, TimerBackup, 0);
  const unsigned first = w_->daily_backup.percent();
  EXPECT_GT(first, 0u);
  EXPECT_EQ(status_line(), message_format(MsgDailyBackupProgress, first));
  command(IdStart);
  ASSERT_TRUE(practice_in_progress(w_->flow));
  SendMessageW(harness_.hwnd(), WM_TIMER, TimerBackup, 0);
  EXPECT_TRUE(w_->daily_backup.copying());
  EXPECT_EQ(w_->daily_backup.percent(), first);
  const std::vector<std::string> during = folder_entries(backups());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(during[0].ends_with(".sqlite3.part")) << during[0];
  SendMessageW(w_->input_box, WM_CHAR, L'a', 1);
  app_harness_advance(30000);
  command(IdStop);
  ASSERT_TRUE(w_->daily_backup.copying());
  SendMessageW(harness_.hwnd(), WM_TIMER, TimerBackup, 0);
  EXPECT_EQ(status_line(), message_format(MsgDailyBackupProgress, w_->daily_backup.percent()));
  copy_daily_backup();
  EXPECT_EQ(status_line(), message_text(MsgFinished));
  const std::vector<std::string> made = folder_entries(backups());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(sessions_in(backups() + "\\" + made[0]), 2);
  // The day has its backup: the next run begins none.
  practise(100000, L"ab", false);
  EXPECT_FALSE(w_->daily_backup.copying());

  // A command that replaces the history abandons a copy under way, even
  // when it is then answered No: nothing of the copy stays.
  const std::string copy = elsewhere_.path("copy.sqlite3");
  std::filesystem::rename(utf8_path(backups() + "\\" + made[0]), utf8_path(copy));
  practise(200000, L"a", false);
  ASSERT_TRUE(w_->daily_backup.copying());
  choose(copy);
  g.answer = IDNO;
  command(CmdRestoreHistory);
  EXPECT_FALSE(w_->daily_backup.copying());
  EXPECT_TRUE(folder_entries(backups()).empty());
  EXPECT_EQ(status_line(), message_text(MsgFinished));
}

TEST_F(HistoryCommandsTest, RefusedFilesAndCancelsChangeNothing) {
  open();
  practise(1000);
  const std::string before = read_file(history());
  const std::string text = elsewhere_.path("notes.txt");
  write_file(text, "not a history");
  choose(text);
  command(CmdRestoreHistory);
  command(CmdImportHistory);
  const std::string why = message_text(MsgNotAHistoryFile);
  ASSERT_EQ(g.boxes.size(), 2u);
  EXPECT_EQ(g.boxes[0], message_format(MsgRestoreFailed, why.c_str()));
  EXPECT_EQ(g.boxes[1], message_format(MsgImportHistoryFailed, why.c_str()));
  EXPECT_EQ(read_file(text), "not a history");
  EXPECT_EQ(read_file(history()), before);
  EXPECT_EQ(folder_entries(data_.path("Mirelane")),
            (std::vector<std::string>{"backups", "history.sqlite3", "problems"}));
  // A backup onto the history itself, or onto its journal, is refused.
  for (const std::string& target :
       {history(), data_.path("Mirelane\\HISTORY.sqlite3"), history() + "-journal"}) {
    choose(target);
    command(CmdBackUpHistory);
    EXPECT_EQ(g.boxes.back(), message_text(MsgBackupIsTheHistory)) << target;
  }
  ASSERT_EQ(g.boxes.size(), 5u);
  EXPECT_TRUE(read_file(history()) == before);
  EXPECT_EQ(folder_entries(data_.path("Mirelane")),
            (std::vector<std::string>{"backups", "history.sqlite3", "problems"}));
  practise(50000);
  EXPECT_EQ(sessions_in(history()), 2);
  // A cancelled dialog: nothing at all.
  const std::string now = read_file(history());
  g.chosen.clear();
  for (const int id : {CmdBackUpHistory, CmdRestoreHistory, CmdImportHistory}) command(id);
  EXPECT_EQ(g.boxes.size(), 5u);
  EXPECT_TRUE(read_file(history()) == now);
}

TEST_F(HistoryCommandsTest, TheCommandsThatChangeTheHistoryWaitForTheRun) {
  open();
  app_harness_set_now(1000);
  command(IdStart);
  ASSERT_TRUE(practice_in_progress(w_->flow));
  for (const int id : {CmdRestoreHistory, CmdImportHistory}) {
    EXPECT_TRUE(GetMenuState(harness_.app().menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED);
    choose(elsewhere_.path("x.sqlite3"));
    command(id);  // an accelerator past the greyed item is refused too
  }
  EXPECT_TRUE(g.saves.empty());
  // A backup only reads the history: it may be made during the run.
  const std::string copy = elsewhere_.path("during.sqlite3");
  choose(copy);
  command(CmdBackUpHistory);
  EXPECT_EQ(g.saves, std::vector<bool>{true});
  EXPECT_TRUE(practice_in_progress(w_->flow));
  EXPECT_EQ(sessions_in(copy), 0);
  app_harness_set_now(30000);
  command(IdStop);
  EXPECT_FALSE(GetMenuState(harness_.app().menu, CmdRestoreHistory, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(HistoryCommandsTest, PortableModeKeepsTheDataBesideTheProgram) {
  write_file(exe_.path("portable.txt"), "");
  open();
  practise(1000);
  EXPECT_EQ(sessions_in(exe_.path("data\\history.sqlite3")), 1);
  EXPECT_EQ(folder_entries(exe_.path("data\\backups")).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(utf8_path(data_.path("Mirelane"))));
  EXPECT_EQ(ui_utf8_from_utf16(app_portable_data_folder(harness_.app()).c_str(), -1).get(),
            exe_.path("data"));
  const std::string about = about_box_content(exe_.path("data"));
  EXPECT_NE(about.find(message_format(MsgAboutPortable, exe_.path("data").c_str())),
            std::string::npos);
}

}  // namespace
