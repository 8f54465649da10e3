// The course through the real main window: a run that meets the category's
// pass mark marks it passed and offers the next category, one that does not
// shows what it takes, a run too short to count never passes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/course.h"
#include "app/main_window.h"
#include "history/history_goals.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"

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
  EXPECT_EQ(category_item(0), "ホームポジション");
  // Long enough but too slow (30 chars/min): not yet.
  run(6, 2000);
  EXPECT_NE(result_text().find(mark), std::string::npos);
  EXPECT_EQ(selection(w_->category_list), 0);
  // 14 keys in 11.2 s, 75 chars/min: passed, marked, and the next is chosen.
  run(14, 800);
  EXPECT_NE(result_text().find(message_format(MsgCoursePassed, "ひらがなの単語")),
            std::string::npos)
      << result_text();
  EXPECT_EQ(category_item(0), message_format(MsgPassedLabel, "ホームポジション"));
  EXPECT_EQ(selection(w_->category_list), 1);
  EXPECT_EQ(GetFocus(), w_->start);  // Enter starts the next category
  // Still marked after a restart: passing is read from the history.
  harness_.close();
  ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
  w_ = harness_.window();
  EXPECT_EQ(category_item(0), message_format(MsgPassedLabel, "ホームポジション"));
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

}  // namespace
