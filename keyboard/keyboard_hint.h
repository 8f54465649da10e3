// The next-key advice for the keyboard view: which key and which Shift key to
// light up for a character, the hint line naming them and their fingers, and
// the line that explains where a learner is stuck.
#pragma once

#include <cstdint>
#include <string>

#include "core/stuck_hint.h"
#include "keyboard/keyboard_layout.h"

struct KeyboardNextKey {
  int highlight_key;  // index into the layout's keys, -1 for none
  int shift_key;      // the Shift key to hold, -1 for none
  std::string hint;   // UTF-8 hint line in the display language, "" for none
};

// Code point 0, a null layout or a character no key types give no highlights
// and an empty hint. The hint is "" when memory runs out.
KeyboardNextKey keyboard_next_key(const KeyboardLayout* layout, std::uint32_t code_point) noexcept;

// Kana input: the key of the JIS layout `jis` that types `kana` (and its
// Shift key), named on the hint line by the kana and the key's caption
// ("Next key: ゛ (@)   (right pinky)"). A kana no key types gives no
// highlights and an empty hint.
KeyboardNextKey keyboard_next_kana_key(const KeyboardLayout* jis, std::uint32_t kana) noexcept;

// The line that tells a stuck learner why (core/stuck_hint.h) in the display
// language: the spelling rule, or the kana with its keys, named in kana
// input by their captions on `jis` ("が: type か (T), then ゛ (@)"). "" for
// StuckNone and when memory runs out.
std::string keyboard_stuck_hint_text(const KeyboardLayout* jis, const StuckHint& hint) noexcept;
