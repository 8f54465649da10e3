// The on-screen keyboard (TCKeyboard): finger colours with the next key and its
// Shift key lit, or per-key levels with corner texts and a legend; one hint
// line below. Display only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "widgets/keyboard_layout.h"

inline constexpr wchar_t kKeyboardViewClass[] = L"TCKeyboard";
inline constexpr int kKeyboardViewMaxKeys = 80;

// Per-window state, allocated on WM_NCCREATE and freed (with its strings,
// bitmap and font) on WM_NCDESTROY.
struct KeyboardViewState {
  const KeyboardLayout* layout;  // JIS when the window is created
  int levels_mode;               // 1 level mode, 0 finger mode
  int highlight_key;             // next key, -1 for none
  int shift_key;                 // Shift key to hold, -1 for none
  std::uint8_t key_levels[kKeyboardViewMaxKeys];
  int has_levels;
  wchar_t* key_texts[kKeyboardViewMaxKeys];  // level mode corner texts, owned, null for none
  wchar_t* hint_text;                        // owned, null for none
  int show_legend;
  HBITMAP cache_bitmap;  // last rendering
  int cache_width;
  int dirty;        // the rendering must be redone
  HFONT hint_font;  // created on first use
  // What the cached rendering shows, so that moving the next key redoes only
  // the keys whose light changed and the hint line.
  int rendered_highlight_key;
  int rendered_shift_key;
  int full_render;  // every key must be redone (layout, mode or colour scheme changed)
};

// Scale (pixels per key unit) and left edge of the keys for a client width.
struct KeyboardViewGeometry {
  float scale;
  int left;
};

bool keyboard_view_register_class(HINSTANCE instance) noexcept;

// Switches to `layout` in finger mode with no highlights, levels or key texts
// (the hint stays); nothing for null or the layout already shown.
void keyboard_view_set_layout(HWND window, const KeyboardLayout* layout) noexcept;

// Replaces the hint line (UTF-8, null counts as empty); an unchanged text
// leaves the cached rendering alone.
void keyboard_view_set_hint(HWND window, const char* hint_utf8) noexcept;

// Finger mode with the key for `code_point` (0: none) and its Shift key lit
// and the matching hint line; a character no key types lights nothing and
// empties the hint.
void keyboard_view_show_next_key(HWND window, std::uint32_t code_point) noexcept;

// The same, with `hint_utf8` as the hint line instead of the key's own (null:
// the key's own); what is already shown is not repainted.
void keyboard_view_show_next_key_with_hint(HWND window, std::uint32_t code_point,
                                           const char* hint_utf8) noexcept;

// Level mode: `levels` (may be null) gives a level 0-3 per key index, `texts`
// (may be null, entries may be null) a UTF-8 corner text per key; the legend
// is drawn when `show_legend` is set. The caller sets the hint.
void keyboard_view_show_levels(HWND window, const std::uint8_t* levels, const char* const* texts,
                               int show_legend) noexcept;

// Where the keys of `layout` go in a view `client_width` pixels wide.
KeyboardViewGeometry keyboard_view_geometry(const KeyboardLayout* layout,
                                            int client_width) noexcept;
