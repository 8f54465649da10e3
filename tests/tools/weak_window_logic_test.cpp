// The Weak Spots window's texts from hand-built analyses: summary lines and
// trend words, the order of characters and kana units, list cells with
// speeds, and the per-key heat map of error rates and of typing times for
// typed characters, romaji keys and kana keys.
#include "tools/weak_window_logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "keyboard/kana_layout.h"
#include "messages/message_count.h"
#include "messages/messages.h"

namespace {

// The summary's first lines, with their counted nouns.
std::string sessions_tries(long long sessions, long long tries) {
  // The counts go in through c_str() of temporaries, which live until the whole call has ended, so
  // the pointers stay valid while the text is put together.
  return message_format(MsgWeakSessionsTriesCounted,
                        message_count(MsgCountSession, MsgCountSessions, sessions).c_str(),
                        message_count(MsgCountTry, MsgCountTries, tries).c_str());
}
// The rate comes in as finished text, so each test spells out the rounding it expects instead of
// repeating the calculation under test.
std::string error_rate(const char* rate, long long errors) {
  return message_format(MsgWeakErrorRateCounted, rate,
                        message_count(MsgCountError, MsgCountErrors, errors).c_str());
}

// The arguments follow the order of the first members of CharStat. The timing members are not
// given and start at zero, so a character made here has no speed.
CharStat char_stat(std::uint32_t cp, std::int64_t tries, std::int64_t errors,
                   std::int64_t prev_tries = 0, std::int64_t prev_errors = 0,
                   std::uint32_t typed_as = 0, std::int64_t typed_as_count = 0) {
  return CharStat{cp, tries, errors, prev_tries, prev_errors, typed_as, typed_as_count};
}

// The analysis holds a sum of times, not a mean, so the mean is multiplied out: 10 tries of 250 ms
// are stored as 2500 ms. Every try counts as timed and right.
CharStat timed_stat(std::uint32_t cp, std::int64_t timed, std::int64_t mean_ms) {
  CharStat c = char_stat(cp, timed, 0);
  c.timed = timed;
  c.time_ms = timed * mean_ms;
  return c;
}

// Zeroing the struct first leaves the previous period and the timing empty; a test that needs them
// sets them afterwards. snprintf cuts a text that is too long for the fixed array and still
// terminates it.
KanaStat kana_stat(const char* unit, std::int64_t tries, std::int64_t errors,
                   const char* typed_as = "", std::int64_t typed_as_count = 0) {
  KanaStat k{};
  std::snprintf(k.unit, sizeof k.unit, "%s", unit);
  k.tries = tries;
  k.errors = errors;
  std::snprintf(k.typed_as, sizeof k.typed_as, "%s", typed_as);
  k.typed_as_count = typed_as_count;
  return k;
}

// An analysis over borrowed arrays; totals follow the characters.
WeakAnalysis analysis_of(std::vector<CharStat>& chars, std::int64_t sessions) {
  // The analysis only points into the vector, so the vector must outlive it and must not grow
  // while it is in use. Totals for romaji and kana keys are not filled in here; a test with keys
  // sets key_tries and key_errors itself where they matter.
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

// The summary is compared as a whole, so the Windows line ends count too: a bare \n would fail.
const std::string kCrLf = "\r\n";

// Entries 0 to 2 are the period list's positions, and 0 days stands for all time. Any other index
// falls back to 30 days, including -1, which a combo box reports when nothing is selected.
TEST(WeakWindowLogic, PeriodEntries) {
  EXPECT_EQ(weak_window_period_days(0), 14);
  EXPECT_EQ(weak_window_period_days(1), 30);
  EXPECT_EQ(weak_window_period_days(2), 0);
  EXPECT_EQ(weak_window_period_days(-1), 30);
  EXPECT_EQ(weak_window_period_days(3), 30);
}

TEST(WeakWindowLogic, DisplayTextOfSpacesAndOthers) {
  EXPECT_EQ(character_display_text(0x20), message_text(MsgSpace));
  EXPECT_EQ(character_display_text(0x3000), message_text(MsgFullWidthSpace));
  EXPECT_EQ(character_display_text(0x3042), "あ");
  // This code point lies above U+FFFF, so it takes four bytes in UTF-8 and would be lost by code
  // that works in 16-bit units.
  EXPECT_EQ(character_display_text(0x1F600), "\xF0\x9F\x98\x80");
}

TEST(WeakWindowLogic, SummaryWithoutRecords) {
  std::vector<CharStat> none;
  const WeakAnalysis a = analysis_of(none, 0);
  // With no tries there is no rate to divide out: the error rate line is missing and the "no
  // records" text follows the blank line directly.
  EXPECT_EQ(weak_window_summary(a, 30),
            sessions_tries(0, 0) + kCrLf + kCrLf + message_text(MsgWeakNoRecords));
}

TEST(WeakWindowLogic, SummaryTrendWords) {
  // 5.04 % and 5.06 % now, against 5.00 % before.
  const struct {
    std::int64_t errors;  // of 10000 tries
    int days;
    MessageId trend;  // MsgNone: no trend line
  } cases[] = {{504, 30, MsgTrendSteady},
               {506, 30, MsgTrendIncreasing},
               {494, 14, MsgTrendImproving},
               {504, 0, MsgNone}};
  // The differences from 5.00 % are +0.04, +0.06 and -0.06 points, so the line between steady and
  // a trend lies between 0.04 and 0.06. The last case has the numbers of the first, but all time
  // has no period before it.
  for (const auto& c : cases) {
    std::vector<CharStat> chars = {char_stat('a', 10000, c.errors, 10000, 500)};
    WeakAnalysis a = analysis_of(chars, 3);
    // All errors go to one pattern, so its line must show exactly 100.0 percent.
    a.pattern_counts[ErrorPatternOther] = static_cast<std::uint64_t>(c.errors);
    std::string expected = sessions_tries(3, 10000) + kCrLf;
    // Errors out of 10000 divided by 100 give percent: 504 prints as 5.0%, 506 as 5.1% and 494 as
    // 4.9%. The trend word thus agrees with the rounded rates the reader sees.
    expected += error_rate(text_format("%.1f%%", c.errors / 100.0).c_str(), c.errors) + kCrLf;
    if (c.trend != MsgNone)
      expected +=
          message_format(MsgWeakPreviousPeriod, c.days, "5.0%", message_text(c.trend)) + kCrLf;
    expected += kCrLf + message_text(MsgWeakPatternsHeading) + kCrLf;
    expected += message_format(MsgWeakPatternLine, message_text(MsgPatternOther),
                               static_cast<long long>(c.errors), 100.0) +
                kCrLf;
    EXPECT_EQ(weak_window_summary(a, c.days), expected) << c.errors << " " << c.days;
  }
}

// 8 + 12 tries with 2 + 2 errors make 4 of 20, 20.0%. Although a period of 14 days is set, no
// character has previous tries, so the trend line is left out. Patterns with a count of zero get
// no line; the other two share 1 of 4 and 3 of 4.
TEST(WeakWindowLogic, SummaryWithoutPreviousTriesHasNoTrendAndListsPatterns) {
  std::vector<CharStat> chars = {char_stat('a', 8, 2), char_stat('b', 12, 2)};
  WeakAnalysis a = analysis_of(chars, 2);
  a.pattern_counts[ErrorPatternCase] = 1;
  a.pattern_counts[ErrorPatternExtra] = 3;
  const std::string s = weak_window_summary(a, 14);
  const std::string expected =
      sessions_tries(2, 20) + kCrLf + error_rate("20.0%", 4) + kCrLf + kCrLf +
      message_text(MsgWeakPatternsHeading) + kCrLf +
      message_format(MsgWeakPatternLine, message_text(MsgPatternCase), 1LL, 25.0) + kCrLf +
      message_format(MsgWeakPatternLine, message_text(MsgPatternExtra), 3LL, 75.0) + kCrLf;
  EXPECT_EQ(s, expected);
}

TEST(WeakWindowLogic, SummaryCountsRomajiAndKanaKeysToo) {
  std::vector<CharStat> chars = {char_stat('a', 10, 1)};
  WeakAnalysis a = analysis_of(chars, 2);
  // Only one of the three errors has a pattern. Its line still reads 100.0 percent, because the
  // share is taken of the pattern counts and not of all errors.
  a.pattern_counts[ErrorPatternOther] = 1;
  std::vector<CharStat> keys = {char_stat('s', 30, 2, 20, 4)};
  a.keys = keys.data();
  a.key_count = 1;
  // The key totals are members of their own and have to agree with the keys array by hand. The
  // previous period has no total here: its 20 tries and 4 errors can only come from the key's own
  // entry.
  a.key_tries = 30;
  a.key_errors = 2;
  // 40 tries, 3 errors; before, 20 tries and 4 errors; the patterns are
  // those of the typed character.
  EXPECT_EQ(
      weak_window_summary(a, 30),
      sessions_tries(2, 40) + kCrLf + error_rate("7.5%", 3) + kCrLf +
          message_format(MsgWeakPreviousPeriod, 30, "20.0%", message_text(MsgTrendImproving)) +
          kCrLf + kCrLf + message_text(MsgWeakPatternsHeading) + kCrLf +
          message_format(MsgWeakPatternLine, message_text(MsgPatternOther), 1LL, 100.0) + kCrLf);
  // Keys only: no pattern lines, and no "no records" line either.
  WeakAnalysis keys_only{};
  // 2 of 30 is 6.7%. The key still carries 20 previous tries, but the period of 0 days used below
  // suppresses the trend.
  keys_only.session_count = 1;
  keys_only.keys = keys.data();
  keys_only.key_count = 1;
  keys_only.key_tries = 30;
  keys_only.key_errors = 2;
  EXPECT_EQ(weak_window_summary(keys_only, 0),
            sessions_tries(1, 30) + kCrLf + error_rate("6.7%", 2) + kCrLf);
}

TEST(WeakWindowLogic, SummaryCountsInEnglishTakeTheirSingular) {
  std::vector<CharStat> chars = {char_stat('a', 1, 1)};
  WeakAnalysis a = analysis_of(chars, 1);
  // The display language is shared by the whole process, so it is set back to Japanese right after
  // the summary is made, before the check. Otherwise the tests that follow would run in English.
  set_display_language(LanguageEnglish);
  const std::string s = weak_window_summary(a, 0);
  set_display_language(LanguageJapanese);
  // Only the part before the first blank line is compared, which keeps pattern lines out of this
  // test. If there is no blank line, find returns npos and substr keeps the whole text.
  EXPECT_EQ(s.substr(0, s.find("\r\n\r\n")), "1 session   1 try\r\nError rate 100.0% (1 error)");
}

// Ten tries are needed for a rating. Rated rows come first, by error rate, then number of errors,
// then characters by code point, with kana units behind characters that are equal. Rows without a
// rating follow by number of tries, and rows not tried in this period are dropped.
TEST(WeakWindowLogic, RowOrderOfCharactersAndKanaUnits) {
  std::vector<CharStat> chars = {
      char_stat('a', 9, 9),        // 0: too few tries, below every rated one
      char_stat('b', 10, 1),       // 1: 10 %
      char_stat('c', 20, 2),       // 2: 10 %, more errors than b
      char_stat('d', 0, 0, 5, 5),  // 3: only the previous period: not listed
      char_stat('e', 100, 50),     // 4: 50 %
      char_stat('f', 3, 0),        // 5: fewest tries
      char_stat('g', 10, 1),       // 6: like b, larger code point
  };
  std::vector<KanaStat> kana = {
      kana_stat("しゃ", 10, 1),  // 0: like b and g: after the characters
      kana_stat("か", 40, 30),   // 1: 75 %: first of all
      kana_stat("き", 9, 0),     // 2: as many tries as a: after it
      kana_stat("く", 0, 0),     // 3: not tried now
  };
  WeakAnalysis a = analysis_of(chars, 1);
  a.kana = kana.data();
  a.kana_count = static_cast<std::uint32_t>(kana.size());
  // In each row the flag is true for a kana unit, and the number is the index in that unit's own
  // array. At 10 % the order is c with 2 errors, then b, g and しゃ with 1 each. Character a has 9
  // errors in 9 tries and still stands below them, since 9 tries are one too few.
  EXPECT_EQ(weak_window_rows(a), (std::vector<WeakRow>{{true, 1},
                                                       {false, 4},
                                                       {false, 2},
                                                       {false, 1},
                                                       {false, 6},
                                                       {true, 0},
                                                       {false, 0},
                                                       {true, 2},
                                                       {false, 5}}));
}

TEST(WeakWindowLogic, CharacterAndKanaCells) {
  const std::string no_speed = message_text(MsgWeakNoSpeed);
  const struct {
    CharStat c;
    int days;
    // The cells are, in order, the text, error rate, tries, most frequent wrong input, previous
    // period and speed.
    WeakCharCells cells;
  } cases[] = {
      {char_stat('a', 9, 3), 30, {"a", message_text(MsgWeakLow), "9", "", "", no_speed}},
      {char_stat(' ', 10, 1, 10, 1, 0x3000, 1),
       30,
       {message_text(MsgSpace), "10.0%", "10",
        message_format(MsgWeakTypedAsCell, message_text(MsgFullWidthSpace), 1LL),
        message_format(MsgWeakPreviousCell, "10.0%", message_text(MsgCompareSame)), no_speed}},
      {char_stat('b', 100, 10, 100, 20),
       14,
       {"b", "10.0%", "100", "",
        message_format(MsgWeakPreviousCell, "20.0%", message_text(MsgCompareBetter)), no_speed}},
      {char_stat('b', 100, 10, 100, 5),
       14,
       {"b", "10.0%", "100", "",
        message_format(MsgWeakPreviousCell, "5.0%", message_text(MsgCompareWorse)), no_speed}},
      // Not enough previous tries, or all time: no previous-period cell.
      {char_stat('c', 100, 10, 9, 1), 30, {"c", "10.0%", "100", "", "", no_speed}},
      {char_stat('c', 100, 10, 100, 1), 0, {"c", "10.0%", "100", "", "", no_speed}},
      // 10 timed tries of 250 ms: 240 a minute.
      {timed_stat('d', 10, 250),
       0,
       {"d", "0.0%", "10", "", "", message_format(MsgWeakSpeedCell, 250.0, 240.0)}},
      {timed_stat('d', 9, 250), 0, {"d", message_text(MsgWeakLow), "9", "", "", no_speed}},
  };
  for (const auto& c : cases) {
    // The first cell is printed on failure to tell the cases apart, as the loop gives them no
    // names.
    EXPECT_EQ(weak_window_char_cells(c.c, c.days), c.cells) << c.cells[0];
  }

  KanaStat sha = kana_stat("しゃ", 20, 4, "sy", 3);
  sha.prev_tries = 10;
  sha.prev_errors = 1;
  // Only 12 of the 20 tries are timed, and the mean must divide by the 12: 3600 / 12 = 300 ms,
  // which is 60000 / 300 = 200 a minute. Dividing by all tries would give 180 ms.
  sha.timed = 12;
  sha.time_ms = 12 * 300;
  EXPECT_EQ(
      weak_window_kana_cells(sha, 30),
      (WeakCharCells{"しゃ", "20.0%", "20", message_format(MsgWeakTypedAsCell, "sy", 3LL),
                     message_format(MsgWeakPreviousCell, "10.0%", message_text(MsgCompareWorse)),
                     message_format(MsgWeakSpeedCell, 300.0, 200.0)}));
  EXPECT_EQ(weak_window_kana_cells(kana_stat("ん", 3, 0), 30),
            (WeakCharCells{"ん", message_text(MsgWeakLow), "3", "", "", no_speed}));
}

TEST(WeakWindowLogic, ExerciseCells) {
  char text[] = "問題文";
  // After the text come the number shown in the last cell, the tries and the errors. With 9 tries
  // the rate is withheld; the next one has 3 errors in 40 tries, 7.5%.
  ExerciseStat few{1, text, 2, 9, 1};
  ExerciseStat many{2, text, 3, 40, 3};
  EXPECT_EQ(weak_window_exercise_cells(few),
            (std::array<std::string, 4>{"問題文", message_text(MsgWeakLow), "9", "2"}));
  EXPECT_EQ(weak_window_exercise_cells(many),
            (std::array<std::string, 4>{"問題文", "7.5%", "40", "3"}));
}

TEST(WeakWindowLogic, HeatMapSumsShiftedAndUnshiftedOnOneKey) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  ASSERT_NE(jis, nullptr);
  // Neither 1 nor ! has the ten tries needed for a rating, but their key has: the sums must be
  // made before the limit is applied.
  std::vector<CharStat> chars = {
      char_stat('1', 6, 0),      char_stat('!', 6, 1),  // one key: 12 tries, 1 error (8 %)
      char_stat('a', 5, 0),                             // too few
      char_stat('s', 50, 1),                            // 2 %: strong
      char_stat('d', 100, 5),                           // 5 %: needs practice
      char_stat(0x3042, 50, 50),                        // no key
  };
  const WeakAnalysis a = analysis_of(chars, 1);
  const WeakHeatMap map = weak_window_heat_map(a, *jis, WeakHeatErrors);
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
  // Counting over the whole map shows that nothing else was coloured. The rated keys are those of
  // 1, s and d; the 50 errors of あ must not land on any key.
  for (std::uint8_t level : map.levels) rated += level != WeakLevelNotEnoughData;
  EXPECT_EQ(rated, 3);
}

// Looks the key up by either its plain or its shifted character. It returns a value, so it can
// only use EXPECT: the ASSERT macros of GoogleTest need a function returning void.
int key_index(const KeyboardLayout* layout, std::uint32_t cp) {
  int key = -1;
  EXPECT_TRUE(keyboard_layout_find_key(layout, cp, &key, nullptr)) << cp;
  return key;
}

// Romaji keys land on their Latin keys on either layout, kana keys on the
// JIS keys that type them (shifted and unshifted together) and nowhere on
// the US layout; typed characters keep their own keys.
TEST(WeakWindowLogic, HeatMapPutsRomajiAndKanaKeysOnTheirKeys) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  const KeyboardLayout* us = keyboard_layout_get(LayoutUs);
  std::vector<CharStat> chars = {char_stat('a', 10, 0)};
  std::vector<CharStat> keys = {char_stat('a', 10, 10), char_stat(0x3041, 6, 6),  // ぁ
                                char_stat(0x3042, 6, 0),                          // あ
                                char_stat(0x306B, 20, 2)};                        // に
  // The key totals stay at zero here, as the map is expected to work from the single entries.
  WeakAnalysis a = analysis_of(chars, 1);
  a.keys = keys.data();
  a.key_count = static_cast<std::uint32_t>(keys.size());
  int a_key = -1;
  int i_key = -1;  // あ and ぁ share the 3 key
  int ni_key = -1;
  ASSERT_TRUE(kana_layout_find_key(0x3042, &a_key, nullptr));
  ASSERT_TRUE(kana_layout_find_key(0x3041, &i_key, nullptr));
  ASSERT_TRUE(kana_layout_find_key(0x306B, &ni_key, nullptr));
  // The sum expected for the shared key only makes sense if both kana really sit on it, so this is
  // settled first.
  ASSERT_EQ(a_key, i_key);

  const WeakHeatMap on_jis = weak_window_heat_map(a, *jis, WeakHeatErrors);
  EXPECT_EQ(on_jis.texts[static_cast<std::size_t>(key_index(jis, 'a'))],
            "50%");                                                 // 20 tries, 10 errors
  EXPECT_EQ(on_jis.texts[static_cast<std::size_t>(a_key)], "50%");  // 12 tries, 6 errors
  EXPECT_EQ(on_jis.texts[static_cast<std::size_t>(ni_key)], "10%");
  const WeakHeatMap on_us = weak_window_heat_map(a, *us, WeakHeatErrors);
  EXPECT_EQ(on_us.texts[static_cast<std::size_t>(key_index(us, 'a'))], "50%");
  // On the US layout only the a key may be rated. The three kana entries have tries enough
  // together, so any that landed on a key by mistake could raise this count.
  int rated = 0;
  for (std::uint8_t level : on_us.levels) rated += level != WeakLevelNotEnoughData;
  EXPECT_EQ(rated, 1);
}

// Speed mode: a key's mean time against the median of the keys' means (the
// slow rule of the analysis), its mean in ms on the key; too few timed
// tries, no rating.
TEST(WeakWindowLogic, HeatMapBySpeed) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  std::vector<CharStat> chars = {
      timed_stat('a', 10, 200), timed_stat('s', 10, 200), timed_stat('d', 20, 240),
      timed_stat('f', 10, 300),  // the median of the five rated keys is 240: 1.25 x
      timed_stat('g', 10, 340),  // 1.42 x
      timed_stat('h', 9, 900),   // too few timed tries: not rated, not in the median
  };
  // The five rated means are 200, 200, 240, 300 and 340, so the middle one is 240.
  const WeakAnalysis a = analysis_of(chars, 1);
  const WeakHeatMap map = weak_window_heat_map(a, *jis, WeakHeatSpeed);
  const struct {
    std::uint32_t cp;
    WeakLevel level;
    const char* text;
  } expected[] = {
      {'a', WeakLevelStrong, "200"},        {'s', WeakLevelStrong, "200"},
      {'d', WeakLevelStrong, "240"},        {'f', WeakLevelNeedsPractice, "300"},
      {'g', WeakLevelNeedsPractice, "340"}, {'h', WeakLevelNotEnoughData, ""},
  };
  for (const auto& e : expected) {
    const auto key = static_cast<std::size_t>(key_index(jis, e.cp));
    EXPECT_EQ(map.levels[key], e.level) << static_cast<char>(e.cp);
    EXPECT_EQ(map.texts[key], e.text) << static_cast<char>(e.cp);
  }
  // Twice the median is slow.
  chars[4] = timed_stat('g', 10, 480);
  // The means are now 200, 200, 240, 300 and 480. The median stays at 240, so g stands at exactly
  // 2.0 times, and the limit itself already counts as slow.
  const WeakAnalysis slow = analysis_of(chars, 1);
  EXPECT_EQ(weak_window_heat_map(slow, *jis, WeakHeatSpeed)
                .levels[static_cast<std::size_t>(key_index(jis, 'g'))],
            WeakLevelWeak);
}

TEST(WeakWindowLogic, InputChoices) {
  // A null filter means no restriction. An enum value outside the known choices, such as the 7
  // below, is treated the same way instead of failing.
  EXPECT_EQ(weak_input_filter(WeakInputAll), nullptr);
  EXPECT_STREQ(weak_input_filter(WeakInputText), "");
  EXPECT_STREQ(weak_input_filter(WeakInputRomaji), "romaji");
  EXPECT_STREQ(weak_input_filter(WeakInputKana), "kana");
  EXPECT_EQ(weak_input_filter(static_cast<WeakInputChoice>(7)), nullptr);
  // Each choice with a filter of its own must survive the way there and back. All input has no
  // such text, so it is checked through null below, next to an unknown name that also falls back
  // to it.
  for (WeakInputChoice c : {WeakInputText, WeakInputRomaji, WeakInputKana}) {
    EXPECT_EQ(weak_input_choice_of(weak_input_filter(c)), c);
  }
  EXPECT_EQ(weak_input_choice_of("morse"), WeakInputAll);
  EXPECT_EQ(weak_input_choice_of(nullptr), WeakInputAll);
}

}  // namespace
