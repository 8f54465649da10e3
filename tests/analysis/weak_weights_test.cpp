// Weak-spots weighting: weights, the weighted draw and the notice characters,
// on hand-built analyses and on one recorded history.
#include "analysis/weak_weights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/exercise_set.h"
#include "core/text.h"
#include "tests/analysis/recorded_history.h"

namespace {

// A parsed exercise set, freed at the end of the test.
struct ParsedSet {
  ExerciseSet set{};
  explicit ParsedSet(const std::string& file) {
    EXPECT_EQ(exercise_set_parse(&set, file.data(), file.size()), StatusOk);
  }
  ~ParsedSet() { exercise_set_free(&set); }
};

// An analysis made of a character table and an exercise table.
struct Built {
  std::vector<CharStat> chars;  // in code-point order
  std::vector<ExerciseStat> exercises;
  WeakAnalysis a{};
  void seal() {
    a.chars = chars.data();
    a.char_count = static_cast<std::uint32_t>(chars.size());
    a.exercises = exercises.data();
    a.exercise_count = static_cast<std::uint32_t>(exercises.size());
  }
};

CharStat ch(std::uint32_t cp, std::int64_t tries, std::int64_t errors) {
  return {cp, tries, errors, 0, 0, 0, 0};
}

ExerciseStat ex(const char* text, std::int64_t tries, std::int64_t errors) {
  return {text_hash(text, std::strlen(text)), nullptr, 1, tries, errors};
}

std::vector<double> weights_of(const WeakAnalysis* a, const ExerciseSet& set) {
  std::vector<double> w(set.count, -1.0);
  weak_exercise_weights(a, &set, w);
  return w;
}

TEST(WeakWeights, WeightsFromCharactersAndTheExercise) {
  Built b;
  b.chars = {ch('a', 100, 13),     // 13 %: excess 0.10
             ch('b', 10, 5),       // 50 %: 0.47
             ch('c', 100, 10),     // 10 %: 0.07
             ch('d', 100, 3),      // exactly 3 %: no excess
             ch('e', 9, 9),        // not enough tries
             ch('f', 100, 8)};     // 8 %: 0.05
  b.exercises = {ex("gg", 20, 4),  // 20 %: adds 20 x 0.17
                 ex("ag", 9, 9)};  // not enough tries: adds nothing
  b.seal();
  ParsedSet s("a\naaaa\nbc\ncf\nde\ngg\nag\nxyz\nfa\n");
  const std::vector<double> w = weights_of(&b.a, s.set);
  const double expected[] = {
      3.0,                         // a
      3.0,                         // a repeated counts once
      8.0,                         // 1 + 20 x 0.47 + 5 x 0.07 = 10.75, capped
      1.0 + 20 * 0.07 + 5 * 0.05,  // c and f
      1.0,                         // d and e add nothing
      1.0 + 20 * 0.17,             // the exercise's own rate
      3.0,                         // a; the exercise lacks tries
      1.0,                         // unknown characters
      1.0 + 20 * 0.10 + 5 * 0.05,  // the worst one counts most, whatever its place
  };
  ASSERT_EQ(w.size(), std::size(expected));
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], expected[i], 1e-12) << i;
}

TEST(WeakWeights, WithoutAnalysisEveryWeightIsOne) {
  ParsedSet s("a\nb\nc\n");
  EXPECT_EQ(weights_of(nullptr, s.set), (std::vector<double>{1.0, 1.0, 1.0}));
  WeakAnalysis empty{};
  EXPECT_EQ(weights_of(&empty, s.set), (std::vector<double>{1.0, 1.0, 1.0}));
}

TEST(WeakWeights, NothingWrittenWithoutRoomOrExercises) {
  ParsedSet s("a\nb\nc\n");
  std::vector<double> w(2, -1.0);
  weak_exercise_weights(nullptr, &s.set, w);
  EXPECT_EQ(w, (std::vector<double>{-1.0, -1.0}));
  weak_exercise_weights(nullptr, nullptr, w);
  EXPECT_EQ(w, (std::vector<double>{-1.0, -1.0}));
  ExerciseSet empty{};
  weak_exercise_weights(nullptr, &empty, w);
  EXPECT_EQ(w, (std::vector<double>{-1.0, -1.0}));
}

TEST(WeakWeights, WeightedPick) {
  const std::vector<double> w = {1, 3, 1};
  struct Case {
    double fraction;
    std::uint32_t index;
  } cases[] = {
      {0.5, 1},  // target 2.5: 1 is not above it, 3 is above the remaining 1.5
      {0.0, 0},      {-0.5, 0},
      {0.19, 0},     {0.2, 1},  // 1.0 is not above 1.0
      {0.79, 1},     {0.8, 2},
      {0.999999, 2}, {1.0, 2},  // the walk ends without a result: the last index
  };
  for (const Case& c : cases) EXPECT_EQ(weak_weighted_pick(w, c.fraction), c.index) << c.fraction;
  EXPECT_EQ(weak_weighted_pick({}, 0.5), 0u);
  const double one[] = {8.0};
  for (double f : {0.0, 0.5, 0.99}) EXPECT_EQ(weak_weighted_pick(one, f), 0u);
}

TEST(WeakWeights, NoticeNamesTheEightHighestRates) {
  Built b;
  // Twelve qualifying characters with rates 3 %..14 % in scrambled code-point
  // order, plus two that do not qualify.
  const int rates[] = {7, 3, 12, 9, 14, 4, 11, 5, 13, 6, 10, 8};
  std::uint32_t cp = 'A';
  for (int rate : rates) b.chars.push_back(ch(cp++, 100, rate));
  b.chars.push_back(ch(cp++, 9, 9));    // too few tries
  b.chars.push_back(ch(cp++, 100, 2));  // strong
  b.seal();
  const WeakNoticeChars n = weak_notice_characters(&b.a);
  const std::uint32_t expected[] = {'E', 'I', 'C', 'G', 'K', 'D', 'L', 'A'};  // 14 % down to 7 %
  ASSERT_EQ(n.count, 8u);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(n.code_points[i], expected[i]) << i;
}

TEST(WeakWeights, NoticeTiesGoToTheSmallerCodePoint) {
  Built b;
  b.chars = {ch(' ', 10, 1), ch('b', 100, 3), ch('c', 20, 2), ch(0x3042, 50, 5), ch('z', 10, 0)};
  b.seal();
  const WeakNoticeChars n = weak_notice_characters(&b.a);
  // 10 % three times in code-point order, then the 3 % character that adds
  // no weight but is still named.
  ASSERT_EQ(n.count, 4u);
  EXPECT_EQ(n.code_points[0], u' ');
  EXPECT_EQ(n.code_points[1], u'c');
  EXPECT_EQ(n.code_points[2], 0x3042u);
  EXPECT_EQ(n.code_points[3], u'b');
  EXPECT_EQ(weak_notice_characters(nullptr).count, 0u);
  WeakAnalysis empty{};
  EXPECT_EQ(weak_notice_characters(&empty).count, 0u);
}

TEST(WeakWeights, RecordedPracticeWeighsTheSetsOwnExercises) {
  // The analysis names exercises by the same hash the set gives them.
  ParsedSet s("ねこ\tcat\nいぬ\ntree\n");
  RecordedHistory h;
  std::vector<Typing> typing;
  typing.push_back({"ねこ", "ぬねこ"});
  for (int i = 0; i < 9; ++i) typing.push_back({"ねこ", "ねこ"});
  for (int i = 0; i < 5; ++i) typing.push_back({"tree", "tree"});
  h.record("my:animals", JudgeStrict, days_ago(2), typing);
  h.record("other", JudgeStrict, days_ago(2), {{"いぬ", "xxxxxxxxxxいぬ"}});
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), "my:animals", kWeakPracticeDays, kNow, &r.a), StatusOk);
  const std::vector<double> w = weights_of(&r.a, s.set);
  // ね: 11 tries, 1 error (9.1 %); こ: no error; the exercise: 21 tries,
  // 1 error (4.8 %).
  EXPECT_NEAR(w[0], 1.0 + 20 * (100.0 / 11 - 3) / 100 + 20 * (100.0 / 21 - 3) / 100, 1e-12);
  EXPECT_EQ(w[1], 1.0);  // its errors were in another set
  EXPECT_EQ(w[2], 1.0);
  const WeakNoticeChars n = weak_notice_characters(&r.a);
  ASSERT_EQ(n.count, 1u);
  EXPECT_EQ(n.code_points[0], 0x306Du);  // ね
}

// Slow characters, confusion pairs and weak kana units: exact weights, and
// draws from a fixed random sequence that favour them.
TEST(WeakWeights, SlowCharactersConfusionsAndKanaUnitsAreFavoured) {
  Built b;
  auto timed = [](std::uint32_t cp, std::int64_t mean_ms) {
    CharStat c = ch(cp, 100, 0);
    c.timed = 20;
    c.time_ms = 20 * mean_ms;
    return c;
  };
  CharStat e = timed('e', 100);
  e.errors = 5;  // 5 %: excess 0.02
  e.typed_as = 'r';
  e.typed_as_count = 5;
  CharStat o = timed('o', 100);
  o.errors = 2;  // a confusion seen twice is not targeted
  o.typed_as = 'p';
  o.typed_as_count = 2;
  b.chars = {timed('a', 100), timed('b', 100), e, o, timed('s', 200), timed('t', 120)};
  b.seal();
  b.a.char_median_ms = 100;  // s at 2x: excess (2 - 1.25) / 5 = 0.15; t at 1.2x: none
  KanaStat sha{};
  std::strcpy(sha.unit, "しゃ");
  sha.tries = 20;
  sha.errors = 4;  // 20 %: excess 0.17
  b.a.kana = &sha;
  b.a.kana_count = 1;
  ParsedSet s("ab\nas\ner\ne\nop\nat\nしゃしん\n写真\t\tしゃしん\n写真\n");
  const std::vector<double> w = weights_of(&b.a, s.set);
  const double expected[] = {
      1.0,                    // ab
      1.0 + 20 * 0.15,        // as: a slow character
      1.0 + 20 * 0.02 + 1.0,  // er: the confusion e -> r with both characters
      1.0 + 20 * 0.02,        // e alone
      1.0,                    // op: a confusion seen too rarely, 2 % errors
      1.0,                    // at: t is not slow enough to add weight
      1.0 + 20 * 0.17,        // しゃしん holds the weak unit
      1.0 + 20 * 0.17,        // 写真 by its reading
      1.0,                    // 写真 without a reading
  };
  ASSERT_EQ(w.size(), std::size(expected));
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], expected[i], 1e-12) << i;

  // Draws as the practice flow makes them, from a fixed 30-bit sequence.
  std::mt19937 rng(30);
  std::vector<int> drawn(w.size(), 0);
  for (int i = 0; i < 20000; ++i) {
    const double fraction = static_cast<double>(rng() & 0x3FFFFFFF) / (1 << 30);
    ++drawn[weak_weighted_pick(w, fraction)];
  }
  const double total = std::accumulate(w.begin(), w.end(), 0.0);
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_NEAR(drawn[i] / 20000.0, w[i] / total, 0.01) << i;
  }
  EXPECT_GT(drawn[1], 3 * drawn[0]);  // the slow key
  EXPECT_GT(drawn[2], 2 * drawn[0]);  // the confusion pair
  EXPECT_GT(drawn[2], drawn[3]);      // both characters beat the wrong one alone

  const WeakNoticeTargets t = weak_notice_targets(&b.a);
  ASSERT_EQ(t.weak.count, 1u);
  EXPECT_EQ(t.weak.code_points[0], u'e');
  ASSERT_EQ(t.slow_count, 1u);
  EXPECT_EQ(t.slow[0], u's');
  ASSERT_EQ(t.pair_count, 1u);
  EXPECT_EQ(t.pairs[0].expected, u'e');
  EXPECT_EQ(t.pairs[0].typed_as, u'r');
  EXPECT_EQ(t.pairs[0].count, 5);
  ASSERT_EQ(t.kana_count, 1u);
  EXPECT_STREQ(t.kana[0], "しゃ");
  const WeakNoticeTargets none = weak_notice_targets(nullptr);
  EXPECT_EQ(none.weak.count + none.slow_count + none.pair_count + none.kana_count, 0u);
}

TEST(WeakWeights, NoticeTargetsRankSlowCharactersAndPairs) {
  Built b;
  const std::int64_t means[] = {300, 130, 200, 126, 400, 100, 100, 100, 100, 100};
  std::uint32_t cp = 'a';
  for (std::int64_t mean : means) {
    CharStat c = ch(cp, 100, 0);
    c.timed = 10;
    c.time_ms = 10 * mean;
    // Confusions counted 3..8 times; two share the count 5.
    c.typed_as = 'z';
    c.typed_as_count = 3 + (cp - 'a') % 6;
    if (cp == 'g') c.typed_as_count = 5;
    b.chars.push_back(c);
    ++cp;
  }
  b.seal();
  b.a.char_median_ms = 100;
  const WeakNoticeTargets t = weak_notice_targets(&b.a);
  // 4x, 3x, 2x, 1.3x; 1.26x (d) is above 1.25 too.
  const std::uint32_t slow[] = {'e', 'a', 'c', 'b', 'd'};
  ASSERT_EQ(t.slow_count, std::size(slow));
  for (std::uint32_t i = 0; i < t.slow_count; ++i) EXPECT_EQ(t.slow[i], slow[i]) << i;
  // Counts a..j: 3 4 5 6 7 8 5 4 5 6 -> 8 (f), 7 (e), 6 (d), 6 (j).
  const std::uint32_t pairs[] = {'f', 'e', 'd', 'j'};
  ASSERT_EQ(t.pair_count, kWeakPairLimit);
  for (std::uint32_t i = 0; i < t.pair_count; ++i) EXPECT_EQ(t.pairs[i].expected, pairs[i]) << i;
}

}  // namespace
