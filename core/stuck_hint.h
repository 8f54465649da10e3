// Why a learner keeps missing one place of a kana text, worked out from what
// the romaji or kana matcher expects there and the key it refused: the rules
// of romaji that catch learners (ん before a vowel or な行, small っ), a space
// the text does not have, and otherwise the kana in progress with the keys
// that type it.
#pragma once

#include <cstdint>
#include <span>

struct RomajiMatcher;
struct KanaMatcher;

// Refused keys in a row at one place before the explanation is shown: one
// miss is a slip; the second at the same place means the learner does not
// know what is asked for. A space where the text has none is explained at
// once (it has no other reading).
inline constexpr std::uint32_t kStuckMissesBeforeHint = 2;

enum StuckKind : std::uint8_t {
  StuckNone = 0,
  StuckDoubleN,   // ん before a vowel, y or な行: nn, then the next kana
  StuckFinalN,    // ん at the end of the text: nn
  StuckSmallTsu,  // っ: the next consonant doubled (kka), or xtu
  StuckSpace,     // a space where the text has none
  StuckSpelling,  // romaji: the kana in progress and the spelling that types it
  StuckKanaKeys,  // kana input: the kana in progress and the keys that type it
};

inline constexpr int kStuckMaxKana = 4;
inline constexpr int kStuckMaxKeys = 12;

struct StuckHint {
  StuckKind kind = StuckNone;
  // The kana explained, as the text writes them (んお, ッカ, を), 0 after the last.
  std::uint32_t kana[kStuckMaxKana] = {};
  // Romaji: the keys that type them ("nno", "kka", "wo"), NUL-terminated.
  char spelling[kStuckMaxKeys] = {};
  // Kana input: the keys that type the kana (か then ゛), 0 after the last.
  std::uint32_t keys[2] = {};
};

// The explanation for `refused_key` at the romaji matcher's place in
// `text` (the string the matcher was loaded with, unfolded). StuckNone when
// the matcher is complete or null.
StuckHint stuck_hint_romaji(const RomajiMatcher* matcher, std::span<const std::uint32_t> text,
                            std::uint32_t refused_key) noexcept;

// The same for kana input.
StuckHint stuck_hint_kana(const KanaMatcher* matcher, std::span<const std::uint32_t> text,
                          std::uint32_t refused_key) noexcept;
