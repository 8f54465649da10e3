// Kana text judged key by key: folding and units.
#include "core/kana_text.h"

std::uint32_t kana_fold(std::uint32_t code_point) noexcept {
  // The two blocks lie 0x60 apart: カ (U+30AB) becomes か (U+304B). The long mark ー (U+30FC) is
  // outside the range and stays.
  if (code_point >= 0x30A1 && code_point <= 0x30F6) return code_point - 0x60;
  if (code_point >= 0xFF01 && code_point <= 0xFF5E) return code_point - 0xFEE0;
  switch (code_point) {
    case 0x3000:
      return ' ';
    case 0x301C:
      return '~';
    case 0x00A5:
    case 0xFFE5:
      return '\\';
    default:
      return code_point;
  }
}

bool kana_joins_previous(std::uint32_t folded) noexcept {
  switch (folded) {
    case 0x3083:  // ゃ
    case 0x3085:  // ゅ
    case 0x3087:  // ょ
    case 0x3041:  // ぁ
    case 0x3043:  // ぃ
    case 0x3045:  // ぅ
    case 0x3047:  // ぇ
    case 0x3049:  // ぉ
    case 0x308E:  // ゎ
      return true;
    default:
      return false;
  }
}

void kana_unit_starts(std::span<const std::uint32_t> folded,
                      std::span<std::uint32_t> unit) noexcept {
  for (std::size_t i = 0; i < folded.size() && i < unit.size(); ++i) {
    // The previous entry is already final, so several small kana in a row all inherit the same
    // start. しゃ gives 0 0; a small kana at the very beginning starts its own unit.
    unit[i] = i > 0 && kana_joins_previous(folded[i]) ? unit[i - 1] : static_cast<std::uint32_t>(i);
  }
}
