// Goals per exercise set, the goal judgement of a run, and the settings table.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "history/history_goals.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

// Exercises the per-set goals, the judging of a run against a goal, and the key/value settings.
// Storage tests go through two doors: the history functions write and read via the store, while a
// separate raw connection to the same temporary file checks the rows or plants values the
// functions would refuse. The judging tests need no database, since goal_check works purely on the
// structs passed in. Output places are filled with junk before many calls, so a result left
// unwritten shows up as a failure.
TEST(HistoryGoals, StoreReadBackAndDelete) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  RawDb db(path);

  Goal goal;
  goal.has_target_accuracy = 1;
  goal.target_accuracy = 97.5;
  ASSERT_EQ(history_set_goal(store.get(), "my:words", &goal), StatusOk);
  EXPECT_EQ(db.rows("SELECT set_id, target_cpm, target_accuracy, length(updated_at), "
                    "updated_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*Z' FROM goals;"),
            "my:words|<null>|97.5|20|1");

  // Both flags start at 1 and both values at 5, so a read that skipped the absent speed target
  // would leave has_target_cpm at 1 and fail.
  Goal read{1, 5, 1, 5};
  ASSERT_EQ(history_get_goal(store.get(), "my:words", &read), StatusOk);
  EXPECT_EQ(read.has_target_cpm, 0);
  EXPECT_EQ(read.has_target_accuracy, 1);
  EXPECT_DOUBLE_EQ(read.target_accuracy, 97.5);

  // Storing replaces the whole goal rather than merging it: the earlier 97.5 accuracy target must
  // vanish because this goal has none, and the row count must stay at 1.
  goal = Goal{1, 250, 0, 0};
  ASSERT_EQ(history_set_goal(store.get(), "my:words", &goal), StatusOk);
  ASSERT_EQ(history_get_goal(store.get(), "my:words", &read), StatusOk);
  EXPECT_EQ(read.has_target_cpm, 1);
  EXPECT_DOUBLE_EQ(read.target_cpm, 250);
  EXPECT_EQ(read.has_target_accuracy, 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM goals;"), 1);

  // Neither target: the row goes, and reading gives the zero goal.
  goal = Goal{};
  ASSERT_EQ(history_set_goal(store.get(), "my:words", &goal), StatusOk);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM goals;"), 0);
  read = Goal{1, 5, 1, 5};
  ASSERT_EQ(history_get_goal(store.get(), "my:words", &read), StatusOk);
  EXPECT_EQ(read.has_target_cpm + read.has_target_accuracy, 0);
  EXPECT_EQ(read.target_cpm + read.target_accuracy, 0);

  // A set id with quotes is data, not SQL.
  goal = Goal{1, 1, 1, 1};
  ASSERT_EQ(history_set_goal(store.get(), "x'); DROP TABLE goals; --", &goal), StatusOk);
  // This is the sole row, as the previous goal was deleted. Reading it back also proves that the
  // table still exists and that the id was kept character for character.
  EXPECT_EQ(db.text("SELECT set_id FROM goals;"), "x'); DROP TABLE goals; --");

  EXPECT_EQ(history_get_goal(nullptr, "s", &read), StatusInvalidArgument);
  EXPECT_EQ(history_get_goal(store.get(), nullptr, &read), StatusInvalidArgument);
  EXPECT_EQ(history_get_goal(store.get(), "s", nullptr), StatusInvalidArgument);
  EXPECT_EQ(history_set_goal(nullptr, "s", &goal), StatusInvalidArgument);
  EXPECT_EQ(history_set_goal(store.get(), nullptr, &goal), StatusInvalidArgument);
  EXPECT_EQ(history_set_goal(store.get(), "s", nullptr), StatusInvalidArgument);
}

// Speed is correct characters per minute and accuracy is correct attempts over attempts. Runs
// under 10 seconds are not judged, and a target the goal lacks gives GoalNone whatever the run
// did.
TEST(HistoryGoals, GoalCheck) {
  const Goal both{1, 60, 1, 90};
  const Goal speed_only{1, 60, 0, 0};
  struct Case {
    const char* name;
    const Goal* goal;
    SessionResult result;  // elapsed, correct chars, attempts, correct attempts, ...
    // The result is held by value and cannot be absent, so this flag tells the loop to pass a null
    // pointer instead.
    bool has_result;
    GoalState speed;
    GoalState accuracy;
  };
  // On target: 10 characters in 10 s is 60 per minute and 90 of 100 attempts is 90 %, so meeting a
  // target exactly achieves it. One character and one attempt fewer give 54 and 89 %, both still
  // to go. With no attempts there is no accuracy to compute, and that counts as to go, not as
  // achieved.
  const Case cases[] = {
      {"no goal", nullptr, {20000, 100, 100, 100, 0, 0, 1}, true, GoalNone, GoalNone},
      {"no result", &both, {}, false, GoalTooShort, GoalTooShort},
      {"9999 ms", &both, {9999, 100, 100, 100, 0, 0, 1}, true, GoalTooShort, GoalTooShort},
      {"10000 ms, exactly on target",
       &both,
       {10000, 10, 100, 90, 10, 0, 1},
       true,
       GoalAchieved,
       GoalAchieved},
      {"just below", &both, {10000, 9, 100, 89, 11, 0, 1}, true, GoalToGo, GoalToGo},
      {"no attempts", &both, {20000, 0, 0, 0, 0, 4, 0}, true, GoalToGo, GoalToGo},
      {"speed only", &speed_only, {20000, 100, 100, 50, 50, 0, 1}, true, GoalAchieved, GoalNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 9 instead of a state in the table lets the comparisons catch a place that
    // goal_check did not write.
    GoalState speed = GoalState(9), accuracy = GoalState(9);
    goal_check(c.goal, c.has_result ? &c.result : nullptr, &speed, &accuracy);
    EXPECT_EQ(speed, c.speed);
    EXPECT_EQ(accuracy, c.accuracy);
  }
  goal_check(&both, nullptr, nullptr, nullptr);  // places may be absent
}

// A missing key yields the caller's default, and a null default yields an empty string. Whatever
// is returned is cut to the buffer size less one byte for the terminator, so 16 bytes hold 15
// characters.
TEST(HistorySettings, DefaultsCutsAndReplacement) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  char buffer[16];

  ASSERT_EQ(history_get_setting(store.get(), "language", "auto", buffer, sizeof buffer), StatusOk);
  EXPECT_STREQ(buffer, "auto");
  ASSERT_EQ(history_get_setting(store.get(), "language", nullptr, buffer, sizeof buffer), StatusOk);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(history_get_setting(store.get(), "k", "0123456789abcdefXYZ", buffer, sizeof buffer),
            StatusOk);
  EXPECT_STREQ(buffer, "0123456789abcde");

  ASSERT_EQ(history_set_setting(store.get(), "keyboard", "jis"), StatusOk);
  ASSERT_EQ(history_set_setting(store.get(), "keyboard", "us"), StatusOk);
  // One row shows that the second write replaced the first, and also that the earlier reads did
  // not store their defaults.
  EXPECT_EQ(RawDb(path).rows("SELECT * FROM settings;"), "keyboard|us");
  ASSERT_EQ(history_get_setting(store.get(), "keyboard", "jis", buffer, sizeof buffer), StatusOk);
  EXPECT_STREQ(buffer, "us");
  ASSERT_EQ(history_set_setting(store.get(), "long", "a value far longer than sixteen"), StatusOk);
  // The limit comes from the size argument, not from the real array: 5 leaves room for four
  // characters.
  ASSERT_EQ(history_get_setting(store.get(), "long", "", buffer, 5), StatusOk);
  EXPECT_STREQ(buffer, "a va");

  // Ten bytes are the nine letters plus the terminator. A refused call must leave the buffer as it
  // was, unlike a busy one, which fills in the default.
  std::memcpy(buffer, "untouched", 10);
  EXPECT_EQ(history_get_setting(nullptr, "k", "d", buffer, sizeof buffer), StatusInvalidArgument);
  EXPECT_EQ(history_get_setting(store.get(), nullptr, "d", buffer, sizeof buffer),
            StatusInvalidArgument);
  EXPECT_EQ(history_get_setting(store.get(), "k", "d", nullptr, 4), StatusInvalidArgument);
  EXPECT_EQ(history_get_setting(store.get(), "k", "d", buffer, 0), StatusInvalidArgument);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(history_set_setting(nullptr, "k", "v"), StatusInvalidArgument);
  EXPECT_EQ(history_set_setting(store.get(), nullptr, "v"), StatusInvalidArgument);
  EXPECT_EQ(history_set_setting(store.get(), "k", nullptr), StatusInvalidArgument);
}

// Held by another connection: reads keep the default, writes change nothing,
// and both say the file was busy.
TEST(HistorySettings, LockedDatabaseIsBusyAndKeepsTheDefault) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  // Stored before the lock is taken, so that the default "auto" read later can be told apart from
  // the stored "en".
  ASSERT_EQ(history_set_setting(store.get(), "language", "en"), StatusOk);
  const Goal goal{1, 100, 0, 0};
  ASSERT_EQ(history_set_goal(store.get(), "s", &goal), StatusOk);
  RawDb other(path);
  // EXCLUSIVE takes the lock at once; a plain BEGIN in SQLite is deferred and would hold nothing
  // until its first statement.
  other.exec("BEGIN EXCLUSIVE;");
  char buffer[16] = "junk";
  EXPECT_EQ(history_get_setting(store.get(), "language", "auto", buffer, sizeof buffer),
            StatusBusy);
  EXPECT_STREQ(buffer, "auto");
  EXPECT_EQ(history_set_setting(store.get(), "language", "ja"), StatusBusy);
  // A busy read still has to clear these flags, so the caller sees no goal rather than leftovers.
  Goal read{1, 5, 1, 5};
  EXPECT_EQ(history_get_goal(store.get(), "s", &read), StatusBusy);
  EXPECT_EQ(read.has_target_cpm + read.has_target_accuracy, 0);
  const Goal other_goal{1, 200, 0, 0};
  EXPECT_EQ(history_set_goal(store.get(), "s", &other_goal), StatusBusy);
  // The lock must be released before the fresh connections below can read what survived.
  other.exec("ROLLBACK;");
  EXPECT_EQ(RawDb(path).text("SELECT value FROM settings WHERE key = 'language';"), "en");
  EXPECT_EQ(RawDb(path).text("SELECT target_cpm FROM goals;"), "100.0");
}

// A goal in a damaged or hand-edited file is untrusted: only a number in the
// range the goal boxes accept counts; anything else reads as no target, so
// nothing non-finite reaches the chart or the result line. The same values
// are refused when stored.
TEST(HistoryGoals, OutOfRangeTargetsCountAsNone) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  struct Case {
    // Pasted unquoted into the INSERT, so a case can be a number, text or a blob. SQLite reads
    // 9e999 as infinity.
    const char* stored;  // SQL literal stored as both targets
    bool counts;
    double value;
  };
  // Zero is outside the range, fractions are inside it, and text or a blob is not converted to a
  // number. The accepted values suit both targets, whose upper ends differ: 2000 for speed, 100
  // for accuracy.
  const Case cases[] = {
      {"9e999", false, 0},  {"-9e999", false, 0}, {"0", false, 0},      {"-5", false, 0},
      {"2000.5", false, 0}, {"1e308", false, 0},  {"'fast'", false, 0}, {"x'01'", false, 0},
      {"100", true, 100},   {"0.5", true, 0.5},   {"7", true, 7},
  };
  RawDb db(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    db.exec(std::string("DELETE FROM goals; INSERT INTO goals VALUES('s', ") + c.stored + ", " +
            c.stored + ", '');");
    Goal read{1, 5, 1, 5};
    ASSERT_EQ(history_get_goal(store.get(), "s", &read), StatusOk);
    EXPECT_EQ(read.has_target_cpm, c.counts);
    EXPECT_EQ(read.has_target_accuracy, c.counts);
    EXPECT_EQ(read.target_cpm, c.value);
    EXPECT_EQ(read.target_accuracy, c.value);
  }
  // The ends of the ranges are kept; one step past them is refused.
  db.exec("DELETE FROM goals; INSERT INTO goals VALUES('s', 2000, NULL, '');");
  Goal read{};
  ASSERT_EQ(history_get_goal(store.get(), "s", &read), StatusOk);
  EXPECT_EQ(read.has_target_cpm, 1);
  EXPECT_EQ(read.target_cpm, 2000);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One target is bad in each entry while the other is switched off with value 0, so the refusal
  // can come only from the bad one.
  const Goal refused[] = {{1, inf, 0, 0}, {1, nan, 0, 0}, {1, 0, 0, 0},  {1, 2000.001, 0, 0},
                          {0, 0, 1, -1},  {0, 0, 1, 101}, {0, 0, 1, nan}};
  for (const Goal& goal : refused) {
    EXPECT_EQ(history_set_goal(store.get(), "t", &goal), StatusInvalidArgument);
  }
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM goals WHERE set_id = 't';"), 0);
  const Goal ends{1, 2000, 1, 100};
  EXPECT_EQ(history_set_goal(store.get(), "t", &ends), StatusOk);

  // A hand-made goal with a target that is not finite judges nothing.
  const Goal broken{1, nan, 1, inf};
  const SessionResult result{20000, 100, 100, 100, 0, 0, 1};
  // Starts as achieved because GoalNone is the expected answer; this run, at 300 per minute and
  // 100 %, is long enough to be judged.
  GoalState speed = GoalAchieved, accuracy = GoalAchieved;
  goal_check(&broken, &result, &speed, &accuracy);
  EXPECT_EQ(speed, GoalNone);
  EXPECT_EQ(accuracy, GoalNone);
}
