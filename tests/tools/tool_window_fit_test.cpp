// The tool windows in both display languages at 96 and 144 DPI, in the fonts
// the application gives them, on recorded histories: every visible label,
// button, combo box entry and column header has room for its whole text, and
// the texts the windows break into lines keep each line inside its control.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <ctime>

#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/analysis/recorded_history.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tests/tools/fit_check.h"
#include "tests/tools/history_window_fixture.h"
#include "tests/tools/key_runs.h"
#include "tools/add_window.h"
#include "tools/history_window.h"
#include "tools/weak_window.h"
#include "widgets/ui.h"
#include "widgets/window_place.h"

namespace {

struct Scene {
  DisplayLanguage language;
  int dpi;
};

// googletest appends this to the test name, so it must be unique and use only letters, digits or
// underscores, as in "English144".
std::string scene_name(const testing::TestParamInfo<Scene>& info) {
  return std::string(info.param.language == LanguageEnglish ? "English" : "Japanese") +
         std::to_string(info.param.dpi);
}

// Turns a list of complaints into one string: an empty list equals "", and a failure prints every
// complaint.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Handles the messages already waiting and returns once the queue is empty, without blocking for
// more.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The scene's screen density, language and the application's two interface
// fonts; the owner the tool windows belong to.
class FitTest : public testing::TestWithParam<Scene> {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    saved_dpi_ = ui_dpi();
    saved_language_ = display_language();
    ui_set_dpi(GetParam().dpi);
    set_display_language(GetParam().language);
    const bool english = GetParam().language == LanguageEnglish;
    const wchar_t* const* faces = english ? ui_faces_english_ui : ui_faces_japanese_ui;
    ui_font_ = ui_create_font(faces, 14, 0);
    small_font_ = ui_create_font(faces, 12, 0);
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    pump();
    DeleteObject(ui_font_);
    DeleteObject(small_font_);
    ui_set_dpi(saved_dpi_);
    set_display_language(saved_language_);
  }

  int saved_dpi_ = 96;
  DisplayLanguage saved_language_ = LanguageJapanese;
  HFONT ui_font_ = nullptr;
  HFONT small_font_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_P(FitTest, HistoryWindow) {
  HistoryFile history;
  FixtureRun run;
  for (int i = 0; i < 4; ++i) {
    // Runs lie 4, 3, 2 and 1 days before kFixtureNow, with 0, 1, 2 and 3 typos.
    run.started_unix = kFixtureNow - (4 - i) * kFixtureDay;
    run.typos = i;
    history.record(run);
  }
  // A copy of the last run, so it keeps that start time and its three typos; only the set, genre
  // and timing differ.
  FixtureRun timed = run;
  timed.set_id = "en:words";
  timed.genre = "English words";
  timed.practice = "timed";
  timed.time_limit_ms = 60000;
  timed.finish_ms = 60000;
  history.record(timed);
  const HistoryWindowConfig config{GetModuleHandleW(nullptr), owner_, history.store(), ui_font_,
                                   small_font_};
  const HWND window = history_window_create(config);
  ASSERT_NE(window, nullptr);
  history_window_show(window);
  const HistoryWindowControls c = history_window_controls(window);
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    // Each filter entry can change the texts shown, so the checks are repeated after every choice.
    choose(c.filter, item);
    EXPECT_EQ(joined(fit_check_cuts(window)), "");
    EXPECT_EQ(joined(fit_check_wrapped_lines(c.totals)), "") << text_of(c.totals);
  }
  // A client rectangle starts at 0,0, so right and bottom are its width and height. The window may
  // be wider than the base size, but its height must match exactly.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_GE(client.right, ui_scale(840));
  EXPECT_EQ(client.bottom, ui_scale(640));
}

// Errors of every pattern (their names are the summary's longest lines),
// romaji and kana runs beside the typed ones (so the input choice shows), the
// heat map both ways and a selection without records.
TEST_P(FitTest, WeakSpotsWindow) {
  RecordedHistory history;
  // Records are dated back from the real clock, so they are one and two days old whenever the test
  // runs.
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // Each pair is a text and what was typed for it, such as "lazzy" with one z too many.
  history.record("my:drill", JudgeStrict, now - 86400,
                 {{"Hello, World!", "hHello, World!"},
                  {"jumps over the lazy dog", "jumps ovver the lazzy dog"},
                  {"The quick brown fox", "The quick brpown fox"},
                  {"ＡＢＣ　全角", "ＡＢＣ 　全角"},
                  {"こんにちは、世界。", "こんにちはは、世界。"}});
  KeyRun romaji;
  romaji.set_id = "my:drill";
  romaji.started_unix = now - 2 * 86400;
  // The keys spell sya-shi-nn with a stray q after the s.
  romaji.exercises = {{"写真", "しゃしん", "sqyashinn"}};
  // The returned id can be ignored, because a failed recording already fails the test.
  record_key_run(history.store(), romaji);
  // Copies the set and start time, so the two runs differ only in input method and exercise. The
  // stray め comes before ねこ, which needs no reading.
  KeyRun kana = romaji;
  kana.input = InputMethodKana;
  kana.exercises = {{"ねこ", "", "めねこ"}};
  record_key_run(history.store(), kana);

  // Parallel arrays: entry i of both describes one category, and the count passed below must match
  // their length. Nothing is recorded under "my:empty", which gives the selection without records.
  const char* const ids[] = {"my:drill", "my:empty"};
  const char* const names[] = {"ドリル（自作）", "Nothing recorded"};
  const WeakWindowConfig config{
      GetModuleHandleW(nullptr),     owner_, history.store(), ui_font_, small_font_,
      keyboard_layout_get(LayoutJis)};
  const HWND window = weak_window_create(config);
  ASSERT_NE(window, nullptr);
  weak_window_set_categories(window, ids, names, 2);
  weak_window_open(window, "my:drill");
  const WeakWindowControls c = weak_window_controls(window);
  // The loop below works through this box, so the test stops here if it is hidden.
  ASSERT_TRUE(IsWindowVisible(c.input));
  for (int category : {1, 2}) {
    for (int input = 0; input < 4; ++input) {
      SCOPED_TRACE(testing::Message() << "category " << category << ", input " << input);
      choose(c.category, category);
      choose(c.input, input);
      EXPECT_EQ(joined(fit_check_cuts(window)), "");
      EXPECT_EQ(joined(fit_check_wrapped_lines(c.summary)), "") << text_of(c.summary);
    }
  }
  // SendMessageW returns only after the click has been handled, so the check sees the switched
  // view. The selection is still the loop's last one, category 2 with input 3.
  SendMessageW(c.by_speed, BM_CLICK, 0, 0);
  EXPECT_EQ(joined(fit_check_cuts(window)), "");
  DestroyWindow(window);
}

// A folder with one category; the result line holds the longest of its
// messages, about a long category name.
TEST_P(FitTest, AddExercisesWindow) {
  TempDir folder;
  write_file(folder.path("ことわざ.txt"), "\xEF\xBB\xBF猫に小判\n");
  const std::wstring path = wide(folder.path());
  AddWindowConfig config{};
  config.instance = GetModuleHandleW(nullptr);
  config.owner = owner_;
  config.ui_font = ui_font_;
  config.small_ui_font = small_font_;
  config.exercise_folder = path.c_str();
  const HWND window = add_window_create(config);
  ASSERT_NE(window, nullptr);
  add_window_open(window);
  const AddWindowControls c = add_window_controls(window);
  EXPECT_EQ(joined(fit_check_cuts(window)), "");
  set_text(c.result, message_format(MsgImportedWithSkipped, "日本のことわざと故事成語", 1200u,
                                    "Shift_JIS", 120u));
  EXPECT_EQ(joined(fit_check_cuts(window)), "");
  choose(c.category, 1);  // a new category: the Name field is enabled
  EXPECT_EQ(joined(fit_check_cuts(window)), "");
  DestroyWindow(window);
}

// Visible children that overlap or leave the client area (a drop-down list's
// rectangle is its closed box).
std::vector<std::string> overlaps(HWND window) {
  std::vector<std::string> found;
  RECT client{};
  GetClientRect(window, &client);
  std::vector<std::pair<HWND, RECT>> shown;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!(GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    shown.emplace_back(c, r);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const RECT& a = shown[i].second;
    if (a.left < 0 || a.top < 0 || a.right > client.right || a.bottom > client.bottom)
      found.push_back(text_of(shown[i].first) + " leaves the window");
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      RECT both{};
      if (IntersectRect(&both, &a, &shown[j].second))
        found.push_back(text_of(shown[i].first) + " overlaps " + text_of(shown[j].first));
    }
  }
  return found;
}

// The window at its least size, at the size it opened with and as large as
// the work area: nothing overlaps, leaves the window or is cut, and `grows`
// (a list, the chart) gets larger. Its place comes back when it is made
// again over the same history.
void sizes_and_place(HWND window, HWND grows, const std::function<HWND()>& remake) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  SCOPED_TRACE(utf8(name));
  MINMAXINFO info{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT opened{};
  GetWindowRect(window, &opened);
  const AreaRect work = window_work_area(window);
  // At least as the texts need it, and inside the work area.
  EXPECT_LE(opened.right - opened.left, work.width());
  EXPECT_GE(opened.left, work.left);
  EXPECT_LE(opened.bottom, work.bottom);
  const SIZE sizes[] = {{info.ptMinTrackSize.x, info.ptMinTrackSize.y},
                        {opened.right - opened.left, opened.bottom - opened.top},
                        {work.width(), work.height()}};
  long grown = 0;
  for (const SIZE& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
    SetWindowPos(window, nullptr, work.left, work.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(joined(overlaps(window)), "");
    EXPECT_EQ(joined(fit_check_cuts(window)), "");
    RECT r{};
    GetWindowRect(grows, &r);
    const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    EXPECT_GE(area, grown);
    grown = area;
  }
  // Moved and sized as the learner lets go of it: kept. A window whose least
  // size nearly fills the work area moves by what is left beside it.
  const int dx = std::min<int>(11, work.width() - sizes[0].cx);
  const int dy = std::min<int>(7, work.height() - sizes[0].cy);
  const RECT moved{work.left + dx, work.top + dy,
                   work.left + dx + std::min<int>(sizes[1].cx + 50, work.width() - dx),
                   work.top + dy + std::min<int>(sizes[1].cy + 40, work.height() - dy)};
  SetWindowPos(window, nullptr, moved.left, moved.top, moved.right - moved.left,
               moved.bottom - moved.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
  DestroyWindow(window);
  pump();
  const HWND again = remake();
  ASSERT_NE(again, nullptr);
  RECT now{};
  GetWindowRect(again, &now);
  EXPECT_TRUE(EqualRect(&now, &moved));
  DestroyWindow(again);
}

TEST_P(FitTest, ToolWindowsSizeFromTheirLeastToTheWorkAreaAndKeepTheirPlace) {
  HistoryFile history;
  FixtureRun run;
  run.genre = "Upper and lower rows";
  history.record(run);
  {
    HistoryWindowConfig config{GetModuleHandleW(nullptr), owner_, history.store(), ui_font_,
                               small_font_};
    auto make = [&] {
      const HWND w = history_window_create(config);
      history_window_show(w);
      return w;
    };
    const HWND window = make();
    ASSERT_NE(window, nullptr);
    sizes_and_place(window, history_window_controls(window).sessions, make);
  }
  {
    const WeakWindowConfig config{
        GetModuleHandleW(nullptr),     owner_, history.store(), ui_font_, small_font_,
        keyboard_layout_get(LayoutJis)};
    auto make = [&] {
      const HWND w = weak_window_create(config);
      weak_window_open(w, nullptr);
      return w;
    };
    const HWND window = make();
    ASSERT_NE(window, nullptr);
    sizes_and_place(window, weak_window_controls(window).chars, make);
  }
  {
    TempDir folder;
    const std::wstring path = wide(folder.path());
    AddWindowConfig config{};
    config.instance = GetModuleHandleW(nullptr);
    config.owner = owner_;
    config.ui_font = ui_font_;
    config.small_ui_font = small_font_;
    config.exercise_folder = path.c_str();
    config.history = history.store();
    auto make = [&] {
      const HWND w = add_window_create(config);
      add_window_open(w);
      return w;
    };
    const HWND window = make();
    ASSERT_NE(window, nullptr);
    sizes_and_place(window, add_window_controls(window).text, make);
  }
}

// Both tests run once per scene, eight runs in all.
INSTANTIATE_TEST_SUITE_P(BothLanguages, FitTest,
                         testing::Values(Scene{LanguageJapanese, 96}, Scene{LanguageEnglish, 96},
                                         Scene{LanguageJapanese, 144}, Scene{LanguageEnglish, 144}),
                         scene_name);

}  // namespace
