// The JIS X 6002 kana arrangement on the JIS layout (keyboard/keyboard_layout):
// the kana each key types in kana input, with and without Shift, the key that
// types a kana, and the kana legends printed on JIS keycaps.
#pragma once

#include <cstdint>

// The kana (hiragana, ゛ U+309B, ゜ U+309C, ー and 「」、。・) that the key at
// `key_index` of the JIS layout types in kana input, with Shift when `shift`
// is non-zero; a key with one kana types it with Shift too. The space bar
// types a space. 0 for a key that types nothing in kana input and for an
// index outside the layout.
std::uint32_t kana_layout_kana(int key_index, int shift) noexcept;

// 1 when a key of the JIS layout types `kana` in kana input (katakana count
// as their hiragana, a space is the space bar), else 0. *key_index receives
// the key's index and *needs_shift 1 when Shift is needed; either may be null.
int kana_layout_find_key(std::uint32_t kana, int* key_index, int* needs_shift) noexcept;

// The key's kana legend as UTF-8, the unshifted kana or (shift non-zero) the
// shifted one; "" when the key has none. Static text.
const char* kana_layout_legend(int key_index, int shift) noexcept;
