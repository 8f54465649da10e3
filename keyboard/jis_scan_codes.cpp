// Scan codes of the character keys of a JIS 106/109 keyboard, row by row in
// the order of the layout's keys.
#include "keyboard/jis_scan_codes.h"

#include <array>

#include "keyboard/keyboard_layout.h"

namespace {

// Row 0: 1-0 - ^ ¥; row 1: Q-P @ [; row 2: A-L ; : ]; row 3: Z-M , . / and
// the key left of the right Shift.
constexpr std::array<std::array<std::uint8_t, 13>, 4> kRows = {{
    {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x7D},
    {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0},
    {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2B, 0},
    {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x73, 0, 0},
}};
constexpr std::uint32_t kSpaceScanCode = 0x39;

}  // namespace

int jis_key_for_scan_code(const KeyboardLayout* jis, std::uint32_t scan_code) noexcept {
  if (!jis || scan_code == 0) return -1;
  int column[4] = {0, 0, 0, 0};
  // The layout lists the keys of each row from left to right.
  for (int k = 0; k < jis->key_count; ++k) {
    const LayoutKey& key = jis->keys[k];
    if (key.kind == KeyKindSpace) {
      if (scan_code == kSpaceScanCode) return k;
      continue;
    }
    if (key.kind != KeyKindCharacter) continue;
    const int row = static_cast<int>(key.row);
    if (row < 0 || row > 3) continue;
    const int c = column[row]++;
    if (c < 13 && kRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] == scan_code)
      return k;
  }
  return -1;
}
