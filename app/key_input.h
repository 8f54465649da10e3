// Key input for romaji and kana runs: while such a run lasts the input box
// takes the keys itself, with the system input method switched off for it,
// and hands each key to its receiver.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/practice_session.h"

// Receives one key of a romaji or kana run: its character (ASCII in romaji,
// the kana of the key in kana input).
using KeyInputOnKey = void (*)(void* context, std::uint32_t key);

// Where the keys of a run go; the caller keeps it for as long as key input
// lasts.
struct KeyInput {
  InputMethod method = InputMethodText;
  KeyInputOnKey on_key = nullptr;
  void* context = nullptr;
};

// Romaji: every printable ASCII character the keyboard produces is a key.
// Kana: each key is the kana its position on a JIS keyboard types, with or
// without Shift, whatever the system's own keyboard settings say. Nothing
// for text input.
void key_input_begin(HWND input_box, const KeyInput& input) noexcept;

// Back to committed text and the system input method.
void key_input_end(HWND input_box) noexcept;

// The kana of a key-down message (its scan code and the Shift state), 0 for
// a key that types no kana.
std::uint32_t key_input_kana(LPARAM key_data, bool shift) noexcept;
