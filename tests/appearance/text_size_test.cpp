// Text-size steps: up, down, back to the usual size, and the setting.
#include <gtest/gtest.h>

#include "appearance/text_size.h"

namespace {

// Going up gives the next step above the value and going down the next below, even from a value
// that is no step: 120 lies between 115 and 130. At 80 and 200 the value stays.
TEST(TextSize, StepsUpAndDownAndStopsAtTheEnds) {
  EXPECT_EQ(text_size_larger(100), 115);
  EXPECT_EQ(text_size_smaller(100), 90);
  EXPECT_EQ(text_size_larger(200), 200);
  EXPECT_EQ(text_size_smaller(80), 80);
  EXPECT_EQ(text_size_larger(120), 130);  // between steps
  EXPECT_EQ(text_size_smaller(120), 115);
  int percent = kTextSizeUsual;
  // Twenty is more than it takes, so the extra calls have to stay at the end.
  for (int i = 0; i < 20; ++i) percent = text_size_larger(percent);
  EXPECT_EQ(percent, 200);
  for (int i = 0; i < 20; ++i) percent = text_size_smaller(percent);
  EXPECT_EQ(percent, 80);
}

TEST(TextSize, TheSettingNamesAStep) {
  EXPECT_EQ(text_size_from_setting("130"), 130);
  EXPECT_EQ(text_size_from_setting("100"), 100);
  // The whole text has to be a step: no blanks, signs or trailing characters, and 120 is a number
  // but not a step.
  for (const char* other : {"", "120", "1300", "x", " 130", "130%", "-90", "0"})
    EXPECT_EQ(text_size_from_setting(other), kTextSizeUsual) << other;
}

// Rounds to the nearest whole height, up as well as down.
TEST(TextSize, ScalesFontHeights) {
  EXPECT_EQ(text_size_apply(26, 100), 26);
  EXPECT_EQ(text_size_apply(26, 150), 39);
  EXPECT_EQ(text_size_apply(18, 115), 21);  // 20.7
  EXPECT_EQ(text_size_apply(13, 80), 10);   // 10.4
}

}  // namespace
