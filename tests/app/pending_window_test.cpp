// The real main window under Wine keeps every finished run: a save that meets
// a lock held past the busy timeout (for a minute of the test clock) or a
// full disk waits, is shown on the status line and is saved whole by TimerPending
// once the file is free; closing with runs waiting asks whether to wait or to
// put them in a pending file, which the next start imports; the end of the
// Windows session records a run in progress without asking; a history busy at
// start-up is opened once free.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/pending_view.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/history/history_test_util.h"
#include "tests/support/host_link.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// What the question at close was answered with, and how often it was asked.
int g_answer = IDNO;
int g_asked = 0;
std::wstring g_last_text;

int answer_box(HWND, const wchar_t* text, const wchar_t*, UINT) {
  ++g_asked;
  g_last_text = text ? text : L"";
  return g_answer;
}

// A connection of the test's own that holds the history's write lock, as
// another instance in the middle of a long write does.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void release() {
    if (db_) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

// The sessions of a history file and their keystrokes, read on a connection
// of the test's own; -1 when the file cannot be read.
struct Recorded {
  std::int64_t sessions = -1;
  std::int64_t events = -1;
  std::int64_t misses = -1;
};

Recorded recorded(const std::string& path) {
  Recorded r;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT COUNT(*) FROM sessions), (SELECT COUNT(*) FROM events),"
                           " (SELECT TOTAL(misses) FROM sessions);",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      r.sessions = sqlite3_column_int64(st, 0);
      r.events = sqlite3_column_int64(st, 1);
      r.misses = sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return r;
}

class PendingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    write_file(exe_.path("problems\\en\\01_Letters_en.txt"),
               std::string(kBom) + "abcdef\nghijkl\n");
    use_data_root(data_.path());
    harness_.options.message_box = answer_box;
    exe_folder_ = exe_.path();
    harness_.options.exe_folder = exe_folder_.c_str();
    app_harness_set_now(1000);
    g_answer = IDNO;
    g_asked = 0;
  }

  void TearDown() override { close_window(); }

  void use_data_root(const std::string& root) {
    data_root_ = wide(root);
    harness_.options.data_root = data_root_.c_str();
    mirelane_ = root + "\\Mirelane";
  }

  void open() {
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=en"));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }
  void close_window() {
    harness_.close();
    w_ = nullptr;
  }
  // Makes the history file (and the data folder) as a first start would.
  void make_history() {
    open();
    close_window();
  }

  AppContext& app() { return harness_.app(); }
  std::string history_path() const { return mirelane_ + "\\history.sqlite3"; }
  std::string pending_folder() const { return mirelane_ + "\\pending"; }
  std::string status_text_now() const { return text_of(w_->status_line); }
  std::string result_text() const { return utf8(panel_content(w_->result_area).text.c_str()); }

  void command(int id) { SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void retry_tick() { SendMessageW(w_->hwnd, WM_TIMER, TimerPending, 0); }
  // The steps of the timer that import the pending files, which begin only
  // once the window is up.
  void import_ticks() {
    for (int i = 0; i < 100 && app().pending.files_waiting; ++i) retry_tick();
    EXPECT_EQ(app().pending.files_waiting, 0);
  }

  // Starts a run and types `keys` characters, every other one wrong, a
  // second apart: 2 * keys keystrokes reach the log in strict judging.
  void practise(int keys) {
    command(IdStart);
    ASSERT_TRUE(practice_in_progress(w_->flow));
    for (int i = 0; i < keys; ++i) {
      app_harness_advance(1000);
      const std::wstring exercise = panel_content(w_->exercise_panel).text;
      const std::size_t at = panel_content(w_->input_box).text.size();
      SendMessageW(w_->input_box, WM_CHAR, L'#', 1);
      SendMessageW(w_->input_box, WM_CHAR, exercise[at < exercise.size() ? at : 0], 1);
    }
  }

  std::string waiting_line(unsigned count, Status why) const {
    return message_format(MsgPendingWaiting, count, status_text(why));
  }

  TempDir data_;
  TempDir exe_;
  std::wstring data_root_;
  std::string exe_folder_;
  std::string mirelane_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

}  // namespace

// Stop meets a lock held longer than the busy timeout: the run waits and says
// so for a whole minute of retries, then the first retry after the lock is
// gone saves it, every keystroke of it.
TEST_F(PendingWindowTest, RunStoppedUnderAHeldLockIsSavedWholeOnceItIsReleased) {
  open();
  LockHolder lock(history_path());
  practise(5);
  command(IdStop);
  EXPECT_FALSE(practice_in_progress(w_->flow));
  EXPECT_NE(result_text().find(message_format(MsgRecordKept, status_text(StatusBusy))),
            std::string::npos);
  EXPECT_EQ(status_text_now(), waiting_line(1, StatusBusy));
  for (int second = 0; second < 60; second += 5) {
    app_harness_advance(5000);
    retry_tick();
    EXPECT_EQ(status_text_now(), waiting_line(1, StatusBusy));
  }
  EXPECT_EQ(app().pending.runs.size(), 1u);
  lock.release();
  EXPECT_EQ(recorded(history_path()).sessions, 0);

  retry_tick();
  EXPECT_TRUE(app().pending.runs.empty());
  EXPECT_EQ(status_text_now(), message_text(MsgPendingSaved));
  const Recorded r = recorded(history_path());
  EXPECT_EQ(r.sessions, 1);
  EXPECT_EQ(r.events, 10);
  EXPECT_EQ(r.misses, 5);
  close_window();
  EXPECT_EQ(g_asked, 0);
  EXPECT_TRUE(folder_entries(pending_folder()).empty());
}

// Closing during a run while the lock is held: the learner chooses the file,
// the window closes, and the next start puts the run into the history.
TEST_F(PendingWindowTest, ClosingWhileTheLockIsHeldFilesTheRunForTheNextStart) {
  make_history();
  {
    LockHolder lock(history_path());
    open();
    practise(3);
    g_answer = IDNO;
    close_window();
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(utf8(g_last_text.c_str()),
              message_format(MsgCloseWithPending, 1u, status_text(StatusBusy)));
  }
  EXPECT_EQ(recorded(history_path()).sessions, 0);
  ASSERT_EQ(folder_entries(pending_folder()).size(), 1u);
  EXPECT_EQ(recorded(pending_folder() + "\\" + folder_entries(pending_folder())[0]).events, 6);

  open();
  // The window comes up first; the file joins the history at the timer's steps.
  EXPECT_EQ(folder_entries(pending_folder()).size(), 1u);
  import_ticks();
  EXPECT_TRUE(folder_entries(pending_folder()).empty());
  EXPECT_EQ(status_text_now(), message_format(MsgPendingImported, 1u));
  const Recorded r = recorded(history_path());
  EXPECT_EQ(r.sessions, 1);
  EXPECT_EQ(r.events, 6);
  close_window();
  EXPECT_EQ(g_asked, 1);
}

// Choosing to wait keeps the window; it closes by itself once the run is
// saved.
TEST_F(PendingWindowTest, ChoosingToWaitClosesOnceTheRunIsSaved) {
  make_history();
  LockHolder lock(history_path());
  open();
  practise(2);
  g_answer = IDYES;
  SendMessageW(w_->hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_asked, 1);
  ASSERT_TRUE(IsWindow(w_->hwnd));
  const HWND hwnd = w_->hwnd;
  EXPECT_EQ(status_text_now(),
            message_format(MsgPendingWaitingToClose, 1u, status_text(StatusBusy)));
  retry_tick();
  EXPECT_TRUE(IsWindow(hwnd));
  lock.release();
  retry_tick();  // saves, then asks the window to close
  MSG msg;
  while (IsWindow(hwnd) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(IsWindow(hwnd));
  w_ = nullptr;
  EXPECT_EQ(recorded(history_path()).sessions, 1);
  EXPECT_EQ(g_asked, 1);
}

// The end of the Windows session during a run records it without a question;
// with the lock held the run goes into a pending file instead.
TEST_F(PendingWindowTest, EndOfTheWindowsSessionRecordsTheRunInProgress) {
  make_history();
  open();
  practise(4);
  EXPECT_EQ(SendMessageW(w_->hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(practice_in_progress(w_->flow));  // nothing ends before the session does
  SendMessageW(w_->hwnd, WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(practice_in_progress(w_->flow));
  Recorded r = recorded(history_path());
  EXPECT_EQ(r.sessions, 1);
  EXPECT_EQ(r.events, 8);

  practise(2);
  {
    LockHolder lock(history_path());
    EXPECT_EQ(SendMessageW(w_->hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(w_->hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(app().pending.runs.empty());
    EXPECT_EQ(folder_entries(pending_folder()).size(), 1u);
  }
  EXPECT_EQ(g_asked, 0);
  close_window();
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(recorded(history_path()).sessions, 1);
  open();
  import_ticks();
  r = recorded(history_path());
  EXPECT_EQ(r.sessions, 2);
  EXPECT_EQ(r.events, 12);
}

// A session end that is called off (wParam FALSE) leaves the run going.
TEST_F(PendingWindowTest, CalledOffSessionEndLeavesTheRunGoing) {
  make_history();
  open();
  practise(1);
  SendMessageW(w_->hwnd, WM_QUERYENDSESSION, 0, 0);
  SendMessageW(w_->hwnd, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(practice_in_progress(w_->flow));
  EXPECT_EQ(recorded(history_path()).sessions, 0);
}

// Another instance holds the history while this one starts: it starts
// without it, says it waits, keeps the runs of the meantime and takes the
// history once it is free.
TEST_F(PendingWindowTest, HistoryBusyAtStartIsOpenedOnceFree) {
  make_history();
  LockHolder lock(history_path());
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_text(MsgHistoryWaiting));
  practise(3);
  command(IdStop);
  EXPECT_NE(result_text().find(message_format(MsgRecordKept, status_text(StatusBusy))),
            std::string::npos);
  EXPECT_EQ(status_text_now(), waiting_line(1, StatusBusy));
  app_harness_advance(60000);
  retry_tick();
  EXPECT_EQ(app().history, nullptr);
  lock.release();
  retry_tick();
  EXPECT_NE(app().history, nullptr);
  EXPECT_TRUE(app().pending.runs.empty());
  EXPECT_EQ(app().has_history_notice, 0);
  EXPECT_EQ(recorded(history_path()).sessions, 1);
  close_window();
  EXPECT_EQ(g_asked, 0);
}

// A history that opens late brings the learner's preferences as start-up
// would have read them: the layout, the keyboard's visibility, the error
// sound and the input method.
TEST_F(PendingWindowTest, AHistoryOpenedLateAppliesItsPreferences) {
  make_history();
  {
    HistoryStore* store = nullptr;
    ASSERT_EQ(history_open(&store, history_path().c_str()), StatusOk);
    EXPECT_EQ(history_set_setting(store, "keyboard", "jis"), StatusOk);
    EXPECT_EQ(history_set_setting(store, "show_keyboard", "0"), StatusOk);
    EXPECT_EQ(history_set_setting(store, "error_sound", "1"), StatusOk);
    EXPECT_EQ(history_set_setting(store, "input_method", "kana"), StatusOk);
    history_close(store);
  }
  LockHolder lock(history_path());
  open();
  ASSERT_EQ(app().history, nullptr);
  EXPECT_EQ(app().layout, keyboard_layout_get(LayoutUs));
  EXPECT_EQ(app().input_method, InputMethodText);
  lock.release();
  retry_tick();
  ASSERT_NE(app().history, nullptr);
  EXPECT_EQ(app().layout, keyboard_layout_get(LayoutJis));
  EXPECT_EQ(app().keyboard_shown, 0);
  EXPECT_EQ(app().error_sound, 1);
  EXPECT_EQ(app().input_method, InputMethodKana);
  EXPECT_EQ(combo_items(w_->input_list).size(), 3u);  // kana is offered with the JIS layout
  EXPECT_EQ(selection(w_->input_list), 2);
}

// The data folder on a real full disk: the run waits with the disk named as
// the cause, and is saved once room is made.
TEST_F(PendingWindowTest, RunMeetingAFullDiskIsSavedOnceThereIsRoom) {
  SmallDisk disk(512);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  use_data_root(disk.path("data"));
  std::filesystem::create_directories(utf8_path(disk.path("data")));
  make_history();
  disk.fill_leaving(0);
  const std::string before = read_file(history_path());
  open();
  practise(40);
  command(IdStop);
  EXPECT_EQ(status_text_now(), waiting_line(1, StatusDiskFull));
  retry_tick();
  EXPECT_EQ(app().pending.runs.size(), 1u);
  EXPECT_EQ(recorded(history_path()).sessions, 0);
  EXPECT_TRUE(read_file(history_path()) == before);

  // Closing asks; the file cannot be written on the full disk either, so the
  // window says so and stays, with the run.
  g_answer = IDNO;
  SendMessageW(w_->hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(utf8(g_last_text.c_str()),
            message_format(MsgPendingFileFailed, status_text(StatusDiskFull)));
  ASSERT_TRUE(IsWindow(w_->hwnd));
  EXPECT_EQ(app().pending.runs.size(), 1u);
  for (const std::string& name : folder_entries(pending_folder()))
    EXPECT_EQ(name.find(".sqlite3"), std::string::npos) << name;

  std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  retry_tick();
  EXPECT_TRUE(app().pending.runs.empty());
  const Recorded r = recorded(history_path());
  EXPECT_EQ(r.sessions, 1);
  EXPECT_EQ(r.events, 80);
  close_window();
  EXPECT_EQ(g_asked, 2);
}

// A version-2 history on a disk too full to bring it up to date: start-up
// says so and waits; the run practised meanwhile is kept as every other run
// that cannot be saved, and goes into the history once there is room.
TEST_F(PendingWindowTest, AHistoryThatCannotBeMigratedForLackOfRoomKeepsTheRuns) {
  SmallDisk disk(512);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  use_data_root(disk.path("data"));
  std::filesystem::create_directories(utf8_path(mirelane_));
  write_schema_file(history_path(), 2);
  disk.fill_leaving(0);
  const std::string before = read_file(history_path());
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_format(MsgHistoryWaitingFor, status_text(StatusDiskFull)));
  EXPECT_EQ(status_text_now(), message_text(MsgHistoryWaitingForStatus));
  practise(3);
  command(IdStop);
  EXPECT_NE(result_text().find(message_format(MsgRecordKept, status_text(StatusDiskFull))),
            std::string::npos);
  EXPECT_EQ(status_text_now(), waiting_line(1, StatusDiskFull));
  retry_tick();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(read_file(history_path()), before);

  std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  retry_tick();
  ASSERT_NE(app().history, nullptr);
  EXPECT_TRUE(app().pending.runs.empty());
  close_window();
  EXPECT_EQ(recorded(history_path()).sessions, 1);
  EXPECT_EQ(recorded(history_path()).events, 6);
}

// A link planted as the history's journal: start-up refuses the history
// with the link named as the cause and touches nothing it leads to; the run
// of the meantime waits, and is saved once the link is gone.
TEST_F(PendingWindowTest, ALinkBesideTheHistoryIsRefusedAtStartUp) {
  make_history();
  write_file(data_.path("notes.txt"), "the learner's notes");
  TestLinks links;
  if (!links.make(data_.path("notes.txt"), history_path() + "-journal"))
    GTEST_SKIP() << "symbolic links cannot be made here";
  const std::string before = read_file(history_path());
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_format(MsgHistoryWaitingFor, status_text(StatusLinkRefused)));
  practise(2);
  command(IdStop);
  EXPECT_EQ(status_text_now(), waiting_line(1, StatusLinkRefused));
  retry_tick();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(read_file(data_.path("notes.txt")), "the learner's notes");
  EXPECT_EQ(read_file(history_path()), before);
  ASSERT_TRUE(test_remove_link(history_path() + "-journal"));
  retry_tick();
  ASSERT_NE(app().history, nullptr);
  EXPECT_TRUE(app().pending.runs.empty());
  close_window();
  EXPECT_EQ(recorded(history_path()).sessions, 1);
  EXPECT_EQ(read_file(data_.path("notes.txt")), "the learner's notes");
}
