// Kana layout: every kana of the JIS arrangement on its key and Shift state
// and back, checked against the X keyboard data for the Japanese kana layout;
// agreement with the keys the kana matcher asks for; the legends.
#include "keyboard/kana_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/kana_matcher.h"
#include "keyboard/keyboard_layout.h"

namespace {

struct XkbKanaEntry {
  std::uint32_t code_point;  // as the X data has it: katakana
  const char* key;
  int level;  // 1 unshifted, 2 with Shift
};

#ifdef TAPWISE_HAVE_XKB_KANA
#include "xkb_kana_expected.inc"
#endif
#ifndef TAPWISE_XKB_KANA_TABLE
#define TAPWISE_XKB_KANA_TABLE 0
#endif
#ifndef TAPWISE_XKB_KANA_MISSING
#define TAPWISE_XKB_KANA_MISSING \
  "no X keyboard data (xkb-data) or python3 when the build was configured"
#endif

const KeyboardLayout* jis() {
  return keyboard_layout_get(LayoutJis);
}

std::uint32_t hiragana(std::uint32_t cp) {
  return cp >= 0x30A1 && cp <= 0x30F6 ? cp - 0x60 : cp;
}

#if TAPWISE_XKB_KANA_TABLE
// The X name of a JIS character key: AE/AD/AC/AB and its place in the row.
std::string xkb_name(int index) {
  const LayoutKey& key = jis()->keys[index];
  if (key.kind != KeyKindCharacter) return "";
  int position = 1;
  for (int i = 0; i < index; ++i) {
    if (jis()->keys[i].row == key.row && jis()->keys[i].kind == KeyKindCharacter) ++position;
  }
  static const char* const kRowPrefix[] = {"AE", "AD", "AC", "AB"};
  char name[24];
  std::snprintf(name, sizeof name, "%s%02d", kRowPrefix[static_cast<int>(key.row)], position);
  return name;
}

int index_of(const std::string& name) {
  for (int i = 0; i < jis()->key_count; ++i) {
    if (xkb_name(i) == name) return i;
  }
  return -1;
}
#endif

TEST(KanaLayout, AgreesWithTheXKeyboardData) {
#if !TAPWISE_XKB_KANA_TABLE
  GTEST_SKIP() << TAPWISE_XKB_KANA_MISSING;
#else
  std::set<std::pair<int, int> > seen;
  for (const XkbKanaEntry& e : kXkbKana) {
    SCOPED_TRACE(std::string(e.key) + " level " + std::to_string(e.level));
    const int index = index_of(e.key);
    ASSERT_GE(index, 0);
    const std::uint32_t want = hiragana(e.code_point);
    EXPECT_EQ(kana_layout_kana(index, e.level - 1), want);
    int found = -1;
    int shift = -1;
    ASSERT_EQ(kana_layout_find_key(e.code_point, &found, &shift), 1);
    EXPECT_EQ(found, index);
    EXPECT_EQ(shift, e.level - 1);
    seen.insert({index, e.level - 1});
  }
  // Nothing beyond the X data: a key with one kana types it with Shift too.
  for (int i = 0; i < jis()->key_count; ++i) {
    if (jis()->keys[i].kind != KeyKindCharacter) continue;
    for (int shift = 0; shift <= 1; ++shift) {
      const std::uint32_t kana = kana_layout_kana(i, shift);
      if (kana == 0 || seen.count({i, shift})) continue;
      EXPECT_EQ(shift, 1) << xkb_name(i);
      EXPECT_EQ(kana, kana_layout_kana(i, 0)) << xkb_name(i);
    }
  }
  EXPECT_EQ(seen.size(), std::size(kXkbKana));
#endif
}

TEST(KanaLayout, TheKeysTheMatcherAsksForAreExactlyTheLayoutsKeys) {
  // Katakana are found as their hiragana.
  for (std::uint32_t cp = 0x20; cp < 0x3100; ++cp) {
    const std::uint32_t key = hiragana(cp);
    int index = -1;
    int shift = -1;
    const int on_layout = kana_layout_find_key(cp, &index, &shift);
    EXPECT_EQ(on_layout, kana_is_key(key) ? 1 : 0) << std::hex << cp;
    if (on_layout) {
      EXPECT_EQ(kana_layout_kana(index, shift), key) << std::hex << cp;
    }
  }
  // Every kana of every typeable text is reached by the layout's keys.
  for (std::uint32_t cp = 0x3041; cp <= 0x3096; ++cp) {
    std::uint32_t keys[2];
    const int n = kana_keys_for(cp, keys);
    for (int i = 0; i < n; ++i) EXPECT_EQ(kana_layout_find_key(keys[i], nullptr, nullptr), 1);
  }
}

TEST(KanaLayout, KeysShiftAndLegends) {
  struct Case {
    char32_t kana;
    char latin;  // the key's Latin character (the ro key by its shifted '_')
    int shift;
    const char* legend;
    const char* shifted_legend;
  };
  const Case cases[] = {
      {U'ぬ', '1', 0, "ぬ", ""},   {U'を', '0', 1, "わ", "を"}, {U'ー', '\\', 0, "ー", ""},
      {U'゛', '@', 0, "゛", ""},   {U'「', '[', 1, "゜", "「"}, {U'」', ']', 1, "む", "」"},
      {U'っ', 'z', 1, "つ", "っ"}, {U'、', ',', 1, "ね", "、"}, {U'・', '/', 1, "め", "・"},
      {U'ろ', '_', 0, "ろ", ""},   {U'ア', '3', 0, "あ", "ぁ"}, {U' ', ' ', 0, "", ""},
  };
  for (const Case& c : cases) {
    int latin_index = -1;
    ASSERT_TRUE(keyboard_layout_find_key(jis(), static_cast<unsigned char>(c.latin), &latin_index,
                                         nullptr));
    int index = -1;
    int shift = -1;
    ASSERT_EQ(kana_layout_find_key(c.kana, &index, &shift), 1) << c.latin;
    EXPECT_EQ(index, latin_index) << c.latin;
    EXPECT_EQ(shift, c.shift) << c.latin;
    EXPECT_STREQ(kana_layout_legend(index, 0), c.legend);
    EXPECT_STREQ(kana_layout_legend(index, 1), c.shifted_legend);
  }
  EXPECT_EQ(kana_layout_kana(-1, 0), 0u);
  EXPECT_EQ(kana_layout_kana(jis()->key_count, 0), 0u);
  EXPECT_STREQ(kana_layout_legend(99, 0), "");
  EXPECT_EQ(kana_layout_find_key(U'漢', nullptr, nullptr), 0);
  EXPECT_EQ(kana_layout_find_key(U'ゎ', nullptr, nullptr), 0);
  EXPECT_EQ(kana_layout_find_key(0, nullptr, nullptr), 0);
  EXPECT_EQ(kana_layout_find_key('a', nullptr, nullptr), 0);
  // Keys without kana: Tab, Enter, the Shift keys.
  for (int i = 0; i < jis()->key_count; ++i) {
    if (jis()->keys[i].kind != KeyKindCharacter && jis()->keys[i].kind != KeyKindSpace) {
      EXPECT_EQ(kana_layout_kana(i, 0), 0u) << i;
    }
  }
}

}  // namespace
