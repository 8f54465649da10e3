// The JIS keys by scan code, against the layout's own captions.
#include "keyboard/jis_scan_codes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"

namespace {

// Every key of the main block, as a JIS 106/109 keyboard has it: the make
// codes of scan code set 1 left to right, row by row, with what each key
// types unshifted and in kana input. Each character key of the layout has
// exactly one of them.
TEST(JisScanCodes, TheWholeTableAgainstTheLayout) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  struct Row {
    std::uint32_t first_scan;   // consecutive codes from here
    std::u32string_view latin;  // unshifted characters
    std::u32string_view kana;   // kana input
    std::uint32_t last_scan;    // the odd key at the row's end, 0: none
  } const rows[] = {
      {0x02, U"1234567890-^", U"ぬふあうえおやゆよわほへ", 0x7D},  // ¥ (ー)
      {0x10, U"qwertyuiop@[", U"たていすかんなにらせ゛゜", 0},
      {0x1E, U"asdfghjkl;:", U"ちとしはきくまのりれけ", 0x2B},  // ] (む)
      {0x2C, U"zxcvbnm,./", U"つさそひこみもねるめ", 0x73},     // ろ
  };
  std::vector<int> seen(static_cast<std::size_t>(jis->key_count), 0);
  int row_index = 0;
  for (const Row& row : rows) {
    std::vector<std::uint32_t> scans;
    for (std::size_t i = 0; i < row.latin.size(); ++i)
      scans.push_back(row.first_scan + static_cast<std::uint32_t>(i));
    if (row.last_scan) scans.push_back(row.last_scan);
    for (std::size_t i = 0; i < scans.size(); ++i) {
      SCOPED_TRACE(testing::Message()
                   << "row " << row_index << " key " << i << " scan 0x" << std::hex << scans[i]);
      const int key = jis_key_for_scan_code(jis, scans[i]);
      ASSERT_GE(key, 0);
      ++seen[static_cast<std::size_t>(key)];
      EXPECT_EQ(static_cast<int>(jis->keys[key].row), row_index);
      if (i < row.latin.size()) {
        EXPECT_EQ(jis->keys[key].code_point, row.latin[i]);
        EXPECT_EQ(kana_layout_kana(key, 0), row.kana[i]);
      }
    }
    ++row_index;
  }
  // The keys at the rows' ends, which the rows above leave out.
  EXPECT_EQ(kana_layout_kana(jis_key_for_scan_code(jis, 0x7D), 0), U'ー');
  EXPECT_EQ(kana_layout_kana(jis_key_for_scan_code(jis, 0x2B), 0), U'む');
  EXPECT_EQ(kana_layout_kana(jis_key_for_scan_code(jis, 0x73), 0), U'ろ');
  // Every character key and the space bar once; no code gives two keys.
  seen[static_cast<std::size_t>(jis_key_for_scan_code(jis, 0x39))]++;
  for (int k = 0; k < jis->key_count; ++k) {
    const bool typed = jis->keys[k].kind == KeyKindCharacter || jis->keys[k].kind == KeyKindSpace;
    EXPECT_EQ(seen[static_cast<std::size_t>(k)], typed ? 1 : 0) << jis->keys[k].label;
  }
  int found = 0;
  for (std::uint32_t scan = 0; scan < 0x80; ++scan) found += jis_key_for_scan_code(jis, scan) >= 0;
  EXPECT_EQ(found, 13 + 12 + 12 + 11 + 1);
  // Esc, Backspace, Enter, the Shift keys, Caps Lock, 無変換.
  for (std::uint32_t scan : {0x00u, 0x01u, 0x0Eu, 0x1Cu, 0x2Au, 0x36u, 0x3Au, 0x7Bu})
    EXPECT_EQ(jis_key_for_scan_code(jis, scan), -1) << scan;
}

}  // namespace
