// The guide's settings kept in a real history file: per input, defaults for
// what is missing or damaged, and values out of range refused.
#include <gtest/gtest.h>

#include "guide/guide_settings.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Both tests work on a real history file in the fixture's own temporary folder, opened before the
// test body and closed after it. Values go in through the checked write functions or, to imitate
// damage, straight into the settings table's interface, and come back through one read helper.
// That puts everything the tests compare through the store rather than through kept memory.
class GuideSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(history_open(&store_, dir_.path("h.sqlite3").c_str()), StatusOk);
  }
  void TearDown() override { history_close(store_); }
  // EXPECT is needed here: ASSERT returns without a value, so it compiles only in a function that
  // returns void.
  GuideSettings read(GuideInput input) {
    GuideSettings s;
    EXPECT_EQ(guide_settings_read(store_, input, &s), StatusOk);
    return s;
  }
  // TearDown runs before the members are destroyed, so the store is closed before its folder goes.
  TempDir dir_;
  HistoryStore* store_ = nullptr;
};

TEST_F(GuideSettingsTest, EachInputKeepsItsTargetAndFocus) {
  GuideSettings s = read(GuideInputEnglish);
  EXPECT_EQ(s.target, 0);
  EXPECT_FALSE(s.require_accuracy);
  EXPECT_EQ(s.focus_key, 0u);
  ASSERT_EQ(guide_settings_write_target(store_, GuideInputEnglish, 42), StatusOk);
  ASSERT_EQ(guide_settings_write_target(store_, GuideInputKana, 150), StatusOk);
  ASSERT_EQ(guide_settings_write_focus(store_, GuideInputEnglish, 'k'), StatusOk);
  ASSERT_EQ(guide_settings_write_focus(store_, GuideInputKana, U'し'), StatusOk);
  ASSERT_EQ(guide_settings_write_accuracy(store_, true), StatusOk);
  s = read(GuideInputEnglish);
  EXPECT_EQ(s.target, 42);
  EXPECT_TRUE(s.require_accuracy);
  EXPECT_EQ(s.focus_key, U'k');
  s = read(GuideInputKana);
  EXPECT_EQ(s.target, 150);
  EXPECT_EQ(s.focus_key, U'し');
  s = read(GuideInputRomaji);
  EXPECT_EQ(s.target, 0);
  EXPECT_EQ(s.focus_key, 0u);
  EXPECT_TRUE(s.require_accuracy);  // one option for every input
  // Writing 0 clears the pick: it then reads back like a focus that was never set.
  ASSERT_EQ(guide_settings_write_focus(store_, GuideInputEnglish, 0), StatusOk);
  EXPECT_EQ(read(GuideInputEnglish).focus_key, 0u);
}

TEST_F(GuideSettingsTest, RefusesValuesOutOfRangeAndIgnoresDamagedOnes) {
  EXPECT_EQ(guide_settings_write_target(store_, GuideInputEnglish, 5), StatusInvalidArgument);
  EXPECT_EQ(guide_settings_write_target(store_, GuideInputRomaji, 1000), StatusInvalidArgument);
  EXPECT_EQ(guide_settings_write_focus(store_, GuideInputEnglish, U'か'), StatusInvalidArgument);
  EXPECT_EQ(guide_settings_write_target(nullptr, GuideInputEnglish, 35), StatusInvalidArgument);
  // history_set_setting stores the text without the guide's own checks. The number at the front of
  // "35.5wpm" is not used, and "kk" is not cut to its first letter.
  ASSERT_EQ(history_set_setting(store_, "guided_target_en", "35.5wpm"), StatusOk);
  ASSERT_EQ(history_set_setting(store_, "guided_focus_en", "kk"), StatusOk);
  const GuideSettings s = read(GuideInputEnglish);
  EXPECT_EQ(s.target, 0);
  EXPECT_EQ(s.focus_key, 0u);
  GuideSettings none;
  // Without a store the read still succeeds; only a missing output is refused.
  EXPECT_EQ(guide_settings_read(nullptr, GuideInputEnglish, &none), StatusOk);
  EXPECT_EQ(guide_settings_read(store_, GuideInputEnglish, nullptr), StatusInvalidArgument);
}

}  // namespace
