// The real main window under Wine: result summaries and the per-key result at
// the end of runs driven by a test clock, the accelerators through the real
// message loop while other windows have the focus, the menu commands with
// their check marks and settings, the session review window and the About box.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/app_context.h"
#include "app/getting_started_window.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "app/review_window.h"
#include "app/startup.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "messages/display_language.h"
#include "messages/messages.h"
#include "tapwise_version.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/history_window.h"
#include "tools/weak_window.h"
#include "widgets/hands_picture.h"
#include "widgets/keyboard_view.h"

namespace {

// The tests run the real main window on a clock they set themselves, and put recording functions
// in the place of the tool windows and the message box. SetUp installs these in the harness
// options, and open() starts the application and hooks the window procedure so that commands
// arriving at the main window are noted as well. What was noted gathers in g_calls, which SetUp
// clears and some tests clear again between steps. Accelerators are posted as key messages and go
// through the application's own loop, while the modal About box is handled by a timer that fills
// g_about.
const char kBom[] = "\xEF\xBB\xBF";

// What the tool-window hooks and the message box were asked to do.
struct Calls {
  int history = 0;
  std::vector<std::string> weak;  // set ids, "(all)" for none
  int add = 0;
  int layouts = 0;
  // The layout most recently passed to the hook; it is compared by address with the shared
  // layouts.
  const KeyboardLayout* layout = nullptr;
  int refreshes = 0;
  std::vector<std::wstring> boxes;
  std::vector<int> commands;  // WM_COMMAND ids that reached the main window
};
// Global because the hooks and the window procedure are plain functions. Assigning Calls{} starts
// a new count in the middle of a test.
Calls g_calls;

void on_history(void*) {
  ++g_calls.history;
}
// A null set id stands for all categories. It is noted as "(all)" so that it cannot be taken for a
// real id.
void on_weak(void*, const char* set_id) {
  g_calls.weak.push_back(set_id ? set_id : "(all)");
}
void on_add(void*) {
  ++g_calls.add;
}
void on_layout(void*, const KeyboardLayout* layout) {
  ++g_calls.layouts;
  g_calls.layout = layout;
}
void on_refresh(void*) {
  ++g_calls.refreshes;
}
// The callbacks ignore their void* argument and write to g_calls, so the null first member does no
// harm. The object is global because the options keep only its address.
const ToolWindowHooks kRecordingHooks = {nullptr, on_history, on_weak,
                                         on_add,  on_layout,  on_refresh};
// Stands in for the modal message box, which would stop the test until somebody pressed OK. It
// checks caption and style on the spot and keeps the text for the test.
int on_box(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
  EXPECT_STREQ(caption, L"Tapwise");
  EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  g_calls.boxes.push_back(text);
  return IDOK;
}

WNDPROC g_main_proc = nullptr;
// Notes the id from the low word of each WM_COMMAND, then passes the message on to the original
// procedure, so the window behaves as before. Commands are noted even when the window goes on to
// refuse them.
LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) g_calls.commands.push_back(LOWORD(wparam));
  return CallWindowProcW(g_main_proc, hwnd, message, wparam, lparam);
}

std::string window_text(HWND w) {
  return text_of(w);
}

// The keyboard view keeps its state behind GWLP_USERDATA, so the pointer is good only while the
// view exists.
const KeyboardViewState* keyboard_state(HWND view) {
  return reinterpret_cast<const KeyboardViewState*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

std::string hint_of(HWND view) {
  const KeyboardViewState* st = keyboard_state(view);
  return st && st->hint_text ? utf8(st->hint_text) : std::string();
}

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    write_file(exe_.path("problems\\01_Letters_ja.txt"), std::string(kBom) + "abc\nde f\nxyz\n");
    write_file(exe_.path("problems\\02_ことば_ja.txt"),
               std::string(kBom) + "ねこ\tcat\nいぬ\tdog\n");
    harness_.use_folders(data_.path(), exe_.path());
    harness_.options.tool_hooks = &kRecordingHooks;
    harness_.options.message_box = on_box;
    app_harness_set_now(1000);
    g_calls = Calls{};
  }

  void TearDown() override { close_window(); }

  // The real tool windows instead of the recording hooks.
  void use_real_tool_windows() { harness_.options.tool_hooks = nullptr; }

  void open(const wchar_t* command_line = L"Tapwise.exe --lang=ja") {
    ASSERT_TRUE(harness_.start(command_line));
    hwnd_ = harness_.hwnd();
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
    // SetWindowLongPtrW returns the procedure it replaces, which recording_proc needs for every
    // message. The window already exists at this point, so messages sent during its creation are
    // not recorded.
    g_main_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_proc)));
  }

  void close_window() {
    harness_.close();
    hwnd_ = nullptr;
    w_ = nullptr;
  }

  AppContext& app() { return harness_.app(); }
  bool running() { return practice_in_progress(w_->flow); }
  bool checked(int id) {
    return (GetMenuState(app().menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  HWND review_list() { return review_window_list(app().review_window); }

  void command(int id) { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Sends the notification along with the selection, because CB_SETCURSEL alone would not tell the
  // window.
  void select_category(int index) {
    SendMessageW(w_->category_list, CB_SETCURSEL, index, 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  }
  void type(wchar_t c) { SendMessageW(w_->input_box, WM_CHAR, c, 1); }
  std::wstring current_exercise() const {
    const PanelContent c = panel_content(w_->exercise_panel);
    return c.text.substr(0, c.text.find(L'\n'));
  }

  // A run of the ASCII category: `chars` correct characters of the exercises
  // shown, evenly spread so that the run lasts `elapsed_ms` from the first
  // key (at t = 1000 after Start) to Stop; the gaps stay within the idle
  // limit, so all of the time counts. Returns the exercises completed.
  unsigned timed_run(int chars, std::uint32_t elapsed_ms) {
    const std::uint32_t gap = elapsed_ms / static_cast<std::uint32_t>(chars);
    EXPECT_LE(gap, kIdleLimitMs);
    app_harness_set_now(1000);
    command(IdStart);
    EXPECT_TRUE(running());
    unsigned completed = 0;
    for (int i = 0; i < chars; ++i) {
      app_harness_set_now(1000 + gap * static_cast<std::uint32_t>(i));
      const std::wstring exercise = current_exercise();
      const std::size_t typed = panel_content(w_->input_box).text.size();
      type(exercise[typed]);
      if (typed + 1 == exercise.size()) ++completed;
    }
    app_harness_set_now(1000 + elapsed_ms);
    command(IdStop);
    EXPECT_FALSE(running());
    return completed;
  }

  // Presses Ctrl+`key` with the focus in `target` and lets the application's
  // own message loop handle it.
  void press_ctrl(HWND target, UINT key) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    // The high bit marks a key as held down. The accelerator lookup reads the state of this
    // thread's keyboard, so a posted Ctrl message alone would not be enough.
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    // The low word is the repeat count of 1, and the scan code goes into the bits from 16 up, as
    // in a real key message.
    const LPARAM lparam = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16);
    PostMessageW(target, WM_KEYDOWN, key, lparam);
    // The quit message is handed out only after the posted messages, so the loop first handles the
    // key and then returns instead of waiting for more input.
    PostQuitMessage(0);
    app_message_loop(app());
    // Without the release, later keys of the test would still count as pressed with Ctrl.
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  }

  std::string result_text() { return utf8(panel_content(w_->result_area).text.c_str()); }

  std::string setting(const char* key) {
    char value[16] = {};
    // "(none)" is the fallback for a setting that was never stored, so a missing value shows up as
    // such in a failed comparison.
    EXPECT_EQ(history_get_setting(app().history, key, "(none)", value, sizeof value), StatusOk);
    return value;
  }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  HWND hwnd_ = nullptr;
  MainWindow* w_ = nullptr;
};

// The result panel's text: speed (chars/min, and words per minute for these
// English runs; -1 when not measured) and accuracy, the record line, the
// counters.
std::string summary(double cpm, const std::string& accuracy, unsigned correct, unsigned completed,
                    double seconds, const std::string& record) {
  const std::string speed = cpm < 0 ? std::string(message_text(MsgMeasuring))
                                    : message_format(MsgSpeedWithWords, cpm, cpm / 5);
  return message_format(MsgResultHeadline, speed.c_str(), accuracy.c_str()) + "\n" + record + "\n" +
         message_format(MsgResultCounters, correct, completed, 0u, 0u, seconds);
}

TEST_F(MenusTest, SummariesFollowTheHistoryAndTheGoal) {
  open();
  Goal goal{};
  goal.has_target_cpm = 1;
  goal.target_cpm = 200;
  goal.has_target_accuracy = 1;
  goal.target_accuracy = 95;
  ASSERT_EQ(history_set_goal(app().history, "01_Letters_ja", &goal), StatusOk);
  const std::string hundred = "100.0 %";

  // Stop right after Start: nothing measured, nothing stored.
  command(IdStart);
  command(IdStop);
  EXPECT_EQ(result_text(),
            summary(-1, message_text(MsgMeasuring), 0, 0, 0.0, message_text(MsgNothingTyped)));
  EXPECT_EQ(window_text(w_->status_line), message_text(MsgFinished));
  EXPECT_TRUE(IsWindowEnabled(w_->start));
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str()), message_text(MsgPressStart));
  EXPECT_EQ(g_calls.refreshes, 1);

  // Six seconds: stored, not compared, no goal line although there is a goal.
  timed_run(2, 6000);
  EXPECT_EQ(result_text(),
            summary(20.0, hundred, 2, 0, 6.0, message_format(MsgRecordSavedTooShort, 10u)));

  // The first comparable run, then a faster and a slower one.
  unsigned completed = timed_run(4, 10000);
  EXPECT_EQ(result_text(),
            summary(24.0, hundred, 4, completed, 10.0,
                    std::string(message_text(MsgFirstRecord)) + message_text(MsgGoalLead) +
                        message_format(MsgGoalSpeedToGo, 200.0, 176.0) +
                        message_format(MsgGoalAccuracyAchieved, 95.0)));
  completed = timed_run(5, 10000);
  EXPECT_EQ(
      result_text(),
      summary(30.0, hundred, 5, completed, 10.0,
              message_format(MsgNewPersonalBest, 24.0) + message_format(MsgLastTime, 24.0, 6.0) +
                  message_text(MsgGoalLead) + message_format(MsgGoalSpeedToGo, 200.0, 170.0) +
                  message_format(MsgGoalAccuracyAchieved, 95.0)));
  completed = timed_run(4, 12000);
  const std::string slower = result_text();
  EXPECT_EQ(
      slower,
      summary(20.0, hundred, 4, completed, 12.0,
              message_format(MsgPersonalBest, 30.0) + message_format(MsgLastTime, 30.0, -10.0) +
                  message_text(MsgGoalLead) + message_format(MsgGoalSpeedToGo, 200.0, 180.0) +
                  message_format(MsgGoalAccuracyAchieved, 95.0)));
  EXPECT_NE(slower.find("（-10.0）"), std::string::npos);
  EXPECT_EQ(g_calls.refreshes, 5);
}

TEST_F(MenusTest, WithoutAHistoryTheNoticeStandsInForTheRecord) {
  // A folder where the history file should be makes opening it fail.
  std::filesystem::create_directories(utf8_path(data_.path("Mirelane\\history.sqlite3")));
  open();
  ASSERT_EQ(app().history, nullptr);
  ASSERT_TRUE(app().has_history_notice);
  ASSERT_FALSE(app().history_notice.empty());
  const unsigned completed = timed_run(4, 10000);
  // Speed, accuracy and counters are still worked out; only the record line is replaced by the
  // notice.
  EXPECT_EQ(result_text(), summary(24.0, "100.0 %", 4, completed, 10.0, app().history_notice));
}

TEST_F(MenusTest, KeyboardShowsTheMistypedKeysOfAnAsciiRun) {
  open();
  command(IdStart);
  const std::wstring exercise = current_exercise();
  type(L'#');  // two misses where the first character was expected: one place
  type(L'#');
  type(exercise[0]);
  type(exercise[1]);
  app_harness_set_now(5000);
  command(IdStop);

  const KeyboardLayout* layout = app().layout;
  ASSERT_EQ(layout, keyboard_layout_get(LayoutJis));
  int first = -1;
  int second = -1;
  ASSERT_TRUE(keyboard_layout_find_key(layout, exercise[0], &first, nullptr));
  ASSERT_TRUE(keyboard_layout_find_key(layout, exercise[1], &second, nullptr));
  const KeyboardViewState* st = keyboard_state(w_->keyboard_view);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->levels_mode, 1);
  EXPECT_EQ(st->show_legend, 0);
  for (int k = 0; k < layout->key_count; ++k) {
    const int expected = k == first ? 3 : k == second ? 1 : 0;
    EXPECT_EQ(st->key_levels[k], expected) << k;
    if (k == first) {
      ASSERT_NE(st->key_texts[k], nullptr);
      EXPECT_STREQ(st->key_texts[k], L"x1");  // a place missed twice in a row counts once
    } else {
      EXPECT_EQ(st->key_texts[k], nullptr) << k;
    }
  }
  EXPECT_EQ(hint_of(w_->keyboard_view), message_text(MsgKeysHadErrors));
  // Beside the keys, the error rate of the finger of the first character,
  // which had the miss.
  const int finger = layout->keys[first].finger;
  ASSERT_NE(st->finger_texts[finger], nullptr);
  const std::wstring rate = st->finger_texts[finger];
  EXPECT_EQ(rate.back(), L'%');
  EXPECT_EQ(rate.find(L" 0%"), std::wstring::npos) << utf8(rate.c_str());
  // Review opens the replay of the run, which had errors.
  EXPECT_TRUE(GetWindowLongPtrW(w_->review_button, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsWindowEnabled(w_->review_button));

  // Switching the layout while idle returns to the finger colours.
  command(CmdUsLayout);
  EXPECT_EQ(st->levels_mode, 0);
  EXPECT_EQ(st->finger_texts[finger], nullptr);
  EXPECT_EQ(st->layout, keyboard_layout_get(LayoutUs));
  EXPECT_EQ(hint_of(w_->keyboard_view), message_text(MsgFingerColours));
  EXPECT_TRUE(checked(CmdUsLayout));
  EXPECT_FALSE(checked(CmdJisLayout));
  EXPECT_EQ(setting("keyboard"), "us");
  EXPECT_EQ(g_calls.layout, keyboard_layout_get(LayoutUs));

  // A run without a miss says so; a Japanese run leaves the finger colours.
  command(IdStart);
  type(current_exercise()[0]);
  command(IdStop);
  EXPECT_EQ(st->levels_mode, 1);
  EXPECT_EQ(hint_of(w_->keyboard_view), message_text(MsgKeysNoErrors));
  select_category(1);
  command(IdStart);
  type(current_exercise()[0]);
  command(IdStop);
  EXPECT_EQ(st->levels_mode, 0);
  EXPECT_EQ(st->highlight_key, -1);
  EXPECT_EQ(hint_of(w_->keyboard_view), message_text(MsgFingerColours));
}

TEST_F(MenusTest, AcceleratorsReachTheMainWindowFromEveryWindow) {
  open();
  // A stand-in tool window, owned by the main window like the real ones.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TCToolStandIn";
  // The class needs nothing beyond DefWindowProcW: the window is there only to own the focus when
  // a key arrives.
  RegisterClassW(&wc);
  HWND tool = CreateWindowExW(0, L"TCToolStandIn", L"tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              200, 100, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(tool, nullptr);
  command(IdReview);
  ASSERT_NE(review_list(), nullptr);

  // A separate top-level window, a control inside the review window and a button of the main
  // window: the keys must work in all three places.
  for (HWND target : {tool, review_list(), w_->start}) {
    SetFocus(target);
    g_calls = Calls{};
    const int shown = app().keyboard_shown;
    press_ctrl(target, 'Y');
    press_ctrl(target, 'J');
    press_ctrl(target, 'K');
    press_ctrl(target, 'N');
    // Comparing the whole list shows that each key press arrives exactly once, in order, with no
    // other command in between.
    EXPECT_EQ(g_calls.commands, (std::vector<int>{CmdShowHistory, CmdShowWeakSpots, CmdShowKeyboard,
                                                  CmdAddExercises}));
    EXPECT_EQ(g_calls.history, 1);
    EXPECT_EQ(g_calls.weak, std::vector<std::string>{"01_Letters_ja"});
    EXPECT_EQ(g_calls.add, 1);
    // Ctrl+K toggles, so only the change from the value read before is checked; the outcome
    // alternates from one target to the next.
    EXPECT_NE(app().keyboard_shown, shown);
    EXPECT_EQ(checked(CmdShowKeyboard), app().keyboard_shown != 0);
  }
  EXPECT_EQ(setting("show_keyboard"), app().keyboard_shown ? "1" : "0");

  // During a run Ctrl+N is refused and its menu item greyed; Ctrl+K keeps the
  // typing in the input box.
  command(IdStart);
  ASSERT_TRUE(running());
  EXPECT_TRUE(GetMenuState(app().menu, CmdAddExercises, MF_BYCOMMAND) & MF_GRAYED);
  g_calls = Calls{};
  press_ctrl(w_->input_box, 'N');
  // Sent directly as well, because a greyed menu item already stops its accelerator. This shows
  // that the command is also refused by itself.
  command(CmdAddExercises);
  EXPECT_EQ(g_calls.add, 0);
  press_ctrl(w_->input_box, 'K');
  EXPECT_TRUE(running());
  const std::wstring exercise = current_exercise();
  type(exercise[0]);
  // The character arrives as the first one of the exercise, so toggling the keyboard neither ended
  // the run nor disturbed the input.
  EXPECT_EQ(panel_content(w_->input_box).text, exercise.substr(0, 1));
  DestroyWindow(tool);
}

TEST_F(MenusTest, RealToolWindowsOpenByTheirAccelerators) {
  // Has to come before open(), which hands the hooks to the application.
  use_real_tool_windows();
  open();
  select_category(1);
  press_ctrl(w_->start, 'Y');
  const HistoryWindowControls history = history_window_controls(app().history_window);
  ASSERT_NE(history.window, nullptr);
  EXPECT_TRUE(IsWindowVisible(history.window));
  // As an owned window it stays above the main window and is destroyed along with it.
  EXPECT_EQ(GetWindow(history.window, GW_OWNER), hwnd_);

  // From inside the history window, Ctrl+J still reaches the main window.
  press_ctrl(history.filter, 'J');
  const WeakWindowControls weak = weak_window_controls(app().weak_window);
  ASSERT_NE(weak.window, nullptr);
  EXPECT_TRUE(IsWindowVisible(weak.window));
  wchar_t category[128] = {};
  GetWindowTextW(weak.category, category, 128);
  // The weak-spot window opens on the category selected in the main window, shown without number
  // and language suffix.
  EXPECT_EQ(utf8(category), "ことば");
}

TEST_F(MenusTest, WeakSpotsOpenForTheCategoryInUse) {
  open();
  select_category(1);
  command(IdWeakSpots);
  command(IdStart);
  // The list box itself accepts the new index, but the category in use stays the one of the run.
  select_category(0);  // ignored during a run
  command(CmdShowWeakSpots);
  command(IdStop);
  // The first entry comes from the idle window and the second from the middle of the run; both
  // name the set selected at the start.
  EXPECT_EQ(g_calls.weak, (std::vector<std::string>{"02_ことば_ja", "02_ことば_ja"}));
  close_window();

  // An empty catalogue: all categories.
  std::filesystem::remove_all(utf8_path(exe_.path("problems")));
  open();
  g_calls = Calls{};
  command(IdWeakSpots);
  EXPECT_EQ(g_calls.weak, std::vector<std::string>{"(all)"});
}

TEST_F(MenusTest, LanguageMenuChecksStoresAndTellsInTheChosenLanguage) {
  open();
  EXPECT_TRUE(checked(CmdLanguageAuto));
  EXPECT_FALSE(checked(CmdLanguageJapanese));

  command(CmdLanguageEnglish);
  ASSERT_EQ(g_calls.boxes.size(), 1u);
  EXPECT_EQ(g_calls.boxes[0], wide(message_text_in(LanguageEnglish, MsgLanguageNextStart)));
  EXPECT_TRUE(checked(CmdLanguageEnglish));
  EXPECT_FALSE(checked(CmdLanguageAuto));
  EXPECT_EQ(setting("language"), "en");

  command(CmdLanguageEnglish);  // already chosen: nothing
  EXPECT_EQ(g_calls.boxes.size(), 1u);

  command(CmdLanguageJapanese);
  command(CmdLanguageAuto);  // announced in the running display language
  ASSERT_EQ(g_calls.boxes.size(), 3u);
  EXPECT_EQ(g_calls.boxes[1], wide(message_text_in(LanguageJapanese, MsgLanguageNextStart)));
  EXPECT_EQ(g_calls.boxes[2], wide(message_text_in(LanguageJapanese, MsgLanguageNextStart)));
  EXPECT_TRUE(checked(CmdLanguageAuto));
  EXPECT_EQ(setting("language"), "auto");
  EXPECT_EQ(display_language(), LanguageJapanese);
  close_window();

  // The stored choice is checked at the next start, even when the command
  // line overrides the display language.
  open(L"Tapwise.exe --lang=ja");
  command(CmdLanguageEnglish);
  close_window();
  open(L"Tapwise.exe --lang=ja");
  EXPECT_TRUE(checked(CmdLanguageEnglish));
  EXPECT_EQ(display_language(), LanguageJapanese);
}

TEST_F(MenusTest, ReviewWindowListsTheNotedExercisesOfTheRun) {
  open(L"Tapwise.exe --lang=en");
  write_file(data_.path("Mirelane\\problems\\notes.txt"),
             std::string(kBom) + "ab\tfirst note\ncd\tsecond note\n");
  app().refresh_catalogue(app(), 0);
  ASSERT_EQ(app().catalog.entries.size(), 1u);
  select_category(0);
  command(IdStart);
  std::vector<std::wstring> done;
  for (int i = 0; i < 3; ++i) {
    const std::wstring exercise = current_exercise();
    for (wchar_t c : exercise) type(c);
    if (done.empty() || done.back() != exercise) done.push_back(exercise);
  }
  command(IdStop);
  ASSERT_GE(w_->flow.review.review_count, 1u);
  command(IdReview);
  struct {
    HWND window, list;
  } review = {app().review_window, review_list()};
  ASSERT_NE(review.window, nullptr);
  EXPECT_TRUE(IsWindowVisible(review.window));
  EXPECT_EQ(GetWindow(review.window, GW_OWNER), hwnd_);
  EXPECT_EQ(window_text(review.window), "Session Review: notes (custom) (" +
                                            std::to_string(w_->flow.review.review_count) +
                                            " exercises)");
  const int rows = static_cast<int>(SendMessageW(review.list, LVM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(rows, static_cast<int>(w_->flow.review.review_count));
  for (int row = 0; row < rows; ++row) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(review.list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(utf8(text), w_->flow.review.review_texts[static_cast<std::size_t>(row)]);
    item.iSubItem = 1;
    SendMessageW(review.list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(utf8(text), w_->flow.review.review_notes[static_cast<std::size_t>(row)]);
  }
  // The list fills the client area; closing only hides the window.
  RECT client{};
  RECT list{};
  GetClientRect(review.window, &client);
  GetWindowRect(review.list, &list);
  EXPECT_EQ(list.right - list.left, client.right);
  SendMessageW(review.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(review.window));
  EXPECT_FALSE(IsWindowVisible(review.window));
}

// A run typed over in keep-errors mode: the review button comes on at its
// end, without notes, and the review shows the replay, the wrong characters
// marked and what was typed in their place, in a control that scrolls.
TEST_F(MenusTest, ReviewShowsTheReplayOfARunWithErrors) {
  open();
  SendMessageW(w_->judge_list, CB_SETCURSEL, 1, 0);  // keep errors
  command(IdStart);
  const std::wstring first = current_exercise();
  type(first[0]);
  type(L'#');  // stands over the second character, is deleted and retyped right
  type(L'#');
  type(L'\b');
  type(L'\b');
  for (std::size_t i = 1; i < first.size(); ++i) type(first[i]);
  app_harness_set_now(9000);
  EXPECT_FALSE(IsWindowEnabled(w_->review_button));
  command(IdStop);
  EXPECT_TRUE(IsWindowEnabled(w_->review_button));  // errors, though no notes
  command(IdReview);
  HWND replay = review_window_replay(app().review_window);
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(IsWindowVisible(replay));
  EXPECT_FALSE(IsWindowVisible(review_list()));  // no notes to list
  EXPECT_TRUE(GetWindowLongPtrW(replay, GWL_STYLE) & WS_VSCROLL);
  // One exercise typed (the next one was only shown).
  EXPECT_EQ(window_text(app().review_window), "今回のおさらい　Letters（1 問）");
  // The control's text as it counts positions: one mark per paragraph.
  std::string text = window_text(replay);
  for (std::size_t crlf; (crlf = text.find("\r\n")) != std::string::npos;) text.erase(crlf + 1, 1);
  const std::string first_line = "1. " + utf8(first.c_str());
  // A space is shown as ␣.
  auto shown = [](wchar_t c) {
    return c == L' ' ? std::string("␣") : utf8(std::wstring(1, c).c_str());
  };
  const std::string typed_instead =
      "代わりに打った文字：" + shown(first[1]) + " → #" + "　" + shown(first[2]) + " → #";
  EXPECT_NE(text.find(first_line + "\r" + typed_instead + "\r"), std::string::npos) << text;
  // The wrong characters in the error colour and bold; the right ones not.
  const std::size_t at = text.find(first_line);
  ASSERT_NE(at, std::string::npos);
  auto format_at = [&](std::size_t pos) {
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    SendMessageW(replay, EM_SETSEL, pos, pos + 1);
    SendMessageW(replay, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    return f;
  };
  const std::size_t line = std::wstring(wide(text)).find(wide(first_line)) + 3;
  // The wrong characters marked as the exercise panel marks one, readable
  // on their mark.
  const ColorScheme& scheme = app().scheme;
  EXPECT_EQ(format_at(line).crTextColor, scheme[ColorInputText]);
  EXPECT_EQ(format_at(line + 1).crTextColor, scheme[ColorCurrentWrongText]);
  EXPECT_EQ(format_at(line + 1).crBackColor, scheme[ColorCurrentWrongBack]);
  EXPECT_TRUE(format_at(line + 1).dwEffects & CFE_BOLD);
  EXPECT_EQ(format_at(line + 2).crTextColor, scheme[ColorCurrentWrongText]);
  EXPECT_EQ(format_at(line + 3).crTextColor, scheme[ColorInputText]);
  // Esc in the replay hides the window.
  SendMessageW(replay, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindowVisible(app().review_window));
}

BOOL CALLBACK collect_statics(HWND hwnd, LPARAM out) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  if (std::wstring(cls) == L"Static") {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(utf8(text));
  }
  return TRUE;
}

// Help's Getting Started: the window's sections in order, the picture of the
// hands resting on A S D F and J K L ; of the layout in use, and Close.
TEST_F(MenusTest, GettingStartedShowsTheSectionsAndTheHands) {
  open(L"Tapwise.exe --lang=en");
  command(CmdGettingStarted);
  HWND window = app().getting_started_window;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindow(window, GW_OWNER), hwnd_);
  EXPECT_EQ(window_text(window), "Getting Started");
  std::vector<std::string> texts;
  EnumChildWindows(window, collect_statics, reinterpret_cast<LPARAM>(&texts));
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "1  Where to start");
  EXPECT_EQ(texts[2], "2  The home position");
  EXPECT_NE(texts[3].find("left index finger on F"), std::string::npos) << texts[3];
  EXPECT_NE(texts[1].find("90 % accuracy"), std::string::npos) << texts[1];
  EXPECT_NE(texts[5].find("Free practice: "), std::string::npos) << texts[5];
  EXPECT_NE(texts[7].find("Keep errors: "), std::string::npos) << texts[7];
  HWND picture = getting_started_picture(window);
  ASSERT_NE(picture, nullptr);
  RECT box{};
  GetClientRect(picture, &box);
  EXPECT_GT(box.right, 300);
  int home[kFingerCount];
  hands_picture_home_keys(app().layout, home);
  std::string fingers;
  for (int f : home) fingers += f >= 0 ? app().layout->keys[f].label : "?";
  EXPECT_EQ(fingers, "ASDFJKL;");  // the thumb's space bar has no caption
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  command(CmdGettingStarted);
  EXPECT_TRUE(IsWindowVisible(window));  // made once, shown again
  EXPECT_EQ(app().getting_started_window, window);
}

// The About box is modal: a thread timer, run by the dialog's own loop,
// reads it, clicks the link and closes it.
struct AboutSeen {
  std::wstring title;
  std::wstring content;
  std::vector<std::wstring> opened;
  int step = 0;
};
// Global because a timer callback without a window gets no pointer of its own.
AboutSeen g_about;

// Finds the first link control among the dialog's children in the same way.
BOOL CALLBACK find_link(HWND hwnd, LPARAM out) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring(cls) == L"SysLink") {
    *reinterpret_cast<HWND*>(out) = hwnd;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK about_timer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = thread_visible_dialog();
  if (!dialog) {
    if (++g_about.step > 100) KillTimer(nullptr, id);  // never came: give up
    return;
  }
  KillTimer(nullptr, id);
  wchar_t text[512] = {};
  GetWindowTextW(dialog, text, 512);
  g_about.title = text;
  HWND link = nullptr;
  EnumChildWindows(dialog, find_link, reinterpret_cast<LPARAM>(&link));
  if (link) {
    GetWindowTextW(link, text, 512);
    g_about.content = text;
    SetFocus(link);
    SendMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
  }
  SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
}

// Notes the address instead of opening a browser.
void record_link(HWND, const wchar_t* link) {
  g_about.opened.push_back(link);
}

TEST_F(MenusTest, AboutBoxShowsTheVersionAndOpensOnlyItsLink) {
  open();
  g_about = AboutSeen{};
  app().options.open_link = record_link;
  SetTimer(nullptr, 0, 50, about_timer);
  command(CmdAbout);
  EXPECT_EQ(utf8(g_about.title.c_str()), message_format(MsgAboutTitle, "Tapwise"));
  const std::string content = utf8(g_about.content.c_str());
  EXPECT_NE(content.find("バージョン " TAPWISE_VERSION), std::string::npos) << content;
  EXPECT_NE(content.find(about_author_name()), std::string::npos) << content;
  EXPECT_EQ(about_box_content(), message_format(MsgAboutText, TAPWISE_VERSION, about_author_name(),
                                                about_web_link(), about_web_link()));
  EXPECT_EQ(g_about.opened, std::vector<std::wstring>{wide(about_web_link())});
  EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(MenusTest, MenuBarHoldsTheCatalogTexts) {
  open(L"Tapwise.exe --lang=en");
  ASSERT_EQ(GetMenu(hwnd_), app().menu);
  ASSERT_EQ(GetMenuItemCount(app().menu), 4);
  auto item_text = [](HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return utf8(text);
  };
  EXPECT_EQ(item_text(app().menu, 0), message_text(MsgMenuFile));
  EXPECT_EQ(item_text(app().menu, 1), message_text(MsgMenuPractice));
  EXPECT_EQ(item_text(app().menu, 2), message_text(MsgMenuView));
  EXPECT_EQ(item_text(app().menu, 3), message_text(MsgMenuHelp));
  HMENU practice = GetSubMenu(app().menu, 1);
  ASSERT_EQ(GetMenuItemCount(practice), 15);
  EXPECT_EQ(item_text(practice, 0), "&Start Practice\tF5");
  EXPECT_EQ(item_text(practice, 1), "S&top Practice\tShift+F5");
  EXPECT_EQ(item_text(practice, 3), "Show &History\tCtrl+Y");
  EXPECT_EQ(GetMenuItemID(practice, 7), static_cast<UINT>(CmdJisLayout));
  EXPECT_EQ(GetMenuItemID(practice, 9), static_cast<UINT>(CmdErrorSound));
  EXPECT_EQ(item_text(practice, 14), "&Language");
  HMENU language = GetSubMenu(practice, 14);
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(item_text(language, 1), "日本語");
  EXPECT_EQ(item_text(GetSubMenu(app().menu, 3), 0), "&Getting Started…");
  EXPECT_EQ(GetMenuItemID(GetSubMenu(app().menu, 3), 0), static_cast<UINT>(CmdGettingStarted));
  EXPECT_EQ(item_text(GetSubMenu(app().menu, 3), 1), "&About Tapwise");
  // English display: the US layout by default, checked.
  EXPECT_TRUE(checked(CmdUsLayout));
  EXPECT_TRUE(checked(CmdShowKeyboard));

  // Exit closes the window like the close box.
  command(CmdExit);
  EXPECT_FALSE(IsWindow(hwnd_));
}

}  // namespace
