// The Weak Spots window's texts from hand-built analyses: summary lines and
// trend words, the character order, list cells and the per-key heat map.
#include "tools/weak_window_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages.h"

namespace {

CharStat char_stat(std::uint32_t cp, std::int64_t tries, std::int64_t errors,
                   std::int64_t prev_tries = 0, std::int64_t prev_errors = 0,
                   std::uint32_t typed_as = 0, std::int64_t typed_as_count = 0) {
  return CharStat{cp, tries, errors, prev_tries, prev_errors, typed_as, typed_as_count};
}

// An analysis over borrowed arrays; totals follow the characters.
WeakAnalysis analysis_of(std::vector<CharStat>& chars, std::int64_t sessions) {
  WeakAnalysis a{};
  a.chars = chars.data();
  a.char_count = static_cast<std::uint32_t>(chars.size());
  a.session_count = sessions;
  for (const CharStat& c : chars) {
    a.total_tries += c.tries;
    a.total_errors += c.errors;
  }
  return a;
}

const std::string kCrLf = "\r\n";

TEST(WeakWindowLogic, PeriodEntries) {
  EXPECT_EQ(weak_window_period_days(0), 14);
  EXPECT_EQ(weak_window_period_days(1), 30);
  EXPECT_EQ(weak_window_period_days(2), 0);
  EXPECT_EQ(weak_window_period_days(-1), 30);
  EXPECT_EQ(weak_window_period_days(3), 30);
}

TEST(WeakWindowLogic, DisplayTextOfSpacesAndOthers) {
  EXPECT_EQ(character_display_text(0x20), message_text(58));
  EXPECT_EQ(character_display_text(0x3000), message_text(143));
  EXPECT_EQ(character_display_text(0x3042), "あ");
  EXPECT_EQ(character_display_text(0x1F600), "\xF0\x9F\x98\x80");
}

TEST(WeakWindowLogic, SummaryWithoutRecords) {
  std::vector<CharStat> none;
  const WeakAnalysis a = analysis_of(none, 0);
  EXPECT_EQ(weak_window_summary(a, 30),
            message_format(169, 0, 0LL) + kCrLf + kCrLf + message_text(177));
}

TEST(WeakWindowLogic, SummaryTrendWords) {
  // 5.04 % and 5.06 % now, against 5.00 % before.
  const struct {
    std::int64_t errors;  // of 10000 tries
    int days;
    MessageId trend;  // 0: no trend line
  } cases[] = {{504, 30, 174}, {506, 30, 173}, {494, 14, 172}, {504, 0, 0}};
  for (const auto& c : cases) {
    std::vector<CharStat> chars = {char_stat('a', 10000, c.errors, 10000, 500)};
    WeakAnalysis a = analysis_of(chars, 3);
    a.pattern_counts[ErrorPatternOther] = static_cast<std::uint64_t>(c.errors);
    std::string expected = message_format(169, 3, 10000LL) + kCrLf;
    expected += message_format(170, text_format("%.1f%%", c.errors / 100.0).c_str(),
                               static_cast<long long>(c.errors)) +
                kCrLf;
    if (c.trend) expected += message_format(171, c.days, "5.0%", message_text(c.trend)) + kCrLf;
    expected += kCrLf + message_text(175) + kCrLf;
    expected +=
        message_format(176, message_text(168), static_cast<long long>(c.errors), 100.0) + kCrLf;
    EXPECT_EQ(weak_window_summary(a, c.days), expected) << c.errors << " " << c.days;
  }
}

TEST(WeakWindowLogic, SummaryWithoutPreviousTriesHasNoTrendAndListsPatterns) {
  std::vector<CharStat> chars = {char_stat('a', 8, 2), char_stat('b', 12, 2)};
  WeakAnalysis a = analysis_of(chars, 2);
  a.pattern_counts[ErrorPatternCase] = 1;
  a.pattern_counts[ErrorPatternExtra] = 3;
  const std::string s = weak_window_summary(a, 14);
  const std::string expected =
      message_format(169, 2, 20LL) + kCrLf + message_format(170, "20.0%", 4LL) + kCrLf + kCrLf +
      message_text(175) + kCrLf + message_format(176, message_text(164), 1LL, 25.0) + kCrLf +
      message_format(176, message_text(167), 3LL, 75.0) + kCrLf;
  EXPECT_EQ(s, expected);
}

TEST(WeakWindowLogic, CharacterOrder) {
  std::vector<CharStat> chars = {
      char_stat('a', 9, 9),        // 0: too few tries, below every rated one
      char_stat('b', 10, 1),       // 1: 10 %
      char_stat('c', 20, 2),       // 2: 10 %, more errors than b
      char_stat('d', 0, 0, 5, 5),  // 3: only the previous period: not listed
      char_stat('e', 100, 50),     // 4: 50 %
      char_stat('f', 3, 0),        // 5: fewest tries
      char_stat('g', 10, 1),       // 6: like b, larger code point
  };
  const WeakAnalysis a = analysis_of(chars, 1);
  EXPECT_EQ(weak_window_display_order(a), (std::vector<std::uint32_t>{4, 2, 1, 6, 0, 5}));
}

TEST(WeakWindowLogic, CharacterCells) {
  const struct {
    CharStat c;
    int days;
    std::array<std::string, 5> cells;
  } cases[] = {
      {char_stat('a', 9, 3), 30, {"a", message_text(178), "9", "", ""}},
      {char_stat(' ', 10, 1, 10, 1, 0x3000, 1),
       30,
       {message_text(58), "10.0%", "10", message_format(179, message_text(143), 1LL),
        message_format(180, "10.0%", message_text(183))}},
      {char_stat('b', 100, 10, 100, 20),
       14,
       {"b", "10.0%", "100", "", message_format(180, "20.0%", message_text(181))}},
      {char_stat('b', 100, 10, 100, 5),
       14,
       {"b", "10.0%", "100", "", message_format(180, "5.0%", message_text(182))}},
      // Not enough previous tries, or all time: no previous-period cell.
      {char_stat('c', 100, 10, 9, 1), 30, {"c", "10.0%", "100", "", ""}},
      {char_stat('c', 100, 10, 100, 1), 0, {"c", "10.0%", "100", "", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weak_window_char_cells(c.c, c.days), c.cells) << c.cells[0];
  }
}

TEST(WeakWindowLogic, ExerciseCells) {
  char text[] = "問題文";
  ExerciseStat few{1, text, 2, 9, 1};
  ExerciseStat many{2, text, 3, 40, 3};
  EXPECT_EQ(weak_window_exercise_cells(few),
            (std::array<std::string, 4>{"問題文", message_text(178), "9", "2"}));
  EXPECT_EQ(weak_window_exercise_cells(many),
            (std::array<std::string, 4>{"問題文", "7.5%", "40", "3"}));
}

TEST(WeakWindowLogic, HeatMapSumsShiftedAndUnshiftedOnOneKey) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  ASSERT_NE(jis, nullptr);
  std::vector<CharStat> chars = {
      char_stat('1', 6, 0),      char_stat('!', 6, 1),  // one key: 12 tries, 1 error (8 %)
      char_stat('a', 5, 0),                             // too few
      char_stat('s', 50, 1),                            // 2 %: strong
      char_stat('d', 100, 5),                           // 5 %: needs practice
      char_stat(0x3042, 50, 50),                        // no key
  };
  const WeakAnalysis a = analysis_of(chars, 1);
  const WeakHeatMap map = weak_window_heat_map(a, *jis);
  auto key_of = [&](std::uint32_t cp) {
    int key = -1;
    EXPECT_TRUE(keyboard_layout_find_key(jis, cp, &key, nullptr)) << cp;
    return static_cast<std::size_t>(key);
  };
  EXPECT_EQ(map.levels[key_of('1')], WeakLevelWeak);
  EXPECT_EQ(map.texts[key_of('1')], "8%");
  EXPECT_EQ(map.levels[key_of('a')], WeakLevelNotEnoughData);
  EXPECT_EQ(map.texts[key_of('a')], "");
  EXPECT_EQ(map.levels[key_of('s')], WeakLevelStrong);
  EXPECT_EQ(map.texts[key_of('s')], "2%");
  EXPECT_EQ(map.levels[key_of('d')], WeakLevelNeedsPractice);
  EXPECT_EQ(map.texts[key_of('d')], "5%");
  int rated = 0;
  for (std::uint8_t level : map.levels) rated += level != WeakLevelNotEnoughData;
  EXPECT_EQ(rated, 3);
}

}  // namespace
