// The course through the real main window: a run that meets the category's
// pass mark marks it passed and offers the next category, one that does not
// shows what it takes, a run too short to count never passes.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/course.h"
#include "app/main_layout.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tests/tools/fit_check.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

class CourseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    // The first two categories of the Japanese course (pass marks 60 and 40
    // chars/min, 90 %), then one of the learner's own.
    write_file(exe_.path("problems\\01_ホームポジション_ja.txt"),
               std::string(kBom) + "asdf jkl;\n");
    write_file(exe_.path("problems\\02_ひらがなの単語_ja.txt"), std::string(kBom) + "ねこ\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }

  AppContext& app() { return harness_.app(); }
  std::string result_text() { return utf8(panel_content(w_->result_area).text.c_str()); }
  std::string category_item(int index) {
    return combo_items(w_->category_list).at(static_cast<std::size_t>(index));
  }

  // `keys` correct keys of the home row, one every `gap_ms`, then Stop.
  void run(int keys, std::uint64_t gap_ms) {
    SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0);
    ASSERT_TRUE(practice_in_progress(w_->flow));
    for (int i = 0; i < keys; ++i) {
      const Exercise* ex = practice_current_exercise(w_->flow);
      const std::uint32_t at = practice_session_correct_prefix(w_->flow.run.run_session.get());
      SendMessageW(w_->input_box, WM_CHAR, static_cast<wchar_t>(ex->code_points[at]), 1);
      app_harness_advance(gap_ms);
    }
    SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(IdStop, BN_CLICKED), 0);
  }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

TEST_F(CourseTest, PassingLeadsToTheNextCategory) {
  const std::string mark = message_format(MsgCourseMark, 60.0, 90.0, 10u);
  // Too short to count: the mark is shown, nothing is passed.
  run(6, 500);
  EXPECT_NE(result_text().find(mark), std::string::npos) << result_text();
  EXPECT_EQ(category_item(0), "1 ホームポジション ▶ 次");
  // Long enough but too slow (30 chars/min): not yet.
  run(6, 2000);
  EXPECT_NE(result_text().find(mark), std::string::npos);
  EXPECT_EQ(selection(w_->category_list), 0);
  // 14 keys in 11.2 s, 75 chars/min: passed, marked, and the next is chosen.
  run(14, 800);
  EXPECT_NE(result_text().find(message_format(MsgCoursePassed, "ひらがなの単語")),
            std::string::npos)
      << result_text();
  EXPECT_EQ(category_item(0), "1 ホームポジション（合格）");
  EXPECT_EQ(category_item(1), "2 ひらがなの単語 ▶ 次");
  EXPECT_EQ(selection(w_->category_list), 1);
  EXPECT_EQ(GetFocus(), w_->start);  // Enter starts the next category
  // Still marked after a restart: passing is read from the history.
  harness_.close();
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  EXPECT_EQ(category_item(0), "1 ホームポジション（合格）");
}

// A passed category's mark makes the list wider: a window at its least
// size grows with it, so that nothing is cut on the result screen.
TEST_F(CourseTest, AWindowAtItsLeastSizeGrowsWithThePassedMark) {
  SetWindowPos(w_->hwnd, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  const AreaSize least = main_layout_least_client(*w_);
  run(14, 800);
  ASSERT_EQ(category_item(0), "1 ホームポジション（合格）");
  ASSERT_GT(main_layout_least_client(*w_).width, least.width) << "the mark widens the window";
  RECT client{};
  GetClientRect(w_->hwnd, &client);
  EXPECT_GE(client.right, main_layout_least_client(*w_).width);
  const std::vector<std::string> cuts = fit_check_cuts(w_->hwnd);
  std::string all;
  for (const std::string& cut : cuts) all += "\n  " + cut;
  EXPECT_TRUE(cuts.empty()) << all;
}

TEST_F(CourseTest, TheLearnersOwnGoalTakesPrecedence) {
  Goal goal{};
  goal.has_target_cpm = 1;
  goal.target_cpm = 200;
  ASSERT_EQ(history_set_goal(app().history, "01_ホームポジション_ja", &goal), StatusOk);
  run(14, 800);  // 75 chars/min: enough for the course, not for the goal
  EXPECT_NE(result_text().find(message_format(MsgCourseMark, 200.0, 90.0, 10u)), std::string::npos)
      << result_text();
  EXPECT_EQ(selection(w_->category_list), 0);
}

// A first start on an empty data folder: the idle panel tells where to
// begin, the course's categories are numbered with the next one marked, and
// the chosen category's pass mark is under it before any run.
// After the first run the panel no longer guides.
TEST_F(CourseTest, AFirstStartGuidesNumbersTheCategoriesAndShowsThePassMark) {
  const std::string panel = utf8(panel_content(w_->exercise_panel).text.c_str());
  EXPECT_EQ(panel.rfind(message_text(MsgFirstStartHeading), 0), 0u) << panel;
  EXPECT_NE(panel.find("「ホームポジション」から始め"), std::string::npos) << panel;
  EXPECT_NE(panel.find("親指はスペースキーに"), std::string::npos) << panel;
  EXPECT_NE(panel.find("1 から始める ▶（Enter）"), std::string::npos) << panel;
  EXPECT_EQ(combo_items(w_->category_list),
            (std::vector<std::string>{"1 ホームポジション ▶ 次", "2 ひらがなの単語"}));
  const std::string last_line = panel.substr(panel.rfind('\n') + 1);
  EXPECT_EQ(last_line, "合格の目安：60 文字/分・正確性 90%");
  choose(w_->category_list, 1);
  const std::string second = utf8(panel_content(w_->exercise_panel).text.c_str());
  EXPECT_EQ(second.substr(second.rfind('\n') + 1), "合格の目安：40 文字/分・正確性 90%");
  choose(w_->category_list, 0);
  EXPECT_EQ(GetFocus(), w_->start);  // Enter starts 1
  run(6, 500);
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str()), message_text(MsgPressStart));
  // A history that holds a run starts without the guide.
  harness_.close();
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str()),
            std::string(message_text(MsgPressStart)) + "\n合格の目安：60 文字/分・正確性 90%");
}

// The first Japanese category asks how the learner types, once: the answer
// is the Input chooser's item and the stored setting, and neither another
// choice nor a restart asks again.
struct Asked {
  int count = 0;
  std::vector<std::wstring> ways;
  int answer = 0;
};
Asked g_asked;
int record_ask(HWND, const wchar_t*, const wchar_t*, const wchar_t* const ways[3]) {
  ++g_asked.count;
  g_asked.ways.assign(ways, ways + 3);
  return g_asked.answer;
}

TEST_F(CourseTest, TheFirstJapaneseCategoryAsksHowTheLearnerTypesOnce) {
  harness_.close();
  g_asked = Asked{};
  harness_.options.ask_input = record_ask;
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  EXPECT_EQ(g_asked.count, 0);  // the home row is typed as it is
  choose(w_->category_list, 1);
  EXPECT_EQ(g_asked.count, 1);
  ASSERT_EQ(g_asked.ways.size(), 3u);
  EXPECT_EQ(utf8(g_asked.ways[0].c_str()), message_text(MsgInputQuestionRomaji));
  EXPECT_EQ(utf8(g_asked.ways[1].c_str()), message_text(MsgInputQuestionKana));
  EXPECT_EQ(utf8(g_asked.ways[2].c_str()), message_text(MsgInputQuestionSystem));
  EXPECT_EQ(selection(w_->input_list), 1);  // romaji
  EXPECT_EQ(app().input_method, InputMethodRomaji);
  char stored[32] = {};
  ASSERT_EQ(history_get_setting(app().history, "input_method", "", stored, sizeof stored),
            StatusOk);
  EXPECT_STREQ(stored, "romaji");
  choose(w_->category_list, 0);
  choose(w_->category_list, 1);
  EXPECT_EQ(g_asked.count, 1);
  harness_.close();
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  choose(w_->category_list, 1);
  EXPECT_EQ(g_asked.count, 1);
  EXPECT_EQ(selection(w_->input_list), 1);
}

// The question is the system's task dialog: a thread timer, run by its own
// loop, reads its three ways and chooses kana, which brings the JIS keyboard.
struct DialogSeen {
  std::vector<std::wstring> buttons;
  int step = 0;
};
DialogSeen g_dialog;

BOOL CALLBACK collect_buttons(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring(cls) == L"Button") {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    g_dialog.buttons.emplace_back(text);
  }
  return TRUE;
}

void CALLBACK answer_kana(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = thread_visible_dialog();
  if (!dialog) {
    if (++g_dialog.step > 100) KillTimer(nullptr, id);  // never came: give up
    return;
  }
  KillTimer(nullptr, id);
  EnumChildWindows(dialog, collect_buttons, 0);
  SendMessageW(dialog, TDM_CLICK_BUTTON, 1002, 0);  // the second way: kana
}

TEST_F(CourseTest, TheQuestionIsADialogOfThreeWays) {
  harness_.close();
  harness_.options.ask_input = nullptr;  // the real dialog
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(CmdUsLayout, 0), 0);
  g_dialog = DialogSeen{};
  SetTimer(nullptr, 0, 50, answer_kana);
  choose(w_->category_list, 1);
  std::string all;
  for (const std::wstring& b : g_dialog.buttons) all += utf8(b.c_str()) + "|";
  for (MessageId way : {MsgInputQuestionRomaji, MsgInputQuestionKana, MsgInputQuestionSystem}) {
    const std::string first_line =
        std::string(message_text(way)).substr(0, std::string(message_text(way)).find('\n'));
    EXPECT_NE(all.find(first_line), std::string::npos) << all;
  }
  EXPECT_EQ(app().input_method, InputMethodKana);
  EXPECT_EQ(app().layout, keyboard_layout_get(LayoutJis));
  EXPECT_EQ(selection(w_->input_list), 2);
}

TEST(CourseMarks, BuiltInCategoriesOnly) {
  ASSERT_NE(course_mark("01_ホームポジション_ja"), nullptr);
  ASSERT_NE(course_mark("en:06_Idioms_en"), nullptr);
  EXPECT_LT(course_mark("01_ホームポジション_ja")->cpm,
            course_mark("04_短い文_ja")->cpm + course_mark("06_英単語_ja")->cpm);
  EXPECT_EQ(course_mark("my:mine"), nullptr);
  SessionResult r{};
  r.elapsed_ms = 10000;
  r.correct_chars = 10;  // 60 chars/min
  r.attempts = 10;
  r.correct_attempts = 9;
  EXPECT_TRUE(course_run_passes({60, 90}, r));
  EXPECT_FALSE(course_run_passes({61, 90}, r));
  EXPECT_FALSE(course_run_passes({60, 91}, r));
  r.elapsed_ms = 9999;
  EXPECT_FALSE(course_run_passes({1, 1}, r));
}

}  // namespace
