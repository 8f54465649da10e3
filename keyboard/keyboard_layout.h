// The JIS and US keyboards as static key lists: geometry in key units, captions,
// the characters each key types, finger assignment and the lookups built on them.
#pragma once

#include <cstdint>

enum KeyboardLayoutId : int {
  LayoutJis = 0,
  LayoutUs = 1,
};

enum KeyKind : std::int32_t {
  KeyKindCharacter = 0,
  KeyKindSpace = 1,
  KeyKindLeftShift = 2,
  KeyKindRightShift = 3,
  KeyKindOther = 4,  // Tab, Caps, Enter, BS and the caption-less JIS keys
};

// Fingers 0 to 3 are the left hand, 5 to 8 the right hand.
enum Finger : std::uint8_t {
  FingerLeftPinky = 0,
  FingerLeftRing = 1,
  FingerLeftMiddle = 2,
  FingerLeftIndex = 3,
  FingerThumb = 4,
  FingerRightIndex = 5,
  FingerRightMiddle = 6,
  FingerRightRing = 7,
  FingerRightPinky = 8,
};

inline constexpr int kFingerCount = 9;
inline constexpr int kLayoutKeyCapacity = 64;
inline constexpr int kLayoutLabelSize = 12;
inline constexpr int kLayoutShiftedLabelSize = 8;

struct LayoutKey {
  float x;      // left edge in key units from the keyboard's left edge
  float row;    // 0 (number row) to 4 (space row); also the top edge in key units
  float width;  // in key units; every key is one unit high
  KeyKind kind;
  Finger finger;
  std::uint8_t home_mark;                       // 1 on the F and J keys
  std::uint32_t code_point;                     // typed without Shift, 0 for none
  std::uint32_t shifted_code_point;             // typed with Shift, 0 for none
  char label[kLayoutLabelSize];                 // NUL-terminated UTF-8 main caption
  char shifted_label[kLayoutShiftedLabelSize];  // second caption, empty for none
};

struct KeyboardLayout {
  const char* name;       // "JIS" or "US"
  const LayoutKey* keys;  // static array with room for kLayoutKeyCapacity keys
  std::int32_t key_count;
  float width;   // largest row width in key units, at least 15
  float height;  // always 5: four typing rows and the space row
};

// The static layout for LayoutJis or LayoutUs; null for any other id. The
// records live for the whole process and are never freed.
const KeyboardLayout* keyboard_layout_get(int id) noexcept;

// 1 when a key of `layout` types `code_point`, else 0. On success *key_index
// is the index into keys and *needs_shift is 1 when the code point is the key's
// shifted character. Either out-pointer may be null. Only character keys and
// the space bar are ever returned; the yen sign U+00A5 counts as the JIS
// backslash key.
int keyboard_layout_find_key(const KeyboardLayout* layout, std::uint32_t code_point, int* key_index,
                             int* needs_shift) noexcept;

// Index of the Shift key to hold while `finger` strikes its key: the opposite
// hand's Shift (left-hand fingers take the right Shift, thumb and right-hand
// fingers the left one); -1 when the layout is null or has no such key.
int keyboard_layout_shift_key_for(const KeyboardLayout* layout, int finger) noexcept;

// The finger's name in the current display language; "" for a value outside
// 0 to 8. The text is constant.
const char* finger_display_name(int finger) noexcept;

// The value stored under the "keyboard" setting: "us" for LayoutUs, "jis" for
// any other value.
const char* keyboard_layout_setting_value(int id) noexcept;

// LayoutUs only for exactly "us"; LayoutJis for anything else, null included.
KeyboardLayoutId keyboard_layout_id_from_setting(const char* text) noexcept;
