// The real main window under Wine: practice runs driven by WM_COMMAND and
// WM_CHAR, the colouring handed to the panels, the status line, the timers
// through a test clock, and what reaches the history file.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <new>
#include <set>
#include <string>

#include "app/app_context.h"
#include "app/main_layout.h"
#include "app/main_window.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/fail_alloc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "widgets/ui.h"

namespace {

// The tests write small exercise files into temporary folders, start the application through
// AppHarness and drive its main window with sent messages. They then check panel contents, control
// states and the last row of the history database. Time is app_harness_now, which the tests
// advance themselves, and they deliver the timer ticks by hand as WM_TIMER, so a step forward in
// time shows only after a key or a tick. Files and settings that must be there at start-up are
// written before open(), and w_ is usable only between open() and close_window().
const char kBom[] = "\xEF\xBB\xBF";

std::string window_text(HWND w) {
  return text_of(w);
}

struct SessionRow {
  int count = 0;
  std::string set_id, genre, practice, judge;
  std::int64_t time_limit_ms = -1, completed = -1, misses = -1, elapsed_ms = -1;
};

SessionRow read_sessions(const std::string& db_path) {
  SessionRow row;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return row;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT (SELECT COUNT(*) FROM sessions), set_id, genre, practice, judge, "
                         "time_limit_ms, completed, misses, elapsed_ms FROM sessions ORDER BY id "
                         "DESC LIMIT 1",
                         -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    auto text = [st](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    row.count = sqlite3_column_int(st, 0);
    row.set_id = text(1);
    row.genre = text(2);
    row.practice = text(3);
    row.judge = text(4);
    row.time_limit_ms = sqlite3_column_int64(st, 5);
    row.completed = sqlite3_column_int64(st, 6);
    row.misses = sqlite3_column_int64(st, 7);
    row.elapsed_ms = sqlite3_column_int64(st, 8);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return row;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    // Three ASCII exercises without notes, two Japanese ones with notes.
    write_file(exe_.path("problems\\01_Letters_ja.txt"), std::string(kBom) + "abc\nde f\nxyz\n");
    write_file(exe_.path("problems\\02_ことば_ja.txt"),
               std::string(kBom) + "ねこ\tcat\nいぬ\tdog\n");
    write_file(exe_.path("problems\\03_Empty_ja.txt"), kBom);
    write_file(exe_.path("problems\\en\\01_Home row_en.txt"), std::string(kBom) + "asdf\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
  }

  void TearDown() override { close_window(); }

  void open(const wchar_t* command_line = L"Tapwise.exe --lang=ja") {
    ASSERT_TRUE(harness_.start(command_line));
    hwnd_ = harness_.hwnd();
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }

  // Closes the window as the close box does, drains the quit message and
  // closes the history.
  void close_window() {
    // A test may call this itself to look at what closing has stored; TearDown then calls it a
    // second time.
    harness_.close();
    hwnd_ = nullptr;
    w_ = nullptr;
  }

  AppContext& app() { return harness_.app(); }
  std::string result_text() { return utf8(panel_content(w_->result_area).text.c_str()); }
  bool running() { return practice_in_progress(w_->flow); }

  std::string history_path() const { return data_.path("Mirelane\\history.sqlite3"); }

  // Setting the selection this way sends no CBN_SELCHANGE. Tests that need the window to react at
  // once send it themselves; the others rely on Start reading the choosers.
  void select(HWND combo, int index) { SendMessageW(combo, CB_SETCURSEL, index, 0); }
  void command(int id) { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void type(wchar_t c) { SendMessageW(w_->input_box, WM_CHAR, c, 1); }
  void type(const std::wstring& s) {
    for (wchar_t c : s) type(c);
  }

  // Types the character the exercise expects next.
  void type_next() {
    const std::wstring text = current_exercise();
    const std::size_t at = panel_content(w_->input_box).text.size();
    type(text[at < text.size() ? at : 0]);
  }
  // Types the expected characters, one every two seconds, for `ms`.
  void type_for(std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 2000) {
      app_harness_advance(2000);
      type_next();
    }
  }

  // The exercise being typed: the panel text before its note.
  std::wstring current_exercise() const {
    const PanelContent c = panel_content(w_->exercise_panel);
    // Without a note there is no line break; find then returns npos and substr keeps the whole
    // text.
    return c.text.substr(0, c.text.find(L'\n'));
  }

  // Members are destroyed in reverse order, so the harness goes before the folders that its
  // application uses.
  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  HWND hwnd_ = nullptr;
  MainWindow* w_ = nullptr;
};

TEST_F(MainWindowTest, StartsIdleWithTheCatalogueAndTheLayout) {
  open();
  EXPECT_EQ(SendMessageW(w_->category_list, CB_GETCOUNT, 0, 0), 3);
  EXPECT_FALSE(IsWindowEnabled(w_->stop));
  EXPECT_TRUE(IsWindowEnabled(w_->start));
  // An empty data folder: the panel shows where to begin.
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str())
                .rfind(message_text(MsgFirstStartHeading), 0),
            0u);
  EXPECT_TRUE(std::filesystem::exists(utf8_path(history_path())));

  // A first start: the usual size, 800 wide at 96 DPI unless the texts need
  // more, with the keyboard at its usual height.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const AreaSize usual = main_layout_usual_client(*w_);
  EXPECT_EQ(client.right, usual.width);
  EXPECT_EQ(client.bottom, usual.height);
  EXPECT_GE(client.right, ui_scale(800));
  RECT keyboard{};
  GetClientRect(w_->keyboard_view, &keyboard);
  EXPECT_EQ(keyboard.bottom, ui_scale(210));
  EXPECT_FALSE(IsWindowVisible(w_->previous_panel));
  RECT panel{};
  RECT input{};
  GetWindowRect(w_->exercise_panel, &panel);
  GetWindowRect(w_->input_box, &input);

  // A category with notes adds the previous-exercise row, and a Japanese one
  // the Input chooser; the window keeps its size, the text and the input
  // box their places.
  select(w_->category_list, 1);
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(w_->category_list));
  EXPECT_EQ(w_->has_notes, 1);
  EXPECT_TRUE(GetWindowLongPtrW(w_->previous_panel, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongPtrW(w_->input_list, GWL_STYLE) & WS_VISIBLE);
  RECT after{};
  GetClientRect(hwnd_, &after);
  EXPECT_TRUE(EqualRect(&client, &after));
  RECT panel_after{};
  RECT input_after{};
  GetWindowRect(w_->exercise_panel, &panel_after);
  GetWindowRect(w_->input_box, &input_after);
  EXPECT_TRUE(EqualRect(&panel, &panel_after));
  EXPECT_TRUE(EqualRect(&input, &input_after));
}

TEST_F(MainWindowTest, StrictRunColoursTheWrongKeyAndMovesToTheNextExercise) {
  open();
  command(IdStart);
  ASSERT_TRUE(running());
  EXPECT_FALSE(IsWindowEnabled(w_->start));
  EXPECT_FALSE(IsWindowEnabled(w_->category_list));
  EXPECT_EQ(window_text(w_->status_line),
            message_format(MsgStatusLine, message_text(MsgTimerWaits), 0u, 0u));

  const std::wstring first = current_exercise();
  ASSERT_FALSE(first.empty());
  PanelContent panel = panel_content(w_->exercise_panel);
  ASSERT_EQ(panel.styles.size(), 5u);  // typed, current, rest, note, coming
  EXPECT_EQ(panel.style_index[0], 1);  // the current character
  EXPECT_EQ(panel.styles[1].back_color, RGB(255, 230, 102));
  EXPECT_TRUE(panel.styles[1].fill_back);

  type(L'#');  // never part of the fixture
  panel = panel_content(w_->exercise_panel);
  EXPECT_EQ(panel.styles[1].back_color, RGB(255, 153, 153));
  // The wrong key shows in the input box in the error colour, until the next key.
  PanelContent input = panel_content(w_->input_box);
  EXPECT_EQ(input.text, L"#");
  EXPECT_EQ(input.styles.at(input.style_index.at(0)).text_color, RGB(220, 0, 0));

  app_harness_set_now(1500);
  type(first[0]);
  panel = panel_content(w_->exercise_panel);
  EXPECT_EQ(panel.styles[1].back_color, RGB(255, 230, 102));
  EXPECT_EQ(panel.style_index[0], 0);
  EXPECT_EQ(panel.style_index[1], 1);
  EXPECT_EQ(panel_content(w_->input_box).text, first.substr(0, 1));

  app_harness_set_now(3000);
  type(first.substr(1));
  EXPECT_NE(current_exercise(), first);
  EXPECT_TRUE(panel_content(w_->input_box).text.empty());
  // The clock started at the wrong key (t = 1000) and ran to 3000; the tick
  // brings the status line with its live figures.
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_EQ(window_text(w_->status_line).rfind(message_format(MsgTimeElapsed, 2.0), 0), 0u);
  EXPECT_NE(window_text(w_->status_line).find(message_format(MsgStatusLine, "", 1u, 1u)),
            std::string::npos);
}

TEST_F(MainWindowTest, FreeRunKeepsWrongCharactersUntilDeleted) {
  open();
  select(w_->judge_list, 1);
  command(IdStart);
  const std::wstring first = current_exercise();
  type(L'#');
  PanelContent input = panel_content(w_->input_box);
  ASSERT_EQ(input.text, L"#");
  EXPECT_EQ(input.style_index[0], 1);
  EXPECT_EQ(input.styles[1].text_color, RGB(220, 0, 0));

  type(first);  // the wrong character keeps the exercise from completing
  EXPECT_EQ(current_exercise(), first);
  for (std::size_t i = 0; i <= first.size(); ++i) type(L'\b');
  EXPECT_TRUE(panel_content(w_->input_box).text.empty());
  type(first);
  EXPECT_NE(current_exercise(), first);

  command(IdStop);
  EXPECT_FALSE(running());
  EXPECT_EQ(window_text(w_->status_line), message_text(MsgFinished));
  const SessionRow row = read_sessions(history_path());
  EXPECT_EQ(row.count, 1);
  EXPECT_EQ(row.judge, "free");
  EXPECT_EQ(row.completed, 1);
}

TEST_F(MainWindowTest, OneMinuteTestEndsAtTheTick) {
  open();
  select(w_->mode_list, 1);
  command(IdStart);
  type_next();
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_EQ(window_text(w_->status_line),
            message_format(MsgStatusLine, message_format(MsgTimeLeft, 60.0).c_str(), 0u, 0u));
  // A key every two seconds keeps the clock from holding for idleness.
  type_for(30000);
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_EQ(window_text(w_->status_line).rfind(message_format(MsgTimeLeft, 30.0), 0), 0u);
  type_for(29000);
  app_harness_advance(1050);
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_FALSE(running());
  // The time limit ended it: Start waits a moment, so a key still being
  // typed cannot start another test.
  EXPECT_FALSE(IsWindowEnabled(w_->start));
  SendMessageW(hwnd_, WM_TIMER, TimerProtect, 0);
  EXPECT_TRUE(IsWindowEnabled(w_->start));
  EXPECT_EQ(window_text(w_->status_line), message_text(MsgFinished));

  const SessionRow row = read_sessions(history_path());
  EXPECT_EQ(row.count, 1);
  EXPECT_EQ(row.practice, "timed");
  EXPECT_EQ(row.time_limit_ms, 60000);
  EXPECT_EQ(row.set_id, "01_Letters_ja");
}

// A one-minute test whose learner stops: the status line says how to go on
// or end it, Esc would end it now, and after 30 s without a key it ends by
// itself with the time typed so far, and says why.
TEST_F(MainWindowTest, AOneMinuteTestWithoutKeysEndsAfterHalfAMinute) {
  open();
  select(w_->mode_list, 1);
  command(IdStart);
  type_next();
  app_harness_advance(2000);
  type_next();
  app_harness_advance(10000);  // ten seconds since the last key
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_TRUE(running());
  EXPECT_EQ(window_text(w_->status_line),
            message_format(MsgStatusLine, message_format(MsgTimedIdle, 5.0, 20u).c_str(), 0u, 0u));
  app_harness_advance(kTimedIdleEndMs - 10000);
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  EXPECT_FALSE(running());
  EXPECT_EQ(window_text(w_->status_line), "30 秒間入力がなかったため、測定を終了しました。");
  EXPECT_TRUE(IsWindowEnabled(w_->start));  // nothing is being typed: no protected end
  const SessionRow row = read_sessions(history_path());
  EXPECT_EQ(row.count, 1);
  EXPECT_EQ(row.practice, "timed");
  EXPECT_EQ(row.elapsed_ms, 2000 + kIdleLimitMs);  // the typing, and the idle cap's three seconds
}

TEST_F(MainWindowTest, NotedExerciseGoesToThePreviousPanelAndTheReviewList) {
  open();
  select(w_->category_list, 1);
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  command(IdStart);
  const std::wstring first = current_exercise();
  const PanelContent panel = panel_content(w_->exercise_panel);
  // The note under the exercise, then the exercises to come.
  const std::size_t note = panel.text.find(L'\n');
  ASSERT_NE(note, std::wstring::npos);
  EXPECT_EQ(panel.style_index[note + 1], 3);
  EXPECT_EQ(panel.style_index.back(), 4);

  type(first);
  const std::wstring previous = panel_content(w_->previous_panel).text;
  EXPECT_EQ(previous.rfind(wide(message_text(MsgPrevious)), 0), 0u);
  EXPECT_NE(previous.find(first + L"\u3000\u2026\u3000"), std::wstring::npos);
  EXPECT_EQ(w_->flow.review.review_count, 1u);
  EXPECT_TRUE(IsWindowEnabled(w_->review_button));

  // The clock holds after a second without typing.
  app_harness_advance(1500);
  SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0);
  const std::string paused = message_text(MsgTimerPaused);
  EXPECT_EQ(window_text(w_->status_line).rfind(paused.substr(0, paused.find("（")), 0), 0u);
}

TEST_F(MainWindowTest, ClosingDuringARunRecordsIt) {
  open();
  command(IdStart);
  app_harness_set_now(2000);
  type(current_exercise()[0]);
  app_harness_set_now(4000);
  type(L'#');
  close_window();
  const SessionRow row = read_sessions(history_path());
  EXPECT_EQ(row.count, 1);
  EXPECT_EQ(row.set_id, "01_Letters_ja");
  EXPECT_EQ(row.genre, "Letters");
  EXPECT_EQ(row.practice, "free");
  EXPECT_EQ(row.judge, "strict");
  EXPECT_EQ(row.misses, 1);
}

TEST_F(MainWindowTest, EmptyCategoryDoesNotStart) {
  open();
  select(w_->category_list, 2);
  command(IdStart);
  EXPECT_FALSE(running());
  EXPECT_EQ(result_text(), message_format(MsgLoadFailed, status_text(StatusNoData)));
  EXPECT_TRUE(IsWindowEnabled(w_->start));
}

TEST_F(MainWindowTest, EnglishUsesTheEnglishFolderAndRefreshFindsNewOwnFiles) {
  open(L"Tapwise.exe --lang=en");
  ASSERT_EQ(SendMessageW(w_->category_list, CB_GETCOUNT, 0, 0), 1);
  write_file(data_.path("Mirelane\\problems\\mine.txt"), std::string(kBom) + "qwer\n");
  app().refresh_catalogue(app(), 1);
  ASSERT_EQ(SendMessageW(w_->category_list, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(app().catalog.entries[1].set_id, "my:mine");
  EXPECT_EQ(app().catalog.entries[1].category_label, "mine (custom)");
  EXPECT_EQ(SendMessageW(w_->category_list, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(MainWindowTest, KeystrokeAfterTheMinuteEndsTheRunAtOnce) {
  open();
  select(w_->mode_list, 1);
  command(IdStart);
  type_next();
  type_for(57000);
  ASSERT_TRUE(running());
  app_harness_advance(2000);
  type_next();
  EXPECT_FALSE(running());
  EXPECT_EQ(read_sessions(history_path()).count, 1);
}

TEST_F(MainWindowTest, EveryExerciseComesOnceBeforeAnyRepeats) {
  open();
  command(IdStart);
  std::set<std::wstring> seen;
  for (int i = 0; i < 3; ++i) {
    const std::wstring text = current_exercise();
    // insert reports false in `second` for a text already in the set, so a repeat among the first
    // three exercises fails with its position.
    EXPECT_TRUE(seen.insert(text).second) << i;
    type(text);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MainWindowTest, KeyboardSlidesShutOverTwoHundredMilliseconds) {
  open();
  RECT before{};
  GetClientRect(hwnd_, &before);
  const int panel = w_->panel_height;
  ASSERT_EQ(w_->keyboard_height, kKeyboardFullHeight);
  command(IdKeyboardToggle);
  EXPECT_EQ(window_text(w_->keyboard_toggle), message_text(MsgKeyboardToggleShow));
  app_harness_advance(100);
  SendMessageW(hwnd_, WM_TIMER, TimerKeyboard, 0);
  // Ease-out cubic at t = 0.5: 87.5 % of the way.
  EXPECT_EQ(w_->keyboard_height, 210 - static_cast<int>(0.875 * 210 + 0.5));
  app_harness_advance(100);
  SendMessageW(hwnd_, WM_TIMER, TimerKeyboard, 0);
  EXPECT_EQ(w_->keyboard_height, 0);
  // The window keeps its size; the exercise panel takes the keyboard's room.
  RECT after{};
  GetClientRect(hwnd_, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(w_->panel_height, panel + ui_scale(210));
  EXPECT_FALSE(GetWindowLongPtrW(w_->keyboard_view, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(MainWindowTest, RefreshWithoutChangesKeepsTheReviewList) {
  open();
  select(w_->category_list, 1);
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  command(IdStart);
  type(current_exercise());
  command(IdStop);
  ASSERT_EQ(w_->flow.review.review_count, 1u);
  app().refresh_catalogue(app(), 1);
  EXPECT_EQ(w_->flow.review.review_count, 1u);
  EXPECT_EQ(SendMessageW(w_->category_list, CB_GETCURSEL, 0, 0), 1);
  // A new own file: the selection stays on the same set, the review list goes.
  write_file(data_.path("Mirelane\\problems\\00_first.txt"), std::string(kBom) + "qwer\n");
  app().refresh_catalogue(app(), 1);
  EXPECT_EQ(SendMessageW(w_->category_list, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(w_->category_list, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(w_->flow.review.review_count, 0u);
}

TEST_F(MainWindowTest, WeakSpotsWithoutRecordsSaysSoAndPractises) {
  open();
  select(w_->mode_list, 2);
  command(IdStart);
  ASSERT_TRUE(running());
  EXPECT_TRUE(w_->flow.run.has_run_weights);
  EXPECT_EQ(result_text(), message_format(MsgWeakNoData, 30));
  type(current_exercise());
  command(IdStop);
  EXPECT_EQ(read_sessions(history_path()).practice, "weak");
}

TEST_F(MainWindowTest, HistoryFromANewerVersionLeavesPracticeUsable) {
  std::filesystem::create_directories(utf8_path(data_.path("Mirelane")));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_path().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
               "INSERT INTO meta VALUES('schema_version', '9');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  open(L"Tapwise.exe --lang=en");
  EXPECT_EQ(app().history, nullptr);
  const std::string notice =
      message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                        message_text_in(LanguageEnglish, MsgStatusDatabaseTooNew));
  EXPECT_EQ(result_text(), notice);
  command(IdStart);
  type(current_exercise());
  command(IdStop);
  EXPECT_NE(result_text().find(notice), std::string::npos);
}

TEST_F(MainWindowTest, StoredKeyboardPreferencesApplyAtStart) {
  std::filesystem::create_directories(utf8_path(data_.path("Mirelane")));
  HistoryStore* store = nullptr;
  ASSERT_EQ(history_open(&store, history_path().c_str()), StatusOk);
  ASSERT_EQ(history_set_setting(store, "keyboard", "us"), StatusOk);
  ASSERT_EQ(history_set_setting(store, "show_keyboard", "0"), StatusOk);
  history_close(store);
  open();
  EXPECT_EQ(app().layout, keyboard_layout_get(LayoutUs));
  EXPECT_EQ(w_->keyboard_height, 0);
  EXPECT_EQ(window_text(w_->keyboard_toggle), message_text(MsgKeyboardToggleShow));
  EXPECT_FALSE(GetWindowLongPtrW(w_->keyboard_view, GWL_STYLE) & WS_VISIBLE);

  command(IdKeyboardToggle);  // stored at once, not at exit
  char value[16] = {};
  ASSERT_EQ(history_get_setting(app().history, "show_keyboard", "", value, sizeof value), StatusOk);
  EXPECT_STREQ(value, "1");
}

// The resources the test program shares with Tapwise.exe: the manifest that
// brings in common controls 6 and the icon with its large image.
// With the n-th allocation of a main window's creation failing, for every n
// it reaches: the window is refused and nothing of it stays, or it is made
// whole, lists included. Start-up gives up the same way when the lists fail.
TEST_F(MainWindowTest, CreationIsRefusedOrWholeWhenMemoryRunsOut) {
  open();
  AppContext& a = app();
  const HWND original = a.main_window;
  const HMENU menu = a.menu;
  a.menu = nullptr;  // a menu belongs to one window: the test's own
  HWND made = nullptr;
  int refused = 0;
  // The first function is run with one allocation after another made to fail, and the second
  // checks each outcome; `fired` tells whether the failure was really reached.
  const long points = fail_alloc_each(
      [&] {
        made = main_window_create(a);
        MainWindow* w = main_window_state(made);
        // The choosers can fail in two ways, by returning false or by throwing. Both end with the
        // window destroyed and `made` null, so the check below needs to tell only two outcomes
        // apart.
        try {
          if (w && !main_window_create_choosers(*w)) {
            DestroyWindow(made);
            made = nullptr;
          }
        } catch (const std::bad_alloc&) {
          DestroyWindow(made);
          made = nullptr;
        }
      },
      [&](bool fired) {
        if (made == nullptr) {
          ++refused;
        } else {
          const MainWindow* w = main_window_state(made);
          ASSERT_NE(w, nullptr);
          for (HWND control :
               {w->category_label, w->category_list, w->mode_label,      w->mode_list,
                w->judge_label,    w->judge_list,    w->input_label,     w->input_list,
                w->start,          w->stop,          w->exercise_panel,  w->input_box,
                w->previous_panel, w->status_line,   w->keyboard_toggle, w->keyboard_view,
                w->result_area,    w->review_button, w->discard_button,  w->history_button,
                w->weak_button}) {
            EXPECT_NE(control, nullptr);
          }
          // All three categories must be listed: a window whose list was only partly filled does
          // not count as whole.
          EXPECT_EQ(combo_items(w->category_list).size(), 3u);
          DestroyWindow(made);
        }
        // A refusal is accepted only if an allocation did fail; without a failure the window has
        // to exist.
        EXPECT_TRUE(fired || made != nullptr);
        // Destroying a main window ends the message loop and lets go of the
        // context's window: the test's own window stays.
        MSG quit;
        // A WM_QUIT left in the queue would end the next message loop of this thread at once.
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        a.main_window = original;
        EXPECT_EQ(thread_windows_of_class(kMainWindowClass), 1);
      });
  a.menu = menu;
  // At least one refusal and more than ten failure points show that the loop really reached the
  // creation code.
  EXPECT_GE(refused, 1);
  EXPECT_GT(points, 10);
  // The test's window still works.
  select(w_->category_list, 0);
  command(IdStart);
  EXPECT_TRUE(running());
}

TEST(AppResources, ManifestAndIcon) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  // Calling into the common controls makes sure that comctl32.dll is loaded when its module handle
  // is asked for.
  InitCommonControlsEx(&icc);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
  std::wstring lower(path);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
  // Version 6 is loaded from the WinSxS folder, the older one from the system folder, so the path
  // shows whether the manifest took effect. It is lower-cased first because the spelling of the
  // path may vary.
  EXPECT_NE(lower.find(L"winsxs"), std::wstring::npos);
  for (int size : {16, 32, 256}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    // The icon was loaded without LR_SHARED, so it belongs to the test.
    if (icon) DestroyIcon(icon);
  }
}

}  // namespace
