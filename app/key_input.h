// Key input for romaji and kana runs: while such a run lasts the input box
// takes the keys itself, with the system input method switched off for it,
// and hands each key to the practice flow.
#pragma once

#include "app/main_window.h"

// Romaji: every printable ASCII character the keyboard produces is a key.
// Kana: each key is the kana its position on a JIS keyboard types, with or
// without Shift, whatever the system's own keyboard settings say.
void key_input_begin(MainWindow& w, InputMethod method) noexcept;

// Back to committed text and the system input method.
void key_input_end(MainWindow& w) noexcept;

// The kana of a key-down message (its scan code and the Shift state), 0 for
// a key that types no kana.
std::uint32_t key_input_kana(LPARAM key_data, bool shift) noexcept;
