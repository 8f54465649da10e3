// Kana input judged key by key: each kana of the text as the keys of the JIS
// kana arrangement that type it (が is か then ゛, ぱ is は then ゜), judged
// one after the other. A key is given as the kana it types (katakana count as
// hiragana); ゛ is U+309B, ゜ U+309C, the space bar a space.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/kana_text.h"
#include "core/status.h"

// One text being typed. Filled by kana_matcher_load; every member is the
// matcher's own state, read only through the functions below.
struct KanaMatcher {
  std::vector<std::uint32_t> keys;       // the keys of the whole text, in order
  std::vector<std::uint32_t> key_kana;   // the kana each key is part of
  std::vector<std::uint32_t> key_unit;   // the unit start of that kana
  std::vector<std::uint32_t> first_key;  // each kana's first key; the key count at the end
  std::string guide;                     // the keys as UTF-8
  std::vector<std::uint32_t> byte_at;    // offset of each key in `guide`, and its size
  std::uint32_t typed = 0;               // keys typed
};

// The keys that type one folded kana into out[0..1]; their number, 0 when no
// key sequence types it (kanji, ゎ, Latin letters and digits, ...).
int kana_keys_for(std::uint32_t folded, std::uint32_t out[2]) noexcept;

// True for a key of the kana arrangement: a kana, mark or sign that one key
// types (with or without Shift), or the space bar's space.
bool kana_is_key(std::uint32_t folded) noexcept;

// True when every character of the text (folded) can be typed in kana input;
// false for an empty text.
bool kana_text_typeable(std::span<const std::uint32_t> text) noexcept;

// Makes the matcher judge `text` from its start.
// StatusOk; StatusInvalidArgument (empty or untypeable text, matcher left as
// it was); StatusOutOfMemory (matcher left as it was).
[[nodiscard]] Status kana_matcher_load(KanaMatcher* matcher,
                                       std::span<const std::uint32_t> text) noexcept;

// Judges one key. An accepted key moves on; a refused one changes nothing.
KeyVerdict kana_matcher_feed(KanaMatcher* matcher, std::uint32_t key) noexcept;

// Takes the last accepted key back: false when none is left; else *verdict
// and *key (either may be null) receive what was recorded for it.
bool kana_matcher_back(KanaMatcher* matcher, KeyVerdict* verdict, std::uint32_t* key) noexcept;

// The number of kana typed completely.
std::uint32_t kana_matcher_done(const KanaMatcher* matcher) noexcept;
bool kana_matcher_complete(const KanaMatcher* matcher) noexcept;
// The guide as UTF-8: the keys typed, the keys still to press, and the keys
// typed towards the kana in progress (か while が waits for its ゛).
std::string_view kana_matcher_typed(const KanaMatcher* matcher) noexcept;
std::string_view kana_matcher_todo(const KanaMatcher* matcher) noexcept;
std::string_view kana_matcher_pending(const KanaMatcher* matcher) noexcept;
// The next key to press; 0 when the text is done.
std::uint32_t kana_matcher_next_key(const KanaMatcher* matcher) noexcept;
