// The practice window on every screen: sized from its least size to the
// whole work area at 96 and 144 DPI with nothing overlapping, outside or
// cut; its place and maximised state kept over a restart; the text size in
// steps; light, dark and the system's colours; and what a screen reader
// reads of a run through oleacc.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleacc.h>

#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_window.h"
#include "appearance/color_scheme.h"
#include "appearance/text_size.h"
#include "areas/window_placement.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tests/tools/fit_check.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"
#include "widgets/window_place.h"

namespace {

// The UTF-8 byte order mark, written in front of the text of each exercise file that SetUp makes.
const char kBom[] = "\xEF\xBB\xBF";

// Each test gets its own data folder, program folder and harness. Both folders outlive
// close_window(), so a second open() in one test is a restart that finds the settings the first
// run kept.
class ScreenTest : public ::testing::Test {
 protected:
  // The exercise files and both folders have to be in place before open(), as the app is started
  // on them there. One file lies in the en subfolder, and the second Japanese file has a tab and a
  // second text on each line.
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    write_file(exe_.path("problems\\01_Letters_ja.txt"), std::string(kBom) + "abc\nde f\nxyz\n");
    write_file(exe_.path("problems\\02_ことば_ja.txt"),
               std::string(kBom) + "ねこ\tcat\nいぬ\tdog\n");
    write_file(exe_.path("problems\\en\\01_Upper and lower rows_en.txt"),
               std::string(kBom) + "asdf jkl\nqwer uiop\n");
    harness_.use_folders(data_.path(), exe_.path());
    // The clock starts at a fixed value, and app_harness_advance moves it on from there.
    app_harness_set_now(1000);
  }

  // Several tests have already closed the window when this runs, so harness_.close() has to bear a
  // second call. The DPI is set without naming a window and so outlasts this one; without the
  // reset a test at 144 DPI would hand its scale on to the next test.
  void TearDown() override {
    close_window();
    ui_set_dpi(96);
  }

  // The options are filled in before start(), which runs with them. The DPI is written on each
  // call, so a test that opened at 144 does not carry that over to a later open() without a DPI.
  void open(const wchar_t* command_line = L"Tapwise.exe --lang=ja", int dpi = 0) {
    harness_.options.dpi = dpi;
    ASSERT_TRUE(harness_.start(command_line));
    hwnd_ = harness_.hwnd();
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }

  void close_window() {
    harness_.close();
    hwnd_ = nullptr;
    w_ = nullptr;
  }

  AppContext& app() { return harness_.app(); }
  // SendMessage returns only when the command has been handled, so a test can check the outcome on
  // its next line. BN_CLICKED is 0, the same high word a menu command has, so this serves buttons
  // such as IdStart and menu items such as CmdLargerText alike.
  void command(int id) { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // WM_CHAR goes straight to the input box, past the keyboard state and the message loop. The 1 is
  // the repeat count.
  void type(wchar_t c) { SendMessageW(w_->input_box, WM_CHAR, c, 1); }

  // The window's size for a client area of `client`, as the learner drags it.
  void size_client(AreaSize client) {
    // SetWindowPos takes the size with the frame, so the client size is converted first.
    // SWP_NOMOVE makes it ignore the two zeros for the position.
    const AreaSize outer = window_size_for_client(hwnd_, client);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }

  // Gives "" for a setting that was not written yet and "?" when the read itself failed, so the
  // two look different in a failed check. It reads through the running app's store, and the tests
  // call it while the window is open.
  std::string setting(const char* key) {
    char value[64] = {};
    if (history_get_setting(app().history, key, "", value, sizeof value) != StatusOk) return "?";
    return value;
  }

  // The control's rectangle in client coordinates of the main window, so moving the whole window
  // does not change it.
  RECT rect_of(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // From a null window means from screen coordinates. The count of 2 converts the RECT as its
    // two corner points.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Visible children that overlap or leave the client area.
  std::vector<std::string> overlaps() {
    std::vector<std::string> found;
    RECT client{};
    GetClientRect(hwnd_, &client);
    std::vector<HWND> shown;
    // Walks the direct children only. It looks at the WS_VISIBLE style because IsWindowVisible
    // would also ask whether the parent is shown, and would leave every control out while the main
    // window is hidden.
    for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) shown.push_back(c);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const RECT a = rect_of(shown[i]);
      // Right and bottom are exclusive, so a control that ends exactly on the client area's edge
      // is still inside.
      if (a.left < 0 || a.top < 0 || a.right > client.right || a.bottom > client.bottom)
        found.push_back(text_of(shown[i]) + " leaves the client area");
      // Starting at i + 1 looks at each pair once. IntersectRect gives false for an empty
      // intersection, so controls that only touch, such as 0 to 100 beside 100 to 200, do not
      // count as overlapping.
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const RECT b = rect_of(shown[j]);
        RECT both{};
        if (IntersectRect(&both, &a, &b))
          found.push_back(text_of(shown[i]) + " overlaps " + text_of(shown[j]));
      }
    }
    return found;
  }

  // Members are destroyed in reverse order, so the harness goes before the two folders it works
  // in.
  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  // Set by open() and null again after close_window(), as is w_. Handles and sizes taken from one
  // run have to be fetched anew after a restart.
  HWND hwnd_ = nullptr;
  MainWindow* w_ = nullptr;
};

// Puts each entry on a line of its own below the failed check. An empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

// Each DPI and language gets a fresh start of the app, since both change how much room the texts
// take. The window then grows through three client sizes, and each one is checked in full.
TEST_F(ScreenTest, AtThreeSizesAndTwoDpisNothingOverlapsLeavesTheWindowOrIsCut) {
  for (int dpi : {96, 144}) {
    for (const wchar_t* line : {L"Tapwise.exe --lang=ja", L"Tapwise.exe --lang=en"}) {
      open(line, dpi);
      const AreaRect work = window_work_area(hwnd_);
      // The window size for an empty client area is that of the frame alone. Taken off the work
      // area, it leaves the client size at which the window just fills the screen.
      const AreaSize frame = window_size_for_client(hwnd_, {0, 0});
      // The order matters: the height checks below compare each size with the one before it, so
      // these have to go from small to large.
      const AreaSize sizes[] = {main_layout_least_client(*w_),
                                main_layout_usual_client(*w_),
                                {work.width() - frame.width, work.height() - frame.height}};
      // Both begin at 0, so the first size only has to give the keyboard some height. The later
      // sizes are measured against their predecessor.
      int panel = 0;
      int keyboard = 0;
      for (const AreaSize& size : sizes) {
        size_client(size);
        RECT client{};
        GetClientRect(hwnd_, &client);
        // Had the window refused the size, the checks below would run at another size than the one
        // named in their message.
        EXPECT_EQ(client.right, size.width);
        const std::string where = std::to_string(dpi) + " DPI, " + std::to_string(size.width) +
                                  "x" + std::to_string(size.height);
        EXPECT_TRUE(overlaps().empty()) << where << joined(overlaps());
        EXPECT_TRUE(fit_check_cuts(hwnd_).empty()) << where << joined(fit_check_cuts(hwnd_));
        const int panel_now = rect_of(w_->exercise_panel).bottom - rect_of(w_->exercise_panel).top;
        const int keyboard_now = rect_of(w_->keyboard_view).bottom - rect_of(w_->keyboard_view).top;
        // The exercise panel may keep its height from one size to the next but not lose any, while
        // the keyboard has to gain height at each step.
        EXPECT_GE(panel_now, panel) << where;
        EXPECT_GT(keyboard_now, keyboard) << where;
        panel = panel_now;
        keyboard = keyboard_now;
      }
      close_window();
    }
  }
}

// Guided mode's rows at 144 DPI on a 1280x1024 screen: the least size is
// within the work area, and nothing overlaps, leaves the window or is cut at
// it or filling the work area.
TEST_F(ScreenTest, GuidedModeAt144DpiFitsTheWorkArea) {
  for (const wchar_t* line : {L"Tapwise.exe --lang=ja", L"Tapwise.exe --lang=en"}) {
    open(line, 144);
    // CB_SETCURSEL does not send CBN_SELCHANGE to the parent, so the notification a user's choice
    // would cause is sent by hand. The assertion after it makes sure that index 3 really is guided
    // mode, or the rest would measure another layout.
    SendMessageW(w_->mode_list, CB_SETCURSEL, 3, 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdModeList, CBN_SELCHANGE), 0);
    ASSERT_TRUE(main_controls_guided(*w_));
    const AreaRect work = window_work_area(hwnd_);
    // Asked for after the change of mode, so that it is the least size with guided mode's rows in
    // it.
    const AreaSize least_client = main_layout_least_client(*w_);
    const AreaSize least = window_size_for_client(hwnd_, least_client);
    EXPECT_LE(least.width, work.width());
    EXPECT_LE(least.height, work.height());
    const AreaSize frame = window_size_for_client(hwnd_, {0, 0});
    for (const AreaSize& size :
         {least_client, AreaSize{work.width() - frame.width, work.height() - frame.height}}) {
      size_client(size);
      const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height);
      EXPECT_TRUE(overlaps().empty()) << where << joined(overlaps());
      EXPECT_TRUE(fit_check_cuts(hwnd_).empty()) << where << joined(fit_check_cuts(hwnd_));
    }
    close_window();
  }
}

// WM_DPICHANGED, as Windows sends it when the window moves to a monitor of
// another DPI: the layout, the fonts and the kept place are those of a
// window started at that DPI, in the place Windows proposes.
TEST_F(ScreenTest, AMoveToAMonitorOfAnotherDpiLaysTheWindowOutAgain) {
  // Looks up the app and its font at each call, so the same lambda serves both runs and both DPIs.
  // The sign of lfHeight is kept, as the values are only compared for equality.
  auto ui_font_height = [this] {
    LOGFONTW font{};
    GetObjectW(app().fonts[FlowFontUi], sizeof font, &font);
    return font.lfHeight;
  };
  open(L"Tapwise.exe --lang=en", 144);
  // The reference values come from a window that was started at 144 DPI. The second window,
  // started at 96, has to arrive at exactly these after the message.
  const AreaSize least_144 = main_layout_least_client(*w_);
  const LONG font_144 = ui_font_height();
  close_window();

  open(L"Tapwise.exe --lang=en", 96);
  const AreaSize least_96 = main_layout_least_client(*w_);
  const LONG font_96 = ui_font_height();
  // If both DPIs gave the same least size, the comparison after the message would pass without any
  // new layout.
  ASSERT_NE(least_96, least_144);
  RECT before{};
  GetWindowRect(hwnd_, &before);
  // The same top left corner with 3/2 of the size, which is 144 / 96: a window 900 wide is
  // proposed at 1350.
  const RECT proposed{before.left, before.top, before.left + (before.right - before.left) * 3 / 2,
                      before.top + (before.bottom - before.top) * 3 / 2};
  // The low and high words of wParam carry the DPI across and down, and lParam points to the
  // proposed window rectangle. SendMessage returns after the handling, so a local rectangle will
  // do.
  SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(ui_dpi(), 144);
  EXPECT_EQ(main_layout_least_client(*w_), least_144);
  EXPECT_EQ(ui_font_height(), font_144);
  RECT now{};
  GetWindowRect(hwnd_, &now);
  EXPECT_TRUE(EqualRect(&now, &proposed));
  EXPECT_TRUE(overlaps().empty()) << joined(overlaps());
  EXPECT_TRUE(fit_check_cuts(hwnd_).empty()) << joined(fit_check_cuts(hwnd_));
  // Read while the window is still open, so the handling of the message itself has to store the
  // place together with the new DPI.
  const std::optional<WindowPlacement> kept =
      window_placement_parse(setting(kMainWindowPlacementKey));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->dpi, 144);

  // The way back has to give the first values exactly. Sizes scaled from the current ones instead
  // of from the base could drift by a pixel through rounding.
  SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&before));
  EXPECT_EQ(main_layout_least_client(*w_), least_96);
  EXPECT_EQ(ui_font_height(), font_96);
  EXPECT_TRUE(overlaps().empty()) << joined(overlaps());
}

TEST_F(ScreenTest, TheWindowCannotBeMadeSmallerThanItsLeastSize) {
  open();
  MINMAXINFO info{};
  // The structure starts out zeroed, so the least size read below comes from the window's answer
  // to this message.
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // ptMinTrackSize is for the whole window, frame included, so the least client size is converted
  // before the comparison.
  const AreaSize least = window_size_for_client(hwnd_, main_layout_least_client(*w_));
  EXPECT_EQ(info.ptMinTrackSize.x, least.width);
  EXPECT_EQ(info.ptMinTrackSize.y, least.height);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_MAXIMIZEBOX);
}

TEST_F(ScreenTest, SizePlaceAndMaximisedComeBackAfterARestart) {
  open();
  const AreaRect work = window_work_area(hwnd_);
  const AreaSize usual = window_size_for_client(hwnd_, main_layout_usual_client(*w_));
  // Off the work area's corner by 30 and 20, and 120 wider and 60 taller than usual, so a restart
  // that fell back on the usual size would not match.
  const RECT moved{work.left + 30, work.top + 20, work.left + 30 + usual.width + 120,
                   work.top + 20 + usual.height + 60};
  SetWindowPos(hwnd_, nullptr, moved.left, moved.top, moved.right - moved.left,
               moved.bottom - moved.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowPos does not cause WM_EXITSIZEMOVE, which ends a drag by the user, so it is sent
  // here. The place has to be stored by then, before the window closes.
  SendMessageW(hwnd_, WM_EXITSIZEMOVE, 0, 0);  // the learner lets go of the frame
  ASSERT_TRUE(window_placement_parse(setting(kMainWindowPlacementKey)).has_value());
  close_window();

  open();
  RECT now{};
  GetWindowRect(hwnd_, &now);
  EXPECT_TRUE(EqualRect(&now, &moved));
  // Maximised: kept so at once, and it goes back to the same place.
  ShowWindow(hwnd_, SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(hwnd_));
  const std::optional<WindowPlacement> kept =
      window_placement_parse(setting(kMainWindowPlacementKey));
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->maximised);
  // The rectangle that is kept is the one to go back to from the maximised state, not the
  // maximised one.
  EXPECT_EQ(kept->normal, (AreaRect{moved.left, moved.top, moved.right, moved.bottom}));
  close_window();
  open();
  // True tells that the kept state was maximised, while the window still has its normal rectangle,
  // as the next check shows.
  EXPECT_TRUE(main_window_restore_place(*w_));  // shown maximised by a usual start
  GetWindowRect(hwnd_, &now);
  EXPECT_TRUE(EqualRect(&now, &moved));
}

TEST_F(ScreenTest, APlaceOnAMonitorThatIsGoneComesBackOntoTheWorkArea) {
  open();
  const AreaRect work = window_work_area(hwnd_);
  close_window();  // which keeps its own place: the one below is written after
  // A window of 900 by 700 that begins 3000 to the right of the work area and 2000 below it, so no
  // part of it would show.
  const WindowPlacement gone{
      {work.right + 3000, work.bottom + 2000, work.right + 3900, work.bottom + 2700}, false, 96};
  // Written straight into the store's file while no app is running. Closing the store before
  // open() means the app finds the setting already in place when it starts.
  HistoryStore* store = nullptr;
  ASSERT_EQ(history_open(&store, data_.path("Mirelane\\history.sqlite3").c_str()), StatusOk);
  ASSERT_EQ(
      history_set_setting(store, kMainWindowPlacementKey, window_placement_format(gone).c_str()),
      StatusOk);
  history_close(store);
  open();
  RECT now{};
  GetWindowRect(hwnd_, &now);
  EXPECT_GE(now.left, work.left);
  EXPECT_GE(now.top, work.top);
  EXPECT_LE(now.right, work.right);
  EXPECT_LE(now.bottom, work.bottom);
  // The window is moved and not resized: the kept width of 900 stays. This needs a work area at
  // least 900 wide, or the edge checks above could not hold as well.
  EXPECT_EQ(now.right - now.left, 900);
}

// Idle, running, with notes or without, in every input method and on the
// result: the exercise and the input box keep their place.
TEST_F(ScreenTest, TheTextAndTheInputBoxStayInPlace) {
  open();
  const RECT panel = rect_of(w_->exercise_panel);
  const RECT input = rect_of(w_->input_box);
  RECT client{};
  GetClientRect(hwnd_, &client);
  // Compares with the rectangles taken at idle, before the first run. The client area is compared
  // too, so a window that resized itself along with its controls would also be noticed.
  auto still = [&](const char* when) {
    RECT now_panel = rect_of(w_->exercise_panel);
    RECT now_input = rect_of(w_->input_box);
    RECT now_client{};
    GetClientRect(hwnd_, &now_client);
    EXPECT_TRUE(EqualRect(&panel, &now_panel)) << when;
    EXPECT_TRUE(EqualRect(&input, &now_input)) << when;
    EXPECT_TRUE(EqualRect(&client, &now_client)) << when;
  };
  command(IdStart);
  ASSERT_TRUE(practice_in_progress(w_->flow));
  type(L'x');
  still("running, after a wrong key");
  app_harness_advance(12000);
  command(IdStop);
  still("result");
  SendMessageW(w_->category_list, CB_SETCURSEL, 1, 0);  // notes, Japanese
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  still("a category with notes");
  // Each method gets a run of its own, which is stopped before the next method is chosen. The
  // place is checked both during the run and on its result.
  for (int input_method : {1, 2}) {  // romaji, kana
    SendMessageW(w_->input_list, CB_SETCURSEL, input_method, 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdInputList, CBN_SELCHANGE), 0);
    command(IdStart);
    ASSERT_TRUE(practice_in_progress(w_->flow));
    still(input_method == 1 ? "romaji" : "kana");
    command(IdStop);
    still("result of a key run");
  }
}

TEST_F(ScreenTest, TextSizeStepsChangeTheTextAndAreKept) {
  open();
  // A negative lfHeight gives the character height and a positive one the cell height. Dropping
  // the sign lets larger and smaller be compared as plain numbers.
  auto height_of = [](HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  };
  const int usual_exercise = height_of(app().fonts[FlowFontExerciseLarge]);
  const int usual_ui = height_of(app().fonts[FlowFontUi]);
  const RECT usual_input = rect_of(w_->input_box);
  // Two steps up from the usual size: 100 to 115, then to 130.
  command(CmdLargerText);
  command(CmdLargerText);
  EXPECT_EQ(app().text_size, 130);
  EXPECT_EQ(setting(kTextSizeSettingKey), "130");
  // The text size is applied first and the DPI scale after it. 26 at 130 percent is 33.8, which
  // rounds to 34, and ui_scale then takes that to the window's DPI.
  EXPECT_EQ(height_of(app().fonts[FlowFontExerciseLarge]), ui_scale(text_size_apply(26, 130)));
  EXPECT_GT(height_of(app().fonts[FlowFontExerciseLarge]), usual_exercise);
  EXPECT_EQ(height_of(app().fonts[FlowFontUi]), usual_ui);  // the interface keeps its size
  const RECT larger_input = rect_of(w_->input_box);
  EXPECT_GT(larger_input.bottom - larger_input.top, usual_input.bottom - usual_input.top);
  // The panel shows its text in the new font at once.
  command(IdStart);
  const PanelContent shown = panel_content(w_->exercise_panel);
  ASSERT_FALSE(shown.styles.empty());
  // During a run the panel's first style uses the mono exercise font, so that is the one compared
  // here, not the large font measured above.
  EXPECT_EQ(height_of(shown.styles[0].font), height_of(app().fonts[FlowFontExerciseMono]));
  command(IdStop);
  close_window();

  open();
  EXPECT_EQ(app().text_size, 130);
  command(CmdNormalText);
  EXPECT_EQ(app().text_size, kTextSizeUsual);
  // Ten presses have to arrive at the least step, and those left over have to change nothing. The
  // menu item is then greyed.
  for (int i = 0; i < 10; ++i) command(CmdSmallerText);
  EXPECT_EQ(app().text_size, kTextSizeSteps[0]);
  EXPECT_EQ(GetMenuState(app().menu, CmdSmallerText, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

// Ctrl with +, - and 0 (main keys and keypad) through the accelerators, as
// the message loop hands them over.
TEST_F(ScreenTest, CtrlPlusMinusAndZeroStepTheTextSize) {
  open();
  // TranslateAccelerator asks the thread's key state whether Ctrl is down, so it is set there; a
  // WM_KEYDOWN for Ctrl alone would not change it. The high bit, 0x80, means held down.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  const BYTE saved = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  // Builds the message the loop would have fetched. TranslateAccelerator sends the command itself
  // and returns after it was handled, so the size can be checked at once. A key that is not in the
  // table gives false.
  auto press = [&](WPARAM key) {
    MSG msg{hwnd_, WM_KEYDOWN, key, 1, 0, {}};
    return TranslateAcceleratorW(hwnd_, app().accelerators, &msg) != 0;
  };
  EXPECT_TRUE(press(VK_OEM_PLUS));
  EXPECT_EQ(app().text_size, 115);
  EXPECT_TRUE(press(VK_ADD));
  EXPECT_EQ(app().text_size, 130);
  EXPECT_TRUE(press(VK_OEM_MINUS));
  EXPECT_EQ(app().text_size, 115);
  EXPECT_TRUE(press('0'));
  EXPECT_EQ(app().text_size, 100);
  EXPECT_TRUE(press(VK_SUBTRACT));
  EXPECT_EQ(app().text_size, 90);
  EXPECT_TRUE(press(VK_NUMPAD0));
  EXPECT_EQ(app().text_size, 100);
  // The key state belongs to the thread and not to the window, so leaving Ctrl down would reach
  // into the tests that follow.
  keys[VK_CONTROL] = saved;
  SetKeyboardState(keys);
}

// The system's app mode in the registry, put back when the test ends.
class AppMode {
 public:
  // Opens the key, or creates it if the user has none yet, and notes the old value before writing
  // the new one. had_ records whether there was a value at all, as saved_ means something only
  // then.
  explicit AppMode(DWORD light) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
    DWORD size = sizeof saved_;
    had_ = RegQueryValueExW(key_, L"AppsUseLightTheme", nullptr, nullptr,
                            reinterpret_cast<BYTE*>(&saved_), &size) == ERROR_SUCCESS;
    set(light);
  }
  // A copy would restore the value and close the same key a second time.
  AppMode(const AppMode&) = delete;
  AppMode& operator=(const AppMode&) = delete;
  ~AppMode() {
    // A value that was not there before is deleted and not written as 1, so the registry ends up
    // as it was found.
    if (had_) {
      set(saved_);
    } else {
      RegDeleteValueW(key_, L"AppsUseLightTheme");
    }
    RegCloseKey(key_);
  }
  // 1 stands for light apps and 0 for dark ones. This writes the registry only and tells no
  // window, so a test with an open window has to send WM_SETTINGCHANGE itself.
  void set(DWORD light) {
    RegSetValueExW(key_, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<BYTE*>(&light),
                   sizeof light);
  }

 private:
  static constexpr const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  HKEY key_ = nullptr;
  DWORD saved_ = 1;
  bool had_ = false;
};

// Reads a pixel near the corner of the panel's own back buffer, so it does not depend on what
// covers the window on the screen. Without state or a buffer it gives CLR_INVALID, so the window
// has to be painted first. Only for panels that keep a StyledTextState in their user data.
COLORREF panel_background(HWND panel) {
  const auto* st =
      reinterpret_cast<const StyledTextState*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
  return st && st->back_dc ? GetPixel(st->back_dc, 1, 1) : CLR_INVALID;
}

TEST_F(ScreenTest, LightDarkAndFollowingWindowsColourTheWindowAndAreKept) {
  // Set before open(), so that the app finds light mode when it starts, whatever the machine is
  // set to.
  AppMode mode(1);  // the system's apps are light
  open();
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);  // painted, so the panels have their buffers
  UpdateWindow(hwnd_);
  EXPECT_EQ(app().appearance, AppearanceFollowSystem);
  EXPECT_EQ(app().scheme.kind, SchemeLight);
  EXPECT_EQ(panel_background(w_->exercise_panel), color_scheme_light()[ColorWindowBack]);
  command(CmdColorsDark);
  // Has the pending repaint done now; otherwise the buffer read below could still hold the light
  // colours.
  UpdateWindow(hwnd_);
  EXPECT_EQ(app().scheme.kind, SchemeDark);
  EXPECT_EQ(setting(kAppearanceSettingKey), "dark");
  EXPECT_EQ(panel_background(w_->exercise_panel), color_scheme_dark()[ColorWindowBack]);
  EXPECT_EQ(panel_background(w_->input_box), color_scheme_dark()[ColorInputBack]);
  // The text takes the scheme's colours too: a run's typed part and current character.
  command(IdStart);
  const PanelContent run = panel_content(w_->exercise_panel);
  ASSERT_GE(run.styles.size(), 2u);
  EXPECT_EQ(run.styles[1].back_color, color_scheme_dark()[ColorCurrentBack]);
  EXPECT_EQ(run.styles[2].text_color, color_scheme_dark()[ColorWindowText]);
  command(IdStop);
  close_window();

  open();
  // The registry still says light, so dark can only come from the choice kept by the run before.
  EXPECT_EQ(app().scheme.kind, SchemeDark);
  command(CmdColorsSystem);
  EXPECT_EQ(app().scheme.kind, SchemeLight);
  mode.set(0);  // Windows turns to dark apps and says so
  // The text in lParam is the one Windows sends when the app colours change. The registry value is
  // changed first, because this message only says that something is new, not what.
  SendMessageW(hwnd_, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(app().scheme.kind, SchemeDark);
  // The mark stays on the choice to follow the system, even though the scheme in use is now the
  // dark one.
  EXPECT_EQ(GetMenuState(app().menu, CmdColorsSystem, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

// High contrast on: the system's colours, whatever was chosen; off again:
// the chosen colours come back. The system is asked through the options, as
// Wine does not let a program turn high contrast on.
TEST_F(ScreenTest, HighContrastTakesTheSystemsColours) {
  bool high_contrast = false;
  // The flag is reached through the context pointer and read again at each call, so setting the
  // variable later changes what the app is told the next time it asks.
  harness_.options.high_contrast = [](void* on) { return *static_cast<bool*>(on); };
  harness_.options.high_contrast_context = &high_contrast;
  open();
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  command(CmdColorsDark);
  UpdateWindow(hwnd_);
  ASSERT_EQ(app().scheme.kind, SchemeDark);

  high_contrast = true;  // the learner turns high contrast on and Windows says so
  // The flag is changed before the message, as in Windows, where the new state is already in force
  // when the message arrives.
  SendMessageW(hwnd_, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  UpdateWindow(hwnd_);
  EXPECT_EQ(app().scheme.kind, SchemeHighContrast);
  // The expected colours are asked of the system as well, so the test holds whatever colours the
  // machine has.
  EXPECT_EQ(app().scheme[ColorWindowBack], GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(app().scheme[ColorCurrentBack], GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(panel_background(w_->exercise_panel), GetSysColor(COLOR_WINDOW));
  command(IdStart);
  const PanelContent run = panel_content(w_->exercise_panel);
  ASSERT_GE(run.styles.size(), 2u);
  EXPECT_EQ(run.styles[1].back_color, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(run.styles[1].text_color, GetSysColor(COLOR_HIGHLIGHTTEXT));
  command(IdStop);
  // The choice is kept under high contrast and comes back when it ends.
  EXPECT_EQ(setting(kAppearanceSettingKey), "dark");
  EXPECT_EQ(GetMenuState(app().menu, CmdColorsDark, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

  high_contrast = false;
  SendMessageW(hwnd_, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  UpdateWindow(hwnd_);
  // Nothing is chosen again here: the kept choice alone has to bring the dark scheme back.
  EXPECT_EQ(app().scheme.kind, SchemeDark);
  EXPECT_EQ(panel_background(w_->exercise_panel), color_scheme_dark()[ColorWindowBack]);
}

// What a screen reader reads during a run, through oleacc as it asks.
class ScreenReader : public ScreenTest {
 protected:
  // COM is started on the test's own thread, the one the accessible objects are asked for on.
  void SetUp() override {
    ScreenTest::SetUp();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    // The window is closed while COM is still running, and only then is COM ended, in the reverse
    // order of SetUp.
    ScreenTest::TearDown();
    CoUninitialize();
  }
  // The three getters share one signature, so the caller passes the one to ask as a member
  // pointer. A window that gives no object reads as "(none)", which cannot be mistaken for an
  // empty text.
  static std::wstring read(HWND window,
                           HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))))
      return L"(none)";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    // CHILDID_SELF asks for the text of the object itself and not of one of its children.
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    std::wstring out;
    // A getter may succeed and still give no text, S_FALSE with a null string, so both are checked
    // and the result stays empty. The string belongs to the caller; SysFreeString accepts null.
    if (SUCCEEDED((object->*get)(self, &text)) && text) out.assign(text, SysStringLen(text));
    SysFreeString(text);
    object->Release();
    return out;
  }
  static std::wstring name(HWND w) { return read(w, &IAccessible::get_accName); }
  static std::wstring value(HWND w) { return read(w, &IAccessible::get_accValue); }
  static std::wstring description(HWND w) { return read(w, &IAccessible::get_accDescription); }
};

TEST_F(ScreenReader, ReadsTheExerciseTheTypingAndTheNextKeyDuringARun) {
  open(L"Tapwise.exe --lang=en");
  command(IdStart);
  ASSERT_TRUE(practice_in_progress(w_->flow));
  EXPECT_EQ(name(w_->exercise_panel), wide(message_text(MsgAccessExercise)));
  EXPECT_EQ(name(w_->input_box), wide(message_text(MsgAccessTyping)));
  EXPECT_EQ(name(w_->keyboard_view), wide(message_text(MsgAccessKeyboard)));
  const std::wstring exercise = value(w_->exercise_panel);
  ASSERT_FALSE(exercise.empty());
  EXPECT_EQ(exercise.find(L'\n'), std::wstring::npos) << "only the exercise, not what follows";
  EXPECT_EQ(value(w_->input_box), L"");
  const std::wstring hint = value(w_->keyboard_view);
  // The keyboard names keys by their capital letter, so for an exercise that begins with a the
  // hint has to contain A.
  EXPECT_NE(hint.find(static_cast<wchar_t>(std::towupper(exercise[0]))), std::wstring::npos)
      << utf8(hint.c_str());
  // The input box gives the same hint as its description, so the next key can be read from the box
  // being typed in as well as from the keyboard picture.
  EXPECT_EQ(description(w_->input_box), hint);
  // The exercise's own first character, so it counts as right: it shows up as the box's value and
  // the hint goes on to the next key.
  type(exercise[0]);
  EXPECT_EQ(value(w_->input_box), exercise.substr(0, 1));
  EXPECT_NE(value(w_->keyboard_view), hint);  // the next key moved on
  // The standard controls are named by their own texts or their labels.
  EXPECT_EQ(name(w_->stop), L"Stop");
}

}  // namespace
