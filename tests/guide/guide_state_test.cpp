// The guide's state from a learner's figures: confidence, the included keys
// and their growth, the focus, and the confusions and transitions drilled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "guide/guide_state.h"

namespace {

// Figures of a key: `timed` correct tries at `kpm` keys per minute, among
// `tries` tries with `errors` wrong.
RecentKey figures(std::uint32_t key, double kpm, std::int64_t timed = 40, std::int64_t tries = 40,
                  std::int64_t errors = 0) {
  return {key, tries, errors, timed, static_cast<std::int64_t>(timed * 60000.0 / kpm + 0.5)};
}

RecentKeys recent(std::vector<RecentKey> keys) {
  RecentKeys r;
  r.keys = std::move(keys);
  std::sort(r.keys.begin(), r.keys.end(),
            [](const RecentKey& a, const RecentKey& b) { return a.key < b.key; });
  return r;
}

// The first `n` keys of the English order at `kpm` each.
std::vector<RecentKey> english_at(std::uint32_t n, double kpm) {
  std::vector<RecentKey> keys;
  for (std::uint32_t i = 0; i < n; ++i)
    keys.push_back(figures(guide_order(GuideInputEnglish).keys[i], kpm));
  return keys;
}

GuideState compute(GuideInput input, const RecentKeys& r, GuideSettings settings = {},
                   std::uint32_t extra = 0) {
  GuideState s;
  guide_state_compute(input, r, settings, extra, &s);
  return s;
}

const GuideKey& key_of(const GuideState& s, char32_t key) {
  return s.keys[static_cast<std::size_t>(guide_key_index(s.input, key))];
}

TEST(GuideState, ANewLearnerStartsWithTheStartSetAndItsFirstKeyInFocus) {
  const GuideState s = compute(GuideInputEnglish, RecentKeys{});
  EXPECT_EQ(s.included, 8u);
  EXPECT_EQ(s.recorded, 0u);
  EXPECT_EQ(s.focus, 0u);
  EXPECT_EQ(s.learned, 0u);
  EXPECT_DOUBLE_EQ(s.target, 35);
  EXPECT_EQ(s.keys.size(), 26u);
  EXPECT_TRUE(s.keys[7].included);
  EXPECT_FALSE(s.keys[8].included);
  EXPECT_DOUBLE_EQ(s.keys[0].speed, -1);
  EXPECT_DOUBLE_EQ(s.keys[0].confidence, 0);
}

TEST(GuideState, ConfidenceIsSpeedOverTargetOnceThereAreEnoughSamples) {
  const RecentKeys r =
      recent({figures('f', 350), figures('j', 175), figures('d', 87.5), figures('k', 350, 5, 5)});
  const GuideState s = compute(GuideInputEnglish, r);
  EXPECT_NEAR(key_of(s, 'f').confidence, 2.0, 1e-3);
  EXPECT_NEAR(key_of(s, 'f').speed, 70, 0.01);  // wpm
  EXPECT_NEAR(key_of(s, 'j').confidence, 1.0, 1e-3);
  EXPECT_TRUE(key_of(s, 'j').learned);
  EXPECT_NEAR(key_of(s, 'd').confidence, 0.5, 1e-3);
  // Five samples count half.
  EXPECT_NEAR(key_of(s, 'k').confidence, 1.0, 1e-3);
  EXPECT_NEAR(key_of(s, 'k').speed, 70, 0.05);
  // A target of 70 wpm halves every confidence.
  GuideSettings fast;
  fast.target = 70;
  EXPECT_NEAR(key_of(compute(GuideInputEnglish, r, fast), 'f').confidence, 1.0, 1e-3);
  // Out of range: the default.
  fast.target = 5000;
  EXPECT_DOUBLE_EQ(compute(GuideInputEnglish, r, fast).target, 35);
}

TEST(GuideState, AccuracyOptionCapsTheConfidenceOfInaccurateKeys) {
  const RecentKeys r = recent({figures('f', 350, 40, 100, 10), figures('j', 350, 40, 100, 2),
                               figures('d', 350, 40, 100, 0)});
  GuideSettings settings;
  const GuideState speed_only = compute(GuideInputEnglish, r, settings);
  EXPECT_NEAR(key_of(speed_only, 'f').confidence, 2.0, 1e-3);
  EXPECT_NEAR(key_of(speed_only, 'f').accuracy, 90, 1e-9);
  settings.require_accuracy = true;
  const GuideState s = compute(GuideInputEnglish, r, settings);
  EXPECT_NEAR(key_of(s, 'f').confidence, 0.5, 1e-9);  // 10 % errors against 5 %
  EXPECT_FALSE(key_of(s, 'f').learned);
  EXPECT_NEAR(key_of(s, 'j').confidence, 2.0, 1e-3);  // 2 %: the speed decides
  EXPECT_NEAR(key_of(s, 'd').confidence, 2.0, 1e-3);
  EXPECT_DOUBLE_EQ(key_of(s, 'k').confidence, 0);
}

TEST(GuideState, NextKeyAddedOnceEveryIncludedKeyIsLearned) {
  // Seven of the eight start keys at the target: nothing is added.
  std::vector<RecentKey> keys = english_at(7, 200);
  keys.push_back(figures('e', 150));
  GuideState s = compute(GuideInputEnglish, recent(keys));
  EXPECT_EQ(s.included, 8u);
  EXPECT_EQ(s.learned, 7u);
  EXPECT_EQ(s.keys[s.focus].key, U'e');
  // All eight: g comes in and, without figures, is the focus.
  s = compute(GuideInputEnglish, recent(english_at(8, 200)));
  EXPECT_EQ(s.included, 9u);
  EXPECT_EQ(s.keys[s.focus].key, U'g');
  // Keys are added one at a time, each when the ones before are learned,
  // even where the history already knows the later keys.
  s = compute(GuideInputEnglish, recent(english_at(12, 200)));
  EXPECT_EQ(s.included, 13u);
  EXPECT_EQ(s.learned, 12u);
  s = compute(GuideInputEnglish, recent(english_at(26, 200)));
  EXPECT_TRUE(s.all_included());
  EXPECT_EQ(s.learned, 26u);
}

TEST(GuideState, RecordedLessonKeepsItsKeysWhenConfidenceDrops) {
  // The newest lesson had 12 keys; its keys slowed down since: they stay.
  RecentKeys r = recent(english_at(12, 100));
  r.newest_session = 7;
  char hex[kHashHexSize];
  text_hash_hex(guide_set_version(GuideInputEnglish, 12), hex);
  r.newest_set_version = hex;
  GuideState s = compute(GuideInputEnglish, r);
  EXPECT_EQ(s.recorded, 12u);
  EXPECT_EQ(s.included, 12u);
  // A set version of another order or a damaged one counts as none.
  r.newest_set_version = "zz";
  EXPECT_EQ(compute(GuideInputEnglish, r).included, 8u);
  text_hash_hex(guide_set_version(GuideInputKana, 12), hex);
  r.newest_set_version = hex;
  EXPECT_EQ(compute(GuideInputEnglish, r).recorded, 0u);
}

TEST(GuideState, SkipAddsKeysAndFocusFollowsTheWeakestOrTheLearnersPick) {
  std::vector<RecentKey> keys = english_at(8, 200);
  keys[3] = figures('k', 150);
  GuideState s = compute(GuideInputEnglish, recent(keys));
  EXPECT_EQ(s.keys[s.focus].key, U'k');
  EXPECT_FALSE(s.focus_by_hand);
  // Skipping adds the next key, which then has the focus.
  s = compute(GuideInputEnglish, recent(keys), {}, 1);
  EXPECT_EQ(s.included, 9u);
  EXPECT_EQ(s.keys[s.focus].key, U'g');
  s = compute(GuideInputEnglish, recent(keys), {}, 100);
  EXPECT_TRUE(s.all_included());
  // A focus picked by hand holds while its key is included.
  GuideSettings pick;
  pick.focus_key = 'a';
  s = compute(GuideInputEnglish, recent(keys), pick);
  EXPECT_EQ(s.keys[s.focus].key, U'a');
  EXPECT_TRUE(s.focus_by_hand);
  pick.focus_key = 'q';
  s = compute(GuideInputEnglish, recent(keys), pick);
  EXPECT_EQ(s.keys[s.focus].key, U'k');
  EXPECT_FALSE(s.focus_by_hand);
}

TEST(GuideState, ConfusionsOfIncludedKeysMostFrequentFirstOncePerPair) {
  RecentKeys r;
  r.confusions = {{'f', 'j', 9}, {'j', 'f', 8}, {'d', 'q', 7}, {'s', 'l', 6}, {'k', 'k', 5},
                  {'a', 'e', 4}, {'l', 'a', 3}, {'e', 's', 3}, {'e', 'l', 2}};
  const GuideState s = compute(GuideInputEnglish, r);
  ASSERT_EQ(s.confusions.size(), 4u);
  const std::pair<std::uint32_t, std::uint32_t> want[] = {
      {'f', 'j'}, {'s', 'l'}, {'a', 'e'}, {'l', 'a'}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.confusions[i].first, want[i].first) << i;
    EXPECT_EQ(s.confusions[i].second, want[i].second) << i;
  }
}

TEST(GuideState, SlowTransitionsAgainstTheLearnersMedian) {
  RecentKeys r;
  // Mean times 100, 110, 120, 200 (slow), 300 (slow), and a slow pair with
  // too few samples and one with a key not yet included.
  r.transitions = {{'a', 's', 20, 2000}, {'s', 'd', 20, 2200}, {'d', 'f', 20, 2400},
                   {'f', 'j', 20, 4000}, {'j', 'k', 20, 6000}, {'k', 'l', 9, 9000},
                   {'l', 'q', 20, 9000}};
  const GuideState s = compute(GuideInputEnglish, r);
  ASSERT_EQ(s.transitions.size(), 2u);
  EXPECT_EQ(s.transitions[0].first, U'j');
  EXPECT_DOUBLE_EQ(s.transitions[0].mean_ms, 300);
  EXPECT_EQ(s.transitions[1].first, U'f');
}

TEST(GuideState, JapaneseInputsHaveTheirOwnOrdersAndTargets) {
  GuideState s = compute(GuideInputRomaji, recent({figures('a', 350)}));
  EXPECT_EQ(s.included, 7u);
  EXPECT_DOUBLE_EQ(s.target, 175);
  EXPECT_NEAR(key_of(s, 'a').confidence, 2.0, 1e-3);
  EXPECT_NEAR(key_of(s, 'a').speed, 350, 0.1);  // keys per minute
  s = compute(GuideInputKana, recent({figures(U'し', 240)}));
  EXPECT_EQ(s.included, 8u);
  EXPECT_NEAR(key_of(s, U'し').confidence, 2.0, 1e-3);
}

}  // namespace
