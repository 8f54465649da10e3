// The course's logic without a window: the pass marks, a run judged against
// them, passing read back from a real history (a run under the comparison
// minimum never passes), the learner's own goal (an accuracy-only one too)
// and the next category.
#include "app/course.h"

#include <gtest/gtest.h>

#include "app/exercise_catalog.h"
#include "history/history_goals.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kHomeRow = "en:01_Home row_en";  // 60 chars/min, 90 %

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

class CourseHistory : public ::testing::Test {
 protected:
  void SetUp() override { store_ = open_store(dir_.path("history.sqlite3")); }

  // A run of `chars` right characters (and `typos` wrong ones first) that
  // lasts `ms`.
  void record(const char* set_id, int chars, int typos, std::uint64_t ms) {
    RunScript script;
    script.exercises = {std::string(static_cast<std::size_t>(chars), 'a')};
    script.typos = typos;
    script.finish_ms = ms;
    save_run(store_.get(), script, record_info(set_id, 1748700000 + ms));
  }
  bool passed(const char* set_id) {
    CourseMark mark{};
    EXPECT_TRUE(course_mark_for(store_.get(), set_id, &mark));
    bool reached = false;
    EXPECT_EQ(course_is_passed(store_.get(), set_id, mark, &reached), StatusOk);
    return reached;
  }

  TempDir dir_;
  StorePtr store_;
};

// Fast enough and right enough, but a moment short of ten seconds: read
// back from the history it is not passed; the same at ten seconds is.
TEST_F(CourseHistory, ARunUnderTenSecondsIsNotPassedWhenReadBack) {
  record(kHomeRow, 20, 0, 9999);  // 120 chars/min, 100 %
  EXPECT_FALSE(passed(kHomeRow));
  record(kHomeRow, 10, 0, 10000);  // exactly 60 chars/min
  EXPECT_TRUE(passed(kHomeRow));
}

// A goal with an accuracy alone keeps the course's speed for a built-in
// category, and asks no speed at all of the learner's own.
TEST_F(CourseHistory, AnAccuracyOnlyGoal) {
  Goal goal{};
  goal.has_target_accuracy = 1;
  goal.target_accuracy = 95;
  ASSERT_EQ(history_set_goal(store_.get(), kHomeRow, &goal), StatusOk);
  ASSERT_EQ(history_set_goal(store_.get(), "my:words", &goal), StatusOk);
  CourseMark mark{};
  ASSERT_TRUE(course_mark_for(store_.get(), kHomeRow, &mark));
  EXPECT_EQ(mark.cpm, 60);
  EXPECT_EQ(mark.accuracy, 95);
  ASSERT_TRUE(course_mark_for(store_.get(), "my:words", &mark));
  EXPECT_EQ(mark.cpm, 0);
  EXPECT_EQ(mark.accuracy, 95);
  EXPECT_FALSE(course_mark_for(store_.get(), "my:other", &mark));

  record(kHomeRow, 18, 1, 12000);  // 90 chars/min at 94.7 %: under the goal
  EXPECT_FALSE(passed(kHomeRow));
  record("my:words", 4, 0, 60000);  // 4 chars/min at 100 %: no speed asked
  EXPECT_TRUE(passed("my:words"));
  record(kHomeRow, 19, 1, 12000);  // 95 %
  EXPECT_TRUE(passed(kHomeRow));
}

TEST(CourseNext, TheNextCategoryWithAMark) {
  ExerciseCatalog catalog;
  for (const char* id : {"en:01_Home row_en", "my:mine", "en:02_Upper and lower rows_en",
                         "en:06_Idioms_en", "my:last"})
    catalog.entries.push_back(ExerciseCatalogEntry{"", id, id});
  EXPECT_EQ(course_next(catalog, 0), 2);
  EXPECT_EQ(course_next(catalog, 2), 3);
  EXPECT_EQ(course_next(catalog, 3), -1);  // the end of the course
  EXPECT_EQ(course_next(catalog, 1), -1);  // outside it
  EXPECT_EQ(course_next(catalog, 5), -1);
}

}  // namespace
