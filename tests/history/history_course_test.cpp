// The course's pass query on a real history file: a category counts as
// passed once one of its sessions of at least the comparison minimum reached
// the mark's speed and accuracy.
#include "history/history_course.h"

#include <gtest/gtest.h>

#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(HistoryCourse, ASessionOfTheSetThatReachedTheMark) {
  TempDir dir;
  const StorePtr store = open_store(dir.path("history.sqlite3"));
  bool reached = true;
  ASSERT_EQ(history_set_reached(store.get(), "set", 1, 1, &reached), StatusOk);
  EXPECT_FALSE(reached);

  RunScript slow;  // 3 characters in 12 s: 15 chars/min, 100 %
  slow.finish_ms = 12000;
  RunScript short_run;  // fast, but shorter than the comparison minimum
  short_run.exercises = {"abcdefghij"};
  short_run.finish_ms = HISTORY_MIN_COMPARE_MS - 1;
  save_run(store.get(), slow);
  save_run(store.get(), short_run);
  save_run(store.get(), short_run, record_info("other"));
  RunScript other = slow;
  other.exercises = {"abcdefghijklmnopqrst"};  // 100 chars/min, but of another set
  save_run(store.get(), other, record_info("other"));

  const struct {
    double cpm;
    double accuracy;
    bool reached;
  } cases[] = {{15, 100, true}, {14.9, 99, true}, {15.1, 90, false}, {1, 100.1, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(history_set_reached(store.get(), "set", c.cpm, c.accuracy, &reached), StatusOk);
    EXPECT_EQ(reached, c.reached) << c.cpm << " chars/min, " << c.accuracy << " %";
  }
  ASSERT_EQ(history_set_reached(store.get(), "other", 100, 100, &reached), StatusOk);
  EXPECT_TRUE(reached);
  EXPECT_EQ(history_set_reached(nullptr, "set", 1, 1, &reached), StatusInvalidArgument);
  EXPECT_EQ(history_set_reached(store.get(), "set", 1, 1, nullptr), StatusInvalidArgument);
}

}  // namespace
