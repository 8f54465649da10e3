// The key-set row of guided lessons (TCKeySetRow): every key of the order in
// a cell of its own, in order, its confidence as a bar under its caption
// (full at the target: green once learned), the focus key framed on the
// current-key colour, the keys not yet included greyed without a bar. Cells
// wrap to a second line when one does not hold them. Display only.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr wchar_t kKeySetRowClass[] = L"TCKeySetRow";
inline constexpr int kKeySetRowMaxKeys = 64;

struct KeySetRowKey {
  std::uint32_t key;      // the character shown
  float confidence;       // 1 at the target; the bar shows up to 1
  std::uint8_t included;  // 0: locked, greyed
  std::uint8_t learned;   // the key reached the target
  std::uint8_t focus;     // the lesson's focus key
};

bool key_set_row_register_class(HINSTANCE instance) noexcept;

// Shows `count` keys (at most kKeySetRowMaxKeys; the rest are left out),
// copied; an unchanged list is not repainted.
void key_set_row_set_keys(HWND window, const KeySetRowKey* keys, int count) noexcept;

// The keys shown, for tests: copies at most `capacity` into `out` (may be
// null) and returns how many there are.
int key_set_row_keys(HWND window, KeySetRowKey* out, int capacity) noexcept;

// The height in pixels that `count` keys take in a row `width` pixels wide.
int key_set_row_height(int count, int width) noexcept;
