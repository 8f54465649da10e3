// The next-key advice for the keyboard view: which key and which Shift key to
// light up for a character, and the hint line naming them and their fingers.
#pragma once

#include <cstdint>
#include <string>

#include "keyboard/keyboard_layout.h"

struct KeyboardNextKey {
  int highlight_key;  // index into the layout's keys, -1 for none
  int shift_key;      // the Shift key to hold, -1 for none
  std::string hint;   // UTF-8 hint line in the display language, "" for none
};

// Code point 0, a null layout or a character no key types give no highlights
// and an empty hint. The hint is "" when memory runs out.
KeyboardNextKey keyboard_next_key(const KeyboardLayout* layout, std::uint32_t code_point) noexcept;
