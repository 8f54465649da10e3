// The key orders against the built-in word lists, the keys of a word in
// each input, and the set version that records a lesson's keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/romaji_matcher.h"
#include "guide/guide_keys.h"
#include "guide/guide_word_data.h"
#include "guide/guide_words.h"

namespace {

// Checks the guide's key orders, word index and set versions by going from one form to another and
// comparing the results: word to keys, index to key mask, key count to version and back. Several
// tests loop over kInputs, so an input missing from it escapes them. The two helpers turn key
// indices into text, which lets expected values stand as plain strings. The tests share no built
// state; those that need a word index build their own.
constexpr GuideInput kInputs[] = {GuideInputEnglish, GuideInputRomaji, GuideInputKana};

// Each element of keys is an index into the input's order, not a character, so it is looked up
// there before its text is appended.
std::string keys_text(GuideInput input, const std::vector<std::uint8_t>& keys) {
  std::string s;
  for (const std::uint8_t k : keys) s += guide_key_text(guide_order(input).keys[k]);
  return s;
}

// A refused word comes back as the text "(none)", so the case table can expect a refusal in the
// same column as a spelling.
std::string word_keys(GuideInput input, const char* word) {
  std::vector<std::uint8_t> keys;
  if (!guide_word_keys(input, word, &keys)) return "(none)";
  return keys_text(input, keys);
}

TEST(GuideKeys, OrdersHoldDistinctKeysThatTheWordListsNeed) {
  for (const GuideInput input : kInputs) {
    SCOPED_TRACE(guide_input_tag(input));
    const GuideOrder order = guide_order(input);
    // The set drops duplicates, so its size equals the order's only when no key is listed twice.
    const std::set<std::uint32_t> distinct(order.keys.begin(), order.keys.end());
    EXPECT_EQ(distinct.size(), order.keys.size());
    for (std::size_t i = 0; i < order.keys.size(); ++i)
      EXPECT_EQ(guide_key_index(input, order.keys[i]), static_cast<int>(i));

    GuideWordIndex index;
    ASSERT_EQ(guide_word_index_build(input, &index), StatusOk);
    // Every word of the list is typed by the whole order, and every key of
    // the order types some word: none is introduced for nothing.
    EXPECT_EQ(index.left_out, 0u);
    // Bit k stands for key k of the order. OR-ing the words' masks collects the keys in use, and
    // the result must have all the low bits set: for an order of 3 keys, (1 << 3) - 1 = 7. The
    // shift is defined only while the order has fewer keys than the mask has bits.
    GuideKeyMask used = 0;
    for (const GuideWord& w : index.words) used |= w.mask;
    EXPECT_EQ(used, (GuideKeyMask{1} << order.keys.size()) - 1);
    // typeable is indexed by the number of included keys, so its last entry belongs to the whole
    // order and must count all the words.
    EXPECT_EQ(index.typeable.back(), index.words.size());
    // The first lessons are made of real words.
    EXPECT_GE(index.typeable[order.start_count], 50u);
  }
}

TEST(GuideKeys, WordListsHoldThousandsOfWordsEach) {
  EXPECT_GE(kGuideEnglishWordCount, 3000u);
  EXPECT_GE(kGuideJapaneseWordCount, 3000u);
  EXPECT_GT(kGuideEnglishCommonCount, 1000u);
  EXPECT_LT(kGuideEnglishCommonCount, kGuideEnglishWordCount);
}

TEST(GuideKeys, KeysOfAWordInEachInput) {
  struct Case {
    GuideInput input;
    const char* word;
    const char* keys;
  } cases[] = {
      {GuideInputEnglish, "flask", "flask"},
      {GuideInputEnglish, "Flask", "(none)"},  // lower case only
      {GuideInputEnglish, "don't", "(none)"},
      // Romaji: the preferred spelling the guide shows before any key.
      {GuideInputRomaji, "しゃしん", "shashinn"},
      {GuideInputRomaji, "がっこう", "gakkou"},
      {GuideInputRomaji, "センター", "senta-"},
      {GuideInputRomaji, "ちず", "chizu"},
      {GuideInputRomaji, "東京", "(none)"},
      // Kana: voiced kana are the kana key and ゛.
      {GuideInputKana, "がっこう", "か゛っこう"},
      {GuideInputKana, "パン", "は゜ん"},
      {GuideInputKana, "きょう", "きょう"},
      {GuideInputKana, "abc", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(word_keys(c.input, c.word), c.keys) << c.word;
}

TEST(GuideKeys, RomajiKeysAreTheGuidesFirstSpelling) {
  GuideWordIndex index;
  ASSERT_EQ(guide_word_index_build(GuideInputRomaji, &index), StatusOk);
  // Samples the words at 0, 37, 74 and so on. The keys stored in the index must match what a
  // freshly loaded matcher shows as still to type.
  for (std::size_t i = 0; i < index.words.size(); i += 37) {
    const GuideWord& w = index.words[i];
    RomajiMatcher matcher;
    const std::vector<std::uint32_t> cps = text_code_points(w.text);
    ASSERT_EQ(romaji_matcher_load(&matcher, cps), StatusOk) << w.text;
    const std::vector<std::uint8_t> keys(index.keys_of(w).begin(), index.keys_of(w).end());
    EXPECT_EQ(keys_text(GuideInputRomaji, keys), romaji_matcher_todo(&matcher)) << w.text;
  }
}

TEST(GuideKeys, SetVersionTellsTheKeyCount) {
  for (const GuideInput input : kInputs) {
    const auto total = static_cast<std::uint32_t>(guide_order(input).keys.size());
    // Collects the versions for 1 to total keys; two counts with the same version would leave the
    // set smaller than total.
    std::set<ExerciseHash> versions;
    for (std::uint32_t n = 1; n <= total; ++n) {
      versions.insert(guide_set_version(input, n));
      EXPECT_EQ(guide_count_of_version(input, guide_set_version(input, n)), n);
    }
    EXPECT_EQ(versions.size(), total);
    // A number that is no version of this input yields 0, which cannot be mistaken for a key count
    // because counts start at 1.
    EXPECT_EQ(guide_count_of_version(input, 12345), 0u);
  }
  // The English and Japanese orders never share a version.
  EXPECT_EQ(guide_count_of_version(GuideInputRomaji, guide_set_version(GuideInputEnglish, 8)), 0u);
}

TEST(GuideKeys, RecordedAsTheirOwnSetsAndInputs) {
  EXPECT_STREQ(guide_set_id(GuideInputEnglish), "guided:en");
  // Romaji and kana share one set id, so the input method checked below is what tells their
  // records apart.
  EXPECT_STREQ(guide_set_id(GuideInputRomaji), "guided:ja");
  EXPECT_STREQ(guide_set_id(GuideInputKana), "guided:ja");
  EXPECT_EQ(guide_input_method(GuideInputEnglish), InputMethodText);
  EXPECT_EQ(guide_input_method(GuideInputRomaji), InputMethodRomaji);
  EXPECT_EQ(guide_input_method(GuideInputKana), InputMethodKana);
  for (const GuideInput input : kInputs) {
    const double d = guide_default_target(input);
    EXPECT_GE(d, guide_min_target(input));
    EXPECT_LE(d, guide_max_target(input));
    // Converting the default target to keys per minute and back must give the same number. For
    // English, 35 becomes 175, which is five keys to the unit.
    EXPECT_DOUBLE_EQ(guide_speed_in_unit(input, guide_keys_per_minute(input, d)), d);
  }
  EXPECT_DOUBLE_EQ(guide_keys_per_minute(GuideInputEnglish, 35), 175);
}

}  // namespace
