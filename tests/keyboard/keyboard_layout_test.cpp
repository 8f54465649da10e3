// Keyboard layout model: the built key lists, the lookups, and agreement with
// the X keyboard data for every printable ASCII character.
#include "keyboard/keyboard_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "messages/messages.h"

namespace {

// X may offer one character on several keys, so the table can hold several rows with the same
// code_point. The value indexes a 128-entry array in expect_agrees_with_xkb and therefore has to
// stay below 128.
struct XkbEntry {
  std::uint32_t code_point;
  const char* key;
  int level;  // 1 unshifted, 2 with Shift
};

#ifdef TAPWISE_HAVE_XKB
#include "xkb_expected.inc"
#endif
#ifndef TAPWISE_XKB_TABLE
// With 0, xkb_name and both comparison tests are left out and a single skipped test takes their
// place.
#define TAPWISE_XKB_TABLE 0
#endif
#ifndef TAPWISE_XKB_MISSING
#define TAPWISE_XKB_MISSING "no X keyboard data (xkb-data) or python3 when the build was configured"
#endif

const KeyboardLayout* jis() {
  return keyboard_layout_get(LayoutJis);
}
// xkb_name recognises the US layout by comparing addresses with this result, so repeated lookups
// have to return the same object.
const KeyboardLayout* us() {
  return keyboard_layout_get(LayoutUs);
}

#if TAPWISE_XKB_TABLE
// The X name of a character key or the space bar: the n-th character key of
// a row is AE/AD/AC/AB plus its position; the US number row starts with the
// backtick key (TLDE) and the US top row ends with the backslash key (BKSL).
std::string xkb_name(const KeyboardLayout* layout, int index) {
  const LayoutKey& key = layout->keys[index];
  if (key.kind == KeyKindSpace) return "SPCE";
  if (key.kind != KeyKindCharacter) return "";
  // Counts the character keys of the same row that come earlier in the list, so the keys of a row
  // must be stored from left to right for the X numbers to come out right.
  int position = 1;
  for (int i = 0; i < index; ++i) {
    if (layout->keys[i].row == key.row && layout->keys[i].kind == KeyKindCharacter) ++position;
  }
  const bool is_us = layout == us();
  const int row = static_cast<int>(key.row);
  // The backtick key takes position 1 but has no AE number, so the others move down by one: the US
  // "1" key is counted as 2 and becomes AE01.
  if (is_us && row == 0) {
    if (position == 1) return "TLDE";
    --position;
  }
  // On the US top row, ten letters and the two brackets come first, which makes the backslash key
  // the thirteenth.
  if (is_us && row == 1 && position == 13) return "BKSL";
  static const char* const kRowPrefix[] = {"AE", "AD", "AC", "AB"};
  char name[24];
  // X pads the number to two digits, so position 1 of row 2 gives "AC01". The prefix table has
  // four entries, so a character key has to lie in rows 0 to 3.
  std::snprintf(name, sizeof name, "%s%02d", kRowPrefix[row], position);
  return name;
}
#endif

int find_index(const KeyboardLayout* layout, std::uint32_t cp, int* shift = nullptr) {
  int index = -1;
  int needs_shift = -1;
  // On failure the result is -1 and *shift keeps its old value. Tests that use the result directly
  // as an index into keys must ask for a character the layout can type.
  if (!keyboard_layout_find_key(layout, cp, &index, &needs_shift)) return -1;
  if (shift != nullptr) *shift = needs_shift;
  return index;
}

TEST(KeyboardLayout, BuiltLayoutsHaveTheirShape) {
  for (const auto& [layout, name, count] :
       {std::tuple{jis(), "JIS", 57}, std::tuple{us(), "US", 54}}) {
    ASSERT_NE(layout, nullptr);
    EXPECT_STREQ(layout->name, name);
    EXPECT_EQ(layout->key_count, count);
    EXPECT_EQ(layout->width, 15.0f);
    EXPECT_EQ(layout->height, 5.0f);
    // Holds the right edge reached so far in each row. Each key must start exactly there, which
    // also rules out overlaps. The comparison is exact because widths such as 1.5 and 1.75 add up
    // in binary without rounding.
    float row_end[5] = {};
    int home_marks = 0;
    for (int i = 0; i < layout->key_count; ++i) {
      const LayoutKey& k = layout->keys[i];
      const int r = static_cast<int>(k.row);
      // Row 4, where the space bar sits, is exempt: it may have gaps and need not reach the full
      // width.
      if (r < 4) {
        EXPECT_EQ(k.x, row_end[r]) << name << " key " << i << " leaves a gap";
        row_end[r] = k.x + k.width;
      }
      if (k.home_mark) {
        ++home_marks;
        EXPECT_TRUE(k.code_point == 'f' || k.code_point == 'j');
      }
    }
    for (int r = 0; r < 4; ++r) EXPECT_EQ(row_end[r], 15.0f) << name << " row " << r;
    EXPECT_EQ(home_marks, 2);
  }
  // An id that names no layout gives null, whereas keyboard_layout_setting_value falls back to
  // "jis" for an unknown id.
  EXPECT_EQ(keyboard_layout_get(2), nullptr);
  EXPECT_EQ(keyboard_layout_get(-1), nullptr);
  EXPECT_EQ(keyboard_layout_get(LayoutJis), jis());
}

TEST(KeyboardLayout, FingersFollowColumnsThenPosition) {
  // Indexed by digit minus one: 4 and 5 share the left index finger, 6 and 7 the right one. Zero
  // is checked separately because it sits to the right of 9 on the keyboard but before 1 in ASCII.
  const Finger kDigits[] = {FingerLeftPinky,  FingerLeftRing,    FingerLeftMiddle,
                            FingerLeftIndex,  FingerLeftIndex,   FingerRightIndex,
                            FingerRightIndex, FingerRightMiddle, FingerRightRing};
  for (const KeyboardLayout* layout : {jis(), us()}) {
    for (int d = 1; d <= 9; ++d) {
      EXPECT_EQ(layout->keys[find_index(layout, '0' + d)].finger, kDigits[d - 1]) << d;
    }
    EXPECT_EQ(layout->keys[find_index(layout, '0')].finger, FingerRightPinky);
    for (char c : std::string("p-;/")) {
      EXPECT_EQ(layout->keys[find_index(layout, c)].finger, FingerRightPinky) << c;
    }
    EXPECT_EQ(layout->keys[find_index(layout, ' ')].finger, FingerThumb);
    EXPECT_EQ(layout->keys[find_index(layout, 'f')].finger, FingerLeftIndex);
    EXPECT_EQ(layout->keys[find_index(layout, 'k')].finger, FingerRightMiddle);
  }
  // Checked for JIS alone, since the US layout puts some of these characters elsewhere: its "@"
  // shares the key of the digit 2.
  for (char c : std::string("@[:]\\")) {
    EXPECT_EQ(jis()->keys[find_index(jis(), c)].finger, FingerRightPinky) << c;
  }
  EXPECT_EQ(us()->keys[find_index(us(), '\'')].finger, FingerRightPinky);
  EXPECT_EQ(us()->keys[find_index(us(), '`')].finger, FingerLeftPinky);
  // Modifier keys: left end to the left pinky, right end to the right pinky.
  EXPECT_EQ(jis()->keys[0].finger, FingerLeftPinky);
  EXPECT_EQ(jis()->keys[14].finger, FingerRightPinky);
}

TEST(KeyboardLayout, CaptionsShowCapitalsYenAndBackslash) {
  const LayoutKey& a = jis()->keys[find_index(jis(), 'a')];
  EXPECT_STREQ(a.label, "A");
  // The caption is already the capital, so the shifted caption stays empty even though the key
  // still types "A" with Shift.
  EXPECT_STREQ(a.shifted_label, "");
  const LayoutKey& one = us()->keys[find_index(us(), '1')];
  EXPECT_STREQ(one.label, "1");
  EXPECT_STREQ(one.shifted_label, "!");
  // The JIS key that types a backslash is captioned with the yen sign, U+00A5, written here as its
  // two UTF-8 bytes.
  const LayoutKey& yen = jis()->keys[find_index(jis(), '\\')];
  EXPECT_STREQ(yen.label, "\xC2\xA5");
  EXPECT_STREQ(yen.shifted_label, "|");
  // This key has to be looked up by its underscore. Its caption shows a backslash, but its
  // unshifted code point is 0, so a search for the backslash leads to the yen key instead.
  const LayoutKey& ro = jis()->keys[find_index(jis(), '_')];
  EXPECT_STREQ(ro.label, "\\");
  EXPECT_STREQ(ro.shifted_label, "_");
  EXPECT_EQ(ro.code_point, 0u);
  // A code point of 0 means that the key types nothing at that level, here JIS zero with Shift.
  const LayoutKey& zero = jis()->keys[find_index(jis(), '0')];
  EXPECT_STREQ(zero.shifted_label, "");
  EXPECT_EQ(zero.shifted_code_point, 0u);
  EXPECT_STREQ(us()->keys[find_index(us(), '\\')].label, "\\");
  // The key starts at 13.5, as FindKeyCases shows, so a width of 1.5 brings the row to exactly 15.
  EXPECT_EQ(us()->keys[find_index(us(), '\\')].width, 1.5f);
  EXPECT_STREQ(jis()->keys[find_index(jis(), ' ')].label, "");
  EXPECT_STREQ(jis()->keys[jis()->key_count - 2].label, "Shift");
}

TEST(KeyboardLayout, FindKeyCases) {
  struct Case {
    const KeyboardLayout* layout;
    std::uint32_t cp;
    int found;
    int shift;
    float row;  // of the key found
    float x;
  };
  // The yen sign finds the JIS backslash key but nothing on US. Full-width characters and kana are
  // not mapped to ASCII keys. Code point 0 must fail although keys store 0 for levels that type
  // nothing; otherwise the lookup would match such a key.
  const Case kCases[] = {
      {jis(), 'a', 1, 0, 2, 1.75f}, {jis(), 'A', 1, 1, 2, 1.75f}, {jis(), '_', 1, 1, 3, 12.25f},
      {us(), '_', 1, 1, 0, 11},     {jis(), '\\', 1, 0, 0, 13},   {us(), '\\', 1, 0, 1, 13.5f},
      {jis(), 0xA5, 1, 0, 0, 13},   {us(), 0xA5, 0, 0, 0, 0},     {jis(), ')', 1, 1, 0, 9},
      {us(), ')', 1, 1, 0, 10},     {jis(), ' ', 1, 0, 4, 4.5f},  {us(), ' ', 1, 0, 4, 3.75f},
      {jis(), 0x3000, 0, 0, 0, 0},  {jis(), 0x3042, 0, 0, 0, 0},  {us(), 0xFF21, 0, 0, 0, 0},
      {jis(), 0, 0, 0, 0, 0},       {jis(), '\t', 0, 0, 0, 0},    {us(), '\n', 0, 0, 0, 0},
      {jis(), '\r', 0, 0, 0, 0},    {nullptr, 'a', 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    int index = -1;
    int shift = -1;
    // Stops the test when an expected key is missing, before index, still -1, could be used on
    // keys.
    ASSERT_EQ(keyboard_layout_find_key(c.layout, c.cp, &index, &shift), c.found) << c.cp;
    if (!c.found) continue;
    EXPECT_EQ(shift, c.shift) << c.cp;
    EXPECT_EQ(c.layout->keys[index].row, c.row) << c.cp;
    EXPECT_EQ(c.layout->keys[index].x, c.x) << c.cp;
  }
  // Both output pointers are optional.
  EXPECT_EQ(keyboard_layout_find_key(jis(), 'a', nullptr, nullptr), 1);
}

TEST(KeyboardLayout, ShiftKeyIsOnTheOtherHand) {
  for (const KeyboardLayout* layout : {jis(), us()}) {
    for (int finger = 0; finger < kFingerCount; ++finger) {
      const int shift = keyboard_layout_shift_key_for(layout, finger);
      ASSERT_GE(shift, 0);
      // Finger numbers below 4 need the right Shift; all others, the thumb included, get the left
      // one.
      EXPECT_EQ(layout->keys[shift].kind, finger < 4 ? KeyKindRightShift : KeyKindLeftShift);
    }
  }
  const int a = find_index(jis(), 'A');
  EXPECT_EQ(jis()->keys[keyboard_layout_shift_key_for(jis(), jis()->keys[a].finger)].kind,
            KeyKindRightShift);
  const int underscore = find_index(jis(), '_');
  EXPECT_EQ(jis()->keys[keyboard_layout_shift_key_for(jis(), jis()->keys[underscore].finger)].kind,
            KeyKindLeftShift);
  EXPECT_EQ(keyboard_layout_shift_key_for(nullptr, 0), -1);
}

TEST(KeyboardLayout, SettingValuesAndFingerNames) {
  EXPECT_STREQ(keyboard_layout_setting_value(LayoutUs), "us");
  EXPECT_STREQ(keyboard_layout_setting_value(LayoutJis), "jis");
  EXPECT_STREQ(keyboard_layout_setting_value(7), "jis");
  EXPECT_EQ(keyboard_layout_id_from_setting("us"), LayoutUs);
  // Only the exact text "us" selects the US layout; other case, spaces or extra letters give JIS.
  // The cast on nullptr is needed because the list elements must all deduce to one type.
  for (const char* other :
       {"US", " us", "us ", "usa", "jis", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(keyboard_layout_id_from_setting(other), LayoutJis) << (other ? other : "(null)");
  }
  for (int f = 0; f < kFingerCount; ++f) {
    // The name is found by adding the finger number to the first message id, so the finger
    // messages must stay consecutive and in the order of the Finger values.
    EXPECT_STREQ(finger_display_name(f), message_text(MessageId{MsgFingerLeftPinky + f}));
    EXPECT_STRNE(finger_display_name(f), "");
  }
  EXPECT_STREQ(finger_display_name(9), "");
  EXPECT_STREQ(finger_display_name(-1), "");
}

#if TAPWISE_XKB_TABLE
// Every printable ASCII character must be typed by the same key and shift
// level as on the X keyboard of the same kind, and every character a key of
// ours types must be what X puts on that key at that level.
void expect_agrees_with_xkb(const KeyboardLayout* layout, const XkbEntry* table, size_t count) {
  // For each ASCII character, every key and level on which X offers it. Our layout has to match
  // just one of them.
  std::set<std::pair<std::string, int>> xkb_keys[128];
  for (size_t i = 0; i < count; ++i) {
    xkb_keys[table[i].code_point].insert({table[i].key, table[i].level});
  }
  for (std::uint32_t c = 0x20; c < 0x7F; ++c) {
    int shift = 0;
    const int index = find_index(layout, c, &shift);
    if (index < 0) {
      // A character that our layout cannot type is accepted only if X does not offer it either.
      EXPECT_TRUE(xkb_keys[c].empty()) << layout->name << " misses U+" << std::hex << c;
      continue;
    }
    // Our shift flag 0 or 1 becomes X level 1 or 2: a US "A" gives the pair AC01, 2.
    const std::pair<std::string, int> ours{xkb_name(layout, index), shift + 1};
    EXPECT_TRUE(xkb_keys[c].count(ours)) << layout->name << " types U+" << std::hex << c << " with "
                                         << ours.first << " level " << ours.second;
  }
  // The loop above sees only the one key that the lookup returns for a character. Going through
  // the keys themselves also checks a second key that types the same character.
  for (int i = 0; i < layout->key_count; ++i) {
    const LayoutKey& key = layout->keys[i];
    const std::uint32_t levels[2] = {key.code_point, key.shifted_code_point};
    for (int level = 1; level <= 2; ++level) {
      const std::uint32_t cp = levels[level - 1];
      if (cp == 0) continue;
      // Ends the check before a larger value could index past the end of xkb_keys.
      ASSERT_LT(cp, 128u);
      EXPECT_TRUE(xkb_keys[cp].count({xkb_name(layout, i), level}))
          << layout->name << " key " << i << " level " << level;
    }
  }
}

TEST(KeyboardLayout, AgreesWithXkbUs) {
  expect_agrees_with_xkb(us(), kXkbUs, std::size(kXkbUs));
}

TEST(KeyboardLayout, AgreesWithXkbJapanese106) {
  expect_agrees_with_xkb(jis(), kXkbJp, std::size(kXkbJp));
}
#else
TEST(KeyboardLayout, AgreesWithXkb) {
  // Skipping, rather than passing, keeps the missing comparison visible in the test report.
  GTEST_SKIP() << TAPWISE_XKB_MISSING;
}
#endif

}  // namespace
