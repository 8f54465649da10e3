// Explanations for a stuck learner: each case of romaji and kana input from a
// table of texts and the keys a learner typed, and the session's count of
// refused keys in a row that decides when the explanation is shown.
#include "core/stuck_hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kana_matcher.h"
#include "core/practice_session.h"
#include "core/romaji_matcher.h"
#include "core/text.h"

namespace {

std::string kana_of(const StuckHint& h) {
  std::string out;
  for (std::uint32_t cp : h.kana) {
    if (cp == 0) break;
    char utf8[4];
    out.append(utf8, text_encode_code_point(cp, utf8));
  }
  return out;
}

std::string keys_of(const StuckHint& h) {
  std::string out;
  for (std::uint32_t cp : h.keys) {
    if (cp == 0) break;
    char utf8[4];
    out.append(utf8, text_encode_code_point(cp, utf8));
  }
  return out;
}

struct Case {
  const char* text;
  const char* typed;  // the keys; the last is the refused one
  StuckKind kind;
  const char* kana;      // what the explanation names
  const char* spelling;  // romaji: the keys it gives; kana input: the keys of the kana
};

// Feeds all but the last key (each must be accepted), then explains the last
// (which must be refused).
StuckHint romaji_hint(const Case& c) {
  const std::vector<std::uint32_t> text = text_code_points(c.text);
  RomajiMatcher m;
  EXPECT_EQ(romaji_matcher_load(&m, text), StatusOk);
  const std::string typed = c.typed;
  for (std::size_t i = 0; i + 1 < typed.size(); ++i) {
    EXPECT_EQ(romaji_matcher_reserve(&m), StatusOk);
    EXPECT_TRUE(romaji_matcher_feed(&m, static_cast<unsigned char>(typed[i])).accepted)
        << "key " << i;
  }
  const auto refused = static_cast<unsigned char>(typed.back());
  EXPECT_EQ(romaji_matcher_reserve(&m), StatusOk);
  EXPECT_FALSE(romaji_matcher_feed(&m, refused).accepted);
  return stuck_hint_romaji(&m, text, refused);
}

TEST(StuckHint, RomajiCases) {
  const Case cases[] = {
      // ん typed as one n before a vowel: the n went to the vowel.
      {"ふんおくれ", "huno", StuckDoubleN, "んお", "nno"},
      // ん typed as nn before な行: the nn was ん, and に lost its n.
      {"こんにちは", "konni", StuckDoubleN, "んに", "nnni"},
      // ... or typed as one n: the n went to に.
      {"こんにちは", "koni", StuckDoubleN, "んに", "nnni"},
      {"コンニャク", "kony", StuckDoubleN, "ンニャ", "nnnya"},
      {"きんようび", "kiny", StuckDoubleN, "んよ", "nnyo"},
      {"みかん", "mikanq", StuckFinalN, "ん", "nn"},
      // Small っ: the consonant not doubled, or spelt as tu.
      {"きって", "kite", StuckSmallTsu, "って", "tte"},
      {"がっこう", "gako", StuckSmallTsu, "っこ", "kko"},
      {"がっこう", "gat", StuckSmallTsu, "っこ", "kko"},
      {"まっちゃ", "mach", StuckSmallTsu, "っちゃ", "ccha"},
      {"あっ", "at", StuckSmallTsu, "っ", "xtu"},
      // The kana in progress and its spelling.
      {"ほんをよむ", "honno", StuckSpelling, "を", "wo"},
      {"こんにちは", "konnnitiw", StuckSpelling, "は", "ha"},
      {"しゃしん", "shy", StuckSpelling, "しゃ", "sha"},
      {"ぢめん", "j", StuckSpelling, "ぢ", "di"},
      // A space where the text has none.
      {"ねこいぬ", "neko ", StuckSpace, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " typed " + c.typed);
    const StuckHint h = romaji_hint(c);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(kana_of(h), c.kana);
    EXPECT_STREQ(h.spelling, c.spelling);
  }
}

TEST(StuckHint, KanaInputCases) {
  const Case cases[] = {
      {"がっこう", "かか", StuckKanaKeys, "が", "か゛"},
      {"でんしゃ", "て゛んしや", StuckKanaKeys, "ゃ", "ゃ"},
      {"ぱん", "は゛", StuckKanaKeys, "ぱ", "は゜"},
      {"コーヒー", "こう", StuckKanaKeys, "ー", "ー"},
      {"ねこいぬ", "ねこ ", StuckSpace, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " typed " + c.typed);
    const std::vector<std::uint32_t> text = text_code_points(c.text);
    const std::vector<std::uint32_t> keys = text_code_points(c.typed);
    KanaMatcher m;
    ASSERT_EQ(kana_matcher_load(&m, text), StatusOk);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
      EXPECT_TRUE(kana_matcher_feed(&m, keys[i]).accepted) << "key " << i;
    EXPECT_FALSE(kana_matcher_feed(&m, keys.back()).accepted);
    const StuckHint h = stuck_hint_kana(&m, text, keys.back());
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(kana_of(h), c.kana);
    EXPECT_EQ(keys_of(h), c.spelling);
  }
}

TEST(StuckHint, KatakanaTextIsNamedAsWritten) {
  const StuckHint h = romaji_hint({"コンニチハ", "koni", StuckDoubleN, "", ""});
  EXPECT_EQ(h.kind, StuckDoubleN);
  EXPECT_EQ(kana_of(h), "ンニ");
  EXPECT_STREQ(h.spelling, "nnni");
}

TEST(StuckHint, NothingToExplainAtTheEndOrWithoutMatcher) {
  EXPECT_EQ(stuck_hint_romaji(nullptr, {}, 'a').kind, StuckNone);
  EXPECT_EQ(stuck_hint_kana(nullptr, {}, 'a').kind, StuckNone);
  const std::vector<std::uint32_t> text = text_code_points("ね");
  RomajiMatcher m;
  ASSERT_EQ(romaji_matcher_load(&m, text), StatusOk);
  for (char k : std::string("ne")) {
    ASSERT_EQ(romaji_matcher_reserve(&m), StatusOk);
    romaji_matcher_feed(&m, static_cast<unsigned char>(k));
  }
  EXPECT_EQ(stuck_hint_romaji(&m, text, 'x').kind, StuckNone);
}

// A session of one exercise; keys are fed one by one at clock 0.
struct OneExercise {
  PracticeSessionPtr s;
  OneExercise(JudgeMode mode, InputMethod method, const char* text)
      : s(practice_session_create(mode)) {
    EXPECT_EQ(practice_session_set_input_method(s.get(), method), StatusOk);
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(
        practice_session_add_exercise(s.get(), cps.data(), static_cast<std::uint32_t>(cps.size())),
        StatusOk);
  }
  void keys(const std::string& keys) {
    for (char k : keys) {
      const Status st = practice_session_input_method(s.get()) == InputMethodText
                            ? practice_session_feed_char(s.get(), static_cast<unsigned char>(k), 0)
                            : practice_session_feed_key(s.get(), static_cast<unsigned char>(k), 0);
      ASSERT_EQ(st, StatusOk);
    }
  }
  void back() { ASSERT_EQ(practice_session_backspace(s.get(), 0), StatusOk); }
  StuckKind kind() const { return practice_session_stuck_hint(s.get()).kind; }
};

TEST(StuckHint, SessionExplainsFromTheSecondMissInARow) {
  OneExercise r(JudgeStrict, InputMethodRomaji, "ふんおくれ");
  r.keys("huno");
  EXPECT_EQ(r.kind(), StuckNone);  // one miss is a slip
  r.keys("o");
  EXPECT_EQ(r.kind(), StuckDoubleN);
  r.keys("n");  // the right key ends it
  EXPECT_EQ(r.kind(), StuckNone);
  r.keys("ox");
  EXPECT_EQ(r.kind(), StuckNone);  // a first miss again, at the next place
  r.keys("x");
  EXPECT_EQ(r.kind(), StuckSpelling);
}

TEST(StuckHint, SessionExplainsASpaceAtOnce) {
  OneExercise romaji(JudgeStrict, InputMethodRomaji, "ねこいぬ");
  romaji.keys("neko ");
  EXPECT_EQ(romaji.kind(), StuckSpace);
  OneExercise text(JudgeStrict, InputMethodText, "catdog");
  text.keys("cat ");
  EXPECT_EQ(text.kind(), StuckSpace);
  text.keys("d");
  EXPECT_EQ(text.kind(), StuckNone);
  text.keys("xx");
  EXPECT_EQ(text.kind(), StuckNone);  // text input has nothing more to say
}

TEST(StuckHint, KeepErrorsCountsTheRetriesNotTheKeysOverAStandingError) {
  OneExercise r(JudgeFree, InputMethodRomaji, "ふんおくれ");
  r.keys("hunoku");  // the o stands, k and u over it ask for Backspace
  EXPECT_EQ(r.kind(), StuckNone);
  r.back();
  r.back();
  r.back();
  r.keys("o");  // the same slip again
  EXPECT_EQ(r.kind(), StuckDoubleN);
  r.back();
  EXPECT_EQ(r.kind(), StuckDoubleN);  // deleting the slip leaves the place as it was
  r.back();                           // deleting the n moves the place back
  EXPECT_EQ(r.kind(), StuckNone);

  OneExercise text(JudgeFree, InputMethodText, "catdog");
  text.keys("cat ");
  EXPECT_EQ(text.kind(), StuckSpace);
  text.back();
  EXPECT_EQ(text.kind(), StuckSpace);
  text.back();
  EXPECT_EQ(text.kind(), StuckNone);
}

}  // namespace
