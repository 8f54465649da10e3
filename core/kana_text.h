// Kana text judged key by key: the folding that judges katakana like hiragana
// and full-width forms like the keys that type them, and the units the keys
// of a kana are recorded under.
#pragma once

#include <cstdint>
#include <span>

// The outcome of one key against the text, for the keystroke log.
struct KeyVerdict {
  std::uint32_t pos;       // index of the first kana of the unit the key belongs to
  std::uint32_t expected;  // the key the guide asked for, 0 at the end of the text
  bool accepted;           // the key agrees with a spelling of the text
};

inline constexpr std::uint32_t kKanaSmallTsu = 0x3063;  // っ
inline constexpr std::uint32_t kKanaN = 0x3093;         // ん
inline constexpr std::uint32_t kKanaVoicedMark = 0x309B;
inline constexpr std::uint32_t kKanaSemiVoicedMark = 0x309C;

// The character judged for `code_point`: a katakana letter (U+30A1 to U+30F6)
// as its hiragana, a full-width ASCII form (U+FF01 to U+FF5E) as its ASCII
// character, the ideographic space as a space, the wave dash as a tilde and
// the yen signs as the backslash the JIS yen key types. Anything else as it is.
std::uint32_t kana_fold(std::uint32_t code_point) noexcept;

// True for the small kana that join the kana before them into one unit
// (ゃゅょぁぃぅぇぉゎ, folded): しゃ is one unit, so is ふぁ.
bool kana_joins_previous(std::uint32_t folded) noexcept;

// Fills `unit` (as long as `folded`) with the index of the first kana of the
// unit each kana belongs to: its own index, or its unit's for a joining small kana.
void kana_unit_starts(std::span<const std::uint32_t> folded,
                      std::span<std::uint32_t> unit) noexcept;
