// The JIS keys by scan code, against the layout's own captions.
#include "keyboard/jis_scan_codes.h"

#include <gtest/gtest.h>

#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"

namespace {

TEST(JisScanCodes, EveryRowFromItsFirstToItsLastKey) {
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  struct Case {
    std::uint32_t scan;
    std::uint32_t code_point;  // the key's unshifted character (0: none)
    std::uint32_t kana;        // what it types in kana input
  } const cases[] = {
      {0x02, '1', U'ぬ'}, {0x0D, '^', U'へ'}, {0x7D, '\\', U'ー'}, {0x10, 'q', U'た'},
      {0x1A, '@', U'゛'}, {0x1B, '[', U'゜'}, {0x1E, 'a', U'ち'},  {0x2B, ']', U'む'},
      {0x2C, 'z', U'つ'}, {0x35, '/', U'め'}, {0x73, 0, U'ろ'},    {0x39, ' ', U' '},
  };
  for (const Case& c : cases) {
    const int key = jis_key_for_scan_code(jis, c.scan);
    ASSERT_GE(key, 0) << c.scan;
    EXPECT_EQ(jis->keys[key].code_point, c.code_point) << c.scan;
    EXPECT_EQ(kana_layout_kana(key, 0), c.kana) << c.scan;
  }
  for (std::uint32_t scan : {0x00u, 0x01u, 0x0Eu, 0x1Cu, 0x2Au, 0x36u, 0x3Au, 0x79u})
    EXPECT_EQ(jis_key_for_scan_code(jis, scan), -1) << scan;
}

}  // namespace
