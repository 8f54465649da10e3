// Kana matcher: exercises typed key by key on the kana arrangement, ゛ and ゜
// as keys of their own, the guide, where each key is recorded, and every word
// of the romaji word list that kana input can type.
#include "core/kana_matcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"

namespace {

// Decodes the text so that one element is one key: an index into the result counts keys, while an
// index into the literal would count UTF-8 bytes.
std::u32string keys_of(const char* utf8) {
  const std::vector<std::uint32_t> cps = text_code_points(utf8);
  return std::u32string(cps.begin(), cps.end());
}

// A constructor cannot leave through gtest's ASSERT macros, so a load that fails is reported with
// its text and the test runs on.
struct Loaded {
  KanaMatcher m;
  explicit Loaded(const char* text) {
    EXPECT_EQ(kana_matcher_load(&m, text_code_points(text)), StatusOk) << text;
  }
  // Returns the index of the first refused key and feeds nothing after it, or -1 when every key
  // was accepted, which includes an empty run.
  int feed(const std::u32string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!kana_matcher_feed(&m, keys[i]).accepted) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST(KanaMatcher, ExercisesKeyByKey) {
  struct Case {
    const char* text;
    const char* keys;  // the kana of the keys, in order
    int refused;       // index of the first refused key, -1 for none
    bool complete;
  };
  const Case cases[] = {
      {"さくら", "さくら", -1, true},
      {"がっこう", "か゛っこう", -1, true},
      {"がっこう", "がっこう", 0, false},  // が is two keys
      {"ぱん", "は゜ん", -1, true},
      {"ぱん", "は゛ん", 1, false},
      {"ヴァイオリン", "う゛ぁいおりん", -1, true},
      {"コーヒー", "こーひー", -1, true},
      {"コーヒー", "コーヒー", -1, true},    // a key given in katakana counts as hiragana
      {"でんしゃ", "て゛んしや", 4, false},  // ゃ is the shifted key, not や
      {"「はい」、ね。", "「はい」、ね。", -1, true},
      {"ひらがな・かたかな", "ひらか゛な・かたかな", -1, true},
      {"を", "を", -1, true},
      {"あ　い", "あ い", -1, true},
      {"ばんごう", "は゛んこ゛う", -1, true},
      {"ぷ", "ふ゜", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.keys);
    Loaded l(c.text);
    const std::u32string keys = keys_of(c.keys);
    EXPECT_EQ(l.feed(keys), c.refused);
    EXPECT_EQ(kana_matcher_complete(&l.m), c.complete);
    // A refused key must leave no trace. For ぱん typed as は゛ん, the ゛ at index 1 is refused; feeding
    // it once more has to be refused again, and the typed text has to stay は.
    if (c.refused >= 0) {
      const std::string typed(kana_matcher_typed(&l.m));
      EXPECT_EQ(l.feed(keys.substr(c.refused, 1)), 0);
      EXPECT_EQ(kana_matcher_typed(&l.m), typed);
    }
  }
}

TEST(KanaMatcher, GuideAndTheKanaInProgress) {
  struct Case {
    const char* text;
    const char* keys;
    const char* typed;
    const char* todo;
    const char* pending;
    // Counts the finished kana of the text, not keys: がっこう after か is still 0, because が waits for
    // ゛, and キャベツ after きゃ is 2.
    std::uint32_t done;
  };
  const Case cases[] = {
      {"がっこう", "", "", "か゛っこう", "", 0},     {"がっこう", "か", "か", "゛っこう", "か", 0},
      {"がっこう", "か゛", "か゛", "っこう", "", 1}, {"ぱん", "は゜ん", "は゜ん", "", "", 2},
      {"キャベツ", "きゃ", "きゃ", "へ゛つ", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + c.keys);
    Loaded l(c.text);
    EXPECT_EQ(l.feed(keys_of(c.keys)), -1);
    EXPECT_EQ(kana_matcher_typed(&l.m), c.typed);
    EXPECT_EQ(kana_matcher_todo(&l.m), c.todo);
    EXPECT_EQ(kana_matcher_pending(&l.m), c.pending);
    EXPECT_EQ(kana_matcher_done(&l.m), c.done);
    // The next key has to be the first of the remaining keys, and 0 once none remain.
    const std::u32string todo = keys_of(c.todo);
    EXPECT_EQ(kana_matcher_next_key(&l.m), todo.empty() ? 0u : todo[0]);
  }
}

// ぎゃ is judged as one unit, so き, ゛ and ゃ are all recorded at position 0, and く follows at 2, the
// index of its own kana in the text. The refused く is recorded at 0 too, where ゛ was expected.
TEST(KanaMatcher, RecordsEachKeyUnderItsUnit) {
  Loaded l("ぎゃくてん");
  struct Key {
    char32_t key;
    bool accepted;
    std::uint32_t pos;
    char32_t expected;
  };
  const Key keys[] = {
      {U'き', true, 0, U'き'}, {U'く', false, 0, U'゛'}, {U'゛', true, 0, U'゛'},
      {U'ゃ', true, 0, U'ゃ'}, {U'く', true, 2, U'く'},  {U'て', true, 3, U'て'},
      {U'ん', true, 4, U'ん'},
  };
  for (const Key& k : keys) {
    const KeyVerdict v = kana_matcher_feed(&l.m, k.key);
    EXPECT_EQ(v.accepted, k.accepted);
    EXPECT_EQ(v.pos, k.pos);
    EXPECT_EQ(v.expected, static_cast<std::uint32_t>(k.expected));
  }
  EXPECT_TRUE(kana_matcher_complete(&l.m));
  // A finished text refuses further keys, even one equal to its last.
  EXPECT_EQ(kana_matcher_feed(&l.m, U'ん').accepted, false);
  // Backspace gives the keys back in turn, with what was recorded for them.
  KeyVerdict v{};
  std::uint32_t key = 0;
  ASSERT_TRUE(kana_matcher_back(&l.m, &v, &key));
  EXPECT_EQ(key, static_cast<std::uint32_t>(U'ん'));
  EXPECT_EQ(v.pos, 4u);
  // Six keys were accepted, so after the first Backspace five more succeed and the next finds
  // nothing. The refused く is not among the keys given back.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(kana_matcher_back(&l.m, nullptr, nullptr));
  EXPECT_FALSE(kana_matcher_back(&l.m, &v, &key));
  EXPECT_EQ(kana_matcher_typed(&l.m), "");
  EXPECT_EQ(kana_matcher_todo(&l.m), "き゛ゃくてん");
}

TEST(KanaMatcher, TypeableTexts) {
  struct Case {
    const char* text;
    bool typeable;
  };
  const Case cases[] = {
      {"かな", true}, {"カタカナ", true}, {"ゔ", true},  {"「」、。・ー", true},
      {"゛゜", true}, {"漢字", false},    {"ゎ", false}, {"abc", false},
      {"１", false},  {"ゐ", false},      {"ヵ", false}, {"", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> cps = text_code_points(c.text);
    EXPECT_EQ(kana_text_typeable(cps), c.typeable) << c.text;
    // Loading has to agree with the typeable check for each text, the empty one included, which
    // both refuse.
    KanaMatcher m;
    EXPECT_EQ(kana_matcher_load(&m, cps), c.typeable ? StatusOk : StatusInvalidArgument) << c.text;
  }
}

// The keys of a word, from Unicode's own decomposition of the voiced kana
// (the base kana is the code point before, or two before for ゜).
std::u32string reference_keys(const std::u32string& word) {
  const std::u32string voiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
  const std::u32string semi = U"ぱぴぷぺぽ";
  std::u32string out;
  for (char32_t c : word) {
    // Katakana is folded first, so that ガ is found among the voiced kana and ヴ reaches the branch
    // for ゔ. ー lies outside the range and stays as it is.
    if (c >= U'ァ' && c <= U'ヶ') c -= 0x60;
    if (c == U'　') c = U' ';
    if (voiced.find(c) != std::u32string::npos) {
      out += static_cast<char32_t>(c - 1);
      out += U'゛';
    } else if (semi.find(c) != std::u32string::npos) {
      out += static_cast<char32_t>(c - 2);
      out += U'゜';
    } else if (c == U'ゔ') {
      // Written out because う is not the code point just before ゔ, so the subtraction used for the
      // other voiced kana would give a different kana.
      out += U"う゛";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(KanaMatcher, EveryWordOfTheListThatKanaInputTypes) {
  std::ifstream in(TAPWISE_ROMAJI_WORDS);
  // The last two, が and ぱ, are not keys of the arrangement. The reference splits them into two
  // keys each, so they have to be refused at every place.
  const std::u32string alphabet =
      U"ぬふあうえおやゆよわほへーたていすかんなにらせ゛゜ちとしはきくまのりれけむ"
      U"つさそひこみもねるめろぁぃぅぇぉゃゅょをっ「」、。・ がぱ";
  int typed_words = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::uint32_t> cps = text_code_points(line);
    if (!kana_text_typeable(cps)) continue;
    SCOPED_TRACE(line);
    ++typed_words;
    Loaded l(line.c_str());
    const std::u32string keys = reference_keys(std::u32string(cps.begin(), cps.end()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The wrong keys are tried before the right one at each place, so the right key is accepted
      // only if none of them moved the matcher.
      for (char32_t wrong : alphabet) {
        if (wrong == keys[i]) continue;
        ASSERT_FALSE(kana_matcher_feed(&l.m, wrong).accepted);
      }
      ASSERT_TRUE(kana_matcher_feed(&l.m, keys[i]).accepted) << i;
      ASSERT_EQ(kana_matcher_complete(&l.m), i + 1 == keys.size());
    }
  }
  // Without this bound, a word list that cannot be opened would yield no lines and the test would
  // pass having checked nothing.
  EXPECT_GE(typed_words, 300);
}

}  // namespace
