// Next-key advice: the keys lit for a character and the hint line, on both
// layouts and in both display languages.
#include "keyboard/keyboard_hint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "messages/messages.h"

namespace {

// One character on one layout in one language, with the advice expected for it. shift_kind is an
// int so that -1 can stand beside the KeyKind values.
struct HintCase {
  KeyboardLayoutId layout;
  DisplayLanguage language;
  std::uint32_t code_point;
  KeyKind highlight_kind;  // of the key lit as next key
  const char* highlight_label;
  int shift_kind;  // KeyKind of the Shift key lit, -1 for none
  const char* hint;
};

// The display language is shared by the whole process. The guard puts the old one back when its
// scope ends, also when a failed ASSERT leaves the test early, so other tests are not affected.
class LanguageGuard {
 public:
  // The old language is saved in the initialiser list, which runs before the body replaces it.
  explicit LanguageGuard(DisplayLanguage l) : saved_(display_language()) {
    set_display_language(l);
  }
  ~LanguageGuard() { set_display_language(saved_); }

 private:
  DisplayLanguage saved_;
};

TEST(KeyboardHint, KeysAndHintLines) {
  // The Shift key lit is the one on the other hand: 'A' is typed by the left pinky and takes the
  // right Shift, ':' by the right pinky and takes the left. The label "A" serves both cases of the
  // letter, so the Shift key alone tells them apart.
  const HintCase kCases[] = {
      {LayoutJis, LanguageJapanese, 'A', KeyKindCharacter, "A", KeyKindRightShift,
       "次のキー：右Shift ＋ A　（右手小指 ＋ 左手小指）"},
      {LayoutJis, LanguageEnglish, 'A', KeyKindCharacter, "A", KeyKindRightShift,
       "Next key: Right Shift + A   (right pinky + left pinky)"},
      {LayoutUs, LanguageEnglish, 'A', KeyKindCharacter, "A", KeyKindRightShift,
       "Next key: Right Shift + A   (right pinky + left pinky)"},
      {LayoutJis, LanguageJapanese, 'a', KeyKindCharacter, "A", -1, "次のキー：A　（左手小指）"},
      {LayoutUs, LanguageEnglish, 'a', KeyKindCharacter, "A", -1, "Next key: A   (left pinky)"},
      {LayoutJis, LanguageJapanese, ' ', KeyKindSpace, "", -1, "次のキー：スペース　（親指）"},
      {LayoutUs, LanguageEnglish, ' ', KeyKindSpace, "", -1, "Next key: Space   (thumb)"},
      {LayoutJis, LanguageJapanese, '_', KeyKindCharacter, "\\", KeyKindLeftShift,
       "次のキー：左Shift ＋ \\　（左手小指 ＋ 右手小指）"},
      {LayoutUs, LanguageEnglish, ':', KeyKindCharacter, ";", KeyKindLeftShift,
       "Next key: Left Shift + ;   (left pinky + right pinky)"},
      {LayoutJis, LanguageJapanese, 0xA5, KeyKindCharacter, "\xC2\xA5", -1,
       "次のキー：\xC2\xA5　（右手小指）"},
  };
  for (const HintCase& c : kCases) {
    // Must come before keyboard_next_key, because the hint line is composed in the language set at
    // that moment.
    LanguageGuard language(c.language);
    const KeyboardLayout* layout = keyboard_layout_get(c.layout);
    const KeyboardNextKey next = keyboard_next_key(layout, c.code_point);
    // ASSERT rather than EXPECT: a key of -1 would index before the start of the keys array on the
    // next line.
    ASSERT_GE(next.highlight_key, 0) << c.hint;
    EXPECT_EQ(layout->keys[next.highlight_key].kind, c.highlight_kind) << c.hint;
    EXPECT_STREQ(layout->keys[next.highlight_key].label, c.highlight_label) << c.hint;
    if (c.shift_kind < 0) {
      EXPECT_EQ(next.shift_key, -1) << c.hint;
    } else {
      ASSERT_GE(next.shift_key, 0) << c.hint;
      EXPECT_EQ(layout->keys[next.shift_key].kind, c.shift_kind) << c.hint;
    }
    EXPECT_EQ(next.hint, c.hint);
  }
}

TEST(KeyboardHint, NothingForCharactersWithoutAKey) {
  // Kana, kanji, the full-width space and letter A, zero and an emoji. The full-width forms are
  // not mapped to the ASCII characters they resemble, so they light no key either.
  for (std::uint32_t cp : {0x3042u, 0x65E5u, 0x3000u, 0xFF21u, 0u, 0x1F600u}) {
    for (KeyboardLayoutId id : {LayoutJis, LayoutUs}) {
      const KeyboardNextKey next = keyboard_next_key(keyboard_layout_get(id), cp);
      EXPECT_EQ(next.highlight_key, -1) << cp;
      EXPECT_EQ(next.shift_key, -1) << cp;
      EXPECT_EQ(next.hint, "") << cp;
    }
  }
  // A null layout is allowed and gives the same answer as a character without a key.
  EXPECT_EQ(keyboard_next_key(nullptr, 'a').highlight_key, -1);
}

TEST(KeyboardHint, KanaInputNamesTheKanaAndItsKey) {
  struct Case {
    DisplayLanguage language;
    std::uint32_t kana;
    const char* label;  // of the key lit
    int shift;          // a Shift key lit
    const char* hint;
  };
  // や and ゃ share the key labelled 7 and differ by Shift. The hint names the kana first and the
  // key's label in brackets, while Space is named without one.
  const Case cases[] = {
      {LanguageJapanese, 0x309B, "@", 0, "次のキー：゛（@）　（右手小指）"},
      {LanguageEnglish, 0x309B, "@", 0, "Next key: ゛ (@)   (right pinky)"},
      {LanguageJapanese, U'や', "7", 0, "次のキー：や（7）　（右手人差し指）"},
      {LanguageEnglish, U'ゃ', "7", 1,
       "Next key: Left Shift + ゃ (7)   (left pinky + right index finger)"},
      {LanguageEnglish, ' ', "", 0, "Next key: Space   (thumb)"},
  };
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  for (const Case& c : cases) {
    LanguageGuard language(c.language);
    const KeyboardNextKey next = keyboard_next_kana_key(jis, c.kana);
    ASSERT_GE(next.highlight_key, 0) << c.hint;
    EXPECT_STREQ(jis->keys[next.highlight_key].label, c.label) << c.hint;
    // Here shift is a plain yes or no; which Shift key is meant is checked through the hint text.
    EXPECT_EQ(next.shift_key >= 0, c.shift != 0) << c.hint;
    EXPECT_EQ(next.hint, c.hint);
  }
  EXPECT_EQ(keyboard_next_kana_key(jis, U'漢').highlight_key, -1);
  EXPECT_EQ(keyboard_next_kana_key(nullptr, U'か').hint, "");
}

TEST(KeyboardHint, StuckExplanations) {
  // Builds a StuckHint from literals. std::copy does not check lengths, so kana and keys must fit
  // the arrays they are copied into; the spelling is cut to leave the last element untouched.
  auto hint = [](StuckKind kind, std::u32string kana, const char* spelling,
                 std::u32string keys = {}) {
    StuckHint h;
    h.kind = kind;
    std::copy(kana.begin(), kana.end(), h.kana);
    std::strncpy(h.spelling, spelling, kStuckMaxKeys - 1);
    std::copy(keys.begin(), keys.end(), h.keys);
    return h;
  };
  struct Case {
    DisplayLanguage language;
    StuckHint hint;
    const char* text;
  };
  // Romaji advice shows a spelling, kana advice the keys to press. が takes two keys, か on T and
  // then ゛ on @, joined by "then"; ゃ takes one key with Shift. A space is written out as a word,
  // since the character itself would not be visible in the line.
  const Case cases[] = {
      {LanguageEnglish, hint(StuckDoubleN, U"んお", "nno"),
       "ん before a vowel, y or な行: type nn (んお: nno)"},
      {LanguageJapanese, hint(StuckDoubleN, U"んに", "nnni"),
       "「ん」の後に母音・や行・な行が続くときは nn と打ちます（んに：nnni）"},
      {LanguageEnglish, hint(StuckFinalN, U"ん", "nn"), "ん at the end: type nn"},
      {LanguageEnglish, hint(StuckSmallTsu, U"って", "tte"),
       "Small っ: double the next consonant or type xtu (って: tte)"},
      {LanguageEnglish, hint(StuckSpace, U"", ""), "No space here: go on with the next character"},
      {LanguageEnglish, hint(StuckSpelling, U"を", "wo"), "を: type wo"},
      {LanguageJapanese, hint(StuckSpelling, U"を", "wo"), "「を」は wo と打ちます"},
      {LanguageEnglish, hint(StuckSpelling, U" ", " "), "Space: type Space"},
      {LanguageEnglish, hint(StuckKanaKeys, U"が", "", U"か゛"), "が: type か (T), then ゛ (@)"},
      {LanguageJapanese, hint(StuckKanaKeys, U"ゃ", "", U"ゃ"),
       "「ゃ」は ゃ（Shift＋7） と打ちます"},
      {LanguageEnglish, hint(StuckNone, U"", ""), ""},
  };
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  for (const Case& c : cases) {
    LanguageGuard language(c.language);
    // The layout supplies the key labels in the kana cases, such as T and @ for が.
    EXPECT_EQ(keyboard_stuck_hint_text(jis, c.hint), c.text);
  }
}

}  // namespace
