// The practice screen under Wine, driven through the application's own
// message loop as a keyboard would: a protected end after the one-minute
// limit, Tab, access keys, Enter and the Practice keys, Esc to pause and to
// stop, the review window's place and Esc, discarding a short run, the error
// sound setting, and labels that fit their texts in both languages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "app/review_window.h"
#include "app/startup.h"
#include "history/history_goals.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "widgets/ui.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

class PracticeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    write_file(exe_.path("problems\\01_Letters_ja.txt"), std::string(kBom) + "abc\nde f\nxyz\n");
    write_file(exe_.path("problems\\02_ことば_ja.txt"), std::string(kBom) + "ab\tnote\n");
    write_file(exe_.path("problems\\en\\01_Letters_en.txt"), std::string(kBom) + "abc\nxyz\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
  }

  void open(const wchar_t* command_line = L"Tapwise.exe --lang=en") {
    ASSERT_TRUE(harness_.start(command_line));
    hwnd_ = harness_.hwnd();
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
    // Dialog-style navigation only visits visible controls.
    ShowWindow(hwnd_, SW_SHOWNA);
  }

  AppContext& app() { return harness_.app(); }
  bool running() { return practice_in_progress(w_->flow); }
  std::string history_path() const { return data_.path("Mirelane\\history.sqlite3"); }
  std::string result_text() { return utf8(panel_content(w_->result_area).text.c_str()); }
  void command(int id) { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  // A key pressed with the focus where it is, through the application's
  // message loop (accelerators, dialog keys, translation to characters).
  void press(UINT vk, bool shift = false, bool alt = false) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
    HWND target = GetFocus() ? GetFocus() : hwnd_;
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM context = alt ? (1 << 29) : 0;
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | scan | context);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk,
                 1 | scan | context | (1u << 30) | (1u << 31));
    PostQuitMessage(0);
    app_message_loop(app());
    state[VK_SHIFT] = 0;
    state[VK_MENU] = 0;
    SetKeyboardState(state);
  }
  // The character the exercise expects next, as its key.
  void press_next() {
    const Exercise* ex = practice_current_exercise(w_->flow);
    ASSERT_NE(ex, nullptr);
    const std::uint32_t at = practice_session_correct_prefix(w_->flow.run.run_session.get());
    const wchar_t c = static_cast<wchar_t>(ex->code_points[at]);
    press(c == L' ' ? VK_SPACE : static_cast<UINT>(towupper(c)));
  }
  void tick() { SendMessageW(hwnd_, WM_TIMER, TimerPractice, 0); }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  HWND hwnd_ = nullptr;
  MainWindow* w_ = nullptr;
};

TEST_F(PracticeScreenTest, TypingOnPastTheMinuteKeepsTheResultAndStartsNothing) {
  open();
  SendMessageW(w_->mode_list, CB_SETCURSEL, 1, 0);
  command(IdStart);
  ASSERT_EQ(GetFocus(), w_->input_box);
  // Full speed, every 150 ms, until the minute is up at a keystroke.
  while (running()) {
    app_harness_advance(150);
    press_next();
  }
  const std::string result = result_text();
  ASSERT_EQ(count_sessions(history_path()), 1);
  // The typist goes on: letters, spaces, Enter. Nothing starts.
  for (UINT vk : {UINT('A'), UINT(VK_SPACE), UINT('B'), UINT(VK_RETURN), UINT(VK_SPACE)}) {
    app_harness_advance(150);
    press(vk);
  }
  EXPECT_FALSE(running());
  EXPECT_EQ(result_text(), result);
  EXPECT_EQ(count_sessions(history_path()), 1);
  // After the moment, Enter starts the next test deliberately.
  SendMessageW(hwnd_, WM_TIMER, TimerProtect, 0);
  press(VK_RETURN);
  EXPECT_TRUE(running());
}

TEST_F(PracticeScreenTest, KeyboardAloneRunsThePracticeScreen) {
  open();
  SetFocus(w_->category_list);
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), w_->mode_list);
  press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), w_->category_list);
  press('Y', false, true);  // T&ypos
  wchar_t focus_class[32] = {};
  GetClassNameW(GetFocus(), focus_class, 32);
  EXPECT_EQ(GetFocus(), w_->judge_list) << utf8(focus_class);
  press(VK_RETURN);
  ASSERT_TRUE(running());
  EXPECT_EQ(GetFocus(), w_->input_box);

  // Esc pauses: the clock holds until the next key; a second Esc stops.
  press_next();
  app_harness_advance(500);
  press(VK_ESCAPE);
  EXPECT_TRUE(running());
  app_harness_advance(20000);
  tick();
  EXPECT_EQ(text_of(w_->status_line).rfind(message_format(MsgPaused, 0.5), 0), 0u);
  press(VK_ESCAPE);
  EXPECT_FALSE(running());
  EXPECT_EQ(count_sessions(history_path()), 1);

  // F5 starts, Shift+F5 stops, from the menu's keys.
  press(VK_F5);
  EXPECT_TRUE(running());
  press(VK_F5, true);
  EXPECT_FALSE(running());
}

TEST_F(PracticeScreenTest, ReviewWindowOpensBesideTheMainWindowAndEscClosesIt) {
  open();
  SendMessageW(w_->category_list, CB_SETCURSEL, 1, 0);
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  command(IdStart);
  press('A');
  press('B');
  command(IdStop);
  command(IdReview);
  HWND review = app().review_window;
  ASSERT_NE(review, nullptr);
  RECT main{};
  RECT beside{};
  RECT area{};
  GetWindowRect(hwnd_, &main);
  GetWindowRect(review, &beside);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // As far right of the main window as the screen allows.
  EXPECT_EQ(beside.left,
            std::min<LONG>(main.right + ui_scale(8), area.right - (beside.right - beside.left)));
  EXPECT_EQ(beside.top, main.top);
  EXPECT_TRUE(IsWindowVisible(review));
  SetFocus(review_window_list(review));
  press(VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(review));
}

TEST_F(PracticeScreenTest, AShortStoppedRunCanBeDiscarded) {
  open();
  command(IdStart);
  press_next();
  app_harness_advance(2000);
  press_next();
  command(IdStop);
  ASSERT_EQ(count_sessions(history_path()), 1);
  ASSERT_TRUE(IsWindowVisible(w_->discard_button));
  command(IdDiscard);
  EXPECT_EQ(count_sessions(history_path()), 0);
  EXPECT_EQ(result_text(), message_text(MsgRunDiscarded));
  EXPECT_FALSE(IsWindowVisible(w_->discard_button));

  // A run long enough to be compared is not offered for discarding.
  command(IdStart);
  for (int i = 0; i < 6; ++i) {
    press_next();
    app_harness_advance(2000);
  }
  command(IdStop);
  EXPECT_FALSE(IsWindowVisible(w_->discard_button));
  EXPECT_EQ(count_sessions(history_path()), 1);
}

TEST_F(PracticeScreenTest, ErrorSoundIsAStoredMenuToggle) {
  open();
  auto checked = [this] {
    return (GetMenuState(app().menu, CmdErrorSound, MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  EXPECT_FALSE(checked());
  command(CmdErrorSound);
  EXPECT_TRUE(checked());
  char value[8] = {};
  ASSERT_EQ(history_get_setting(app().history, "error_sound", "", value, sizeof value), StatusOk);
  EXPECT_STREQ(value, "1");
  harness_.close();
  open();
  EXPECT_TRUE(checked());
  EXPECT_EQ(app().error_sound, 1);
}

// Every label and button shows its whole text with its own font, in both
// languages, idle and with the live figures of a run.
TEST_F(PracticeScreenTest, LabelsAndButtonsFitTheirTexts) {
  for (const wchar_t* line : {L"Tapwise.exe --lang=en", L"Tapwise.exe --lang=ja"}) {
    open(line);
    command(IdStart);
    for (int i = 0; i < 8; ++i) {
      press_next();
      app_harness_advance(300);
    }
    tick();
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t cls[32] = {};
      GetClassNameW(child, cls, 32);
      const std::wstring name(cls);
      if (!(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
      if (name != L"Static" && name != L"Button") continue;
      const std::string text = text_of(child);
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
      const bool prefix = !(GetWindowLongPtrW(child, GWL_STYLE) & SS_NOPREFIX) || name == L"Button";
      RECT box{};
      GetClientRect(child, &box);
      const int room = box.right - (name == L"Button" ? ui_scale(8) : 0);
      EXPECT_LE(ui_text_width(child, font, text.c_str(), prefix), room) << text;
    }
    harness_.close();
  }
}

}  // namespace
