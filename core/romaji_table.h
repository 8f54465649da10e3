// The romaji table: every kana and kana pair with the spellings the common
// Windows and macOS romaji input tables accept for it, the preferred first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr int kRomajiMaxSpellings = 4;
inline constexpr int kRomajiMaxSpellingLength = 4;

// One line of the table: one kana (second 0) or a kana and the small kana
// after it, spelled as a whole (しゃ "sha"). Folded hiragana and punctuation.
struct RomajiEntry {
  std::uint32_t kana[2];
  std::uint8_t spelling_count;
  std::string_view spellings[kRomajiMaxSpellings];  // static text, preferred first
};

// The entries whose first kana is `first`: the pairs first, in table order,
// then the one for the kana alone. Empty when the table has none; the spans
// live as long as the process. ん has "nn", "xn" and "n'" here: where a single
// n is enough depends on what follows, which the matcher decides.
std::span<const RomajiEntry> romaji_entries(std::uint32_t first) noexcept;

// The whole table, for tests: every entry once.
std::span<const RomajiEntry> romaji_table() noexcept;

// True when a key sequence types the folded character: a printable ASCII
// character (its own key) or a kana or mark of the table.
bool romaji_char_typeable(std::uint32_t folded) noexcept;
