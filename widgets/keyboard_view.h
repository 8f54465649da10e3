// The on-screen keyboard (TCKeyboard): finger colours with the next key and its
// Shift key lit, or per-key levels with counts and a legend; kana legends on
// request; one hint line below. Display only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "appearance/color_scheme.h"
#include "keyboard/keyboard_layout.h"

inline constexpr wchar_t kKeyboardViewClass[] = L"TCKeyboard";
inline constexpr int kKeyboardViewMaxKeys = 80;
inline constexpr int kKeyboardViewFontKinds = 13;

// Per-window state, allocated on WM_NCCREATE and freed (with its strings,
// bitmap and fonts) on WM_NCDESTROY. A change while the view is visible is
// rendered into the cached bitmap and copied to the window at once, only
// around the keys whose light changed; WM_PAINT copies from the cache.
struct KeyboardViewState {
  const KeyboardLayout* layout;  // JIS when the window is created
  int levels_mode;               // 1 level mode, 0 finger mode
  int highlight_key;             // next key, -1 for none
  int shift_key;                 // Shift key to hold, -1 for none
  std::uint8_t key_levels[kKeyboardViewMaxKeys];
  int has_levels;
  wchar_t* key_texts[kKeyboardViewMaxKeys];  // level mode counts, owned, null for none
  wchar_t* hint_text;                        // owned, null for none
  int show_legend;
  HBITMAP cache_bitmap;  // last rendering, selected into cache_dc
  HDC cache_dc;          // memory DC kept with the window
  HGDIOBJ cache_dc_original;
  int cache_width;
  int cache_height;
  int dirty;        // the rendering must be redone
  HFONT hint_font;  // created on first use
  // What the cached rendering shows, so that moving the next key redoes only
  // the keys whose light changed and the hint line.
  int rendered_highlight_key;
  int rendered_shift_key;
  int full_render;  // every key must be redone (layout, mode or colour scheme changed)
  // Kana legends per key index (owned, null for none), printed beside the
  // Latin captions as on JIS keycaps: unshifted kana and shifted kana.
  wchar_t* kana_legends[kKeyboardViewMaxKeys];
  wchar_t* kana_shifted_legends[kKeyboardViewMaxKeys];
  int show_kana;
  // Level mode: the run's error rate of each finger (Finger 0 to 8), drawn
  // beside the keys; owned, null for none.
  wchar_t* finger_texts[kFingerCount];
  // Keys marked as in use (guided lessons: the keys included so far); the
  // other character keys are drawn greyed in finger mode while has_marks.
  std::uint8_t key_marked[kKeyboardViewMaxKeys];
  int has_marks;
  HFONT fonts[kKeyboardViewFontKinds];  // caption fonts for font_scale, made on first use
  float font_scale;
  const ColorScheme* scheme;  // not owned; null: the light scheme
  int text_size;              // percent of the hint line's usual size; 0 counts as 100
  // Counters for tests and benchmarks: updates drawn at once (no paint
  // cycle), and full renderings.
  long long direct_updates;
  long long full_renders;
};

// Scale (pixels per key unit) and left edge of the keys for a client size.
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

// Finger mode with key `key_index` of the current layout lit (-1 or out of
// range: none) and, with `with_shift`, the Shift key of the other hand, for
// guides that name keys rather than characters (romaji, kana input).
// `hint_utf8` is the hint line; null gives the hint of the character the key
// types in that Shift state. What is already shown is not redrawn.
void keyboard_view_show_key(HWND window, int key_index, int with_shift,
                            const char* hint_utf8) noexcept;

// Finger mode with the Backspace key lit in its finger's colour (the right
// pinky) and `hint_utf8` (null: no hint), while a wrong character stands that
// has to be deleted first.
void keyboard_view_show_backspace(HWND window, const char* hint_utf8) noexcept;

// The hint line shown now ("" for none); valid until the hint changes.
const wchar_t* keyboard_view_hint_text(HWND window) noexcept;

// Index of the Backspace key of `layout`; -1 for null or a layout without one.
int keyboard_view_backspace_key(const KeyboardLayout* layout) noexcept;

// Kana legends per key index of the current layout, drawn beside the Latin
// captions as JIS keycaps print them: `legends_utf8` the unshifted kana,
// `shifted_utf8` the kana typed with Shift (either may be null, entries may be
// null or empty). Both null turn the legends off. They stay through finger and
// level mode until set again; a change of layout removes them.
void keyboard_view_set_kana_legends(HWND window, const char* const* legends_utf8,
                                    const char* const* shifted_utf8) noexcept;

// Marks the keys in use: `marked` (null: no marks) gives 1 per key index of
// the current layout for a key in use; the other character keys are greyed
// in finger mode. The marks stay until set again; a change of layout removes
// them.
void keyboard_view_set_marked_keys(HWND window, const std::uint8_t* marked) noexcept;

// Level mode: `levels` (may be null) gives a level 0-3 per key index, `texts`
// (may be null, entries may be null) a UTF-8 count per key, drawn in the
// lower part of the key at least at the interface font's size; the legend
// is drawn when `show_legend` is set. The caller sets the hint.
void keyboard_view_show_levels(HWND window, const std::uint8_t* levels, const char* const* texts,
                               int show_legend) noexcept;

// Where the keys of `layout` go in a view of the client size, with a hint
// band of `hint_band` pixels below them: as large as both the width and the
// height allow, centred across.
KeyboardViewGeometry keyboard_view_geometry(const KeyboardLayout* layout, int client_width,
                                            int client_height, int hint_band) noexcept;

// The index in the current layout of the key drawn at client point (x, y), or
// -1 where there is none (between keys, in the hint band, a null view).
int keyboard_view_key_at(HWND window, int x, int y) noexcept;
// The client rectangle key `index` of the current layout is drawn in; false
// for an index the layout has not.
bool keyboard_view_key_bounds(HWND window, int index, RECT* out) noexcept;

// The hint band below the keys at a text size (percent, 0 counts as 100):
// room for the hint line, and never less than its usual 26 pixels (scaled).
int keyboard_view_hint_band(int text_size) noexcept;

// The colours the view draws in (null: the light scheme); the scheme must
// outlive the view or the next call. Everything is drawn again, also for
// the same scheme, whose colours may have changed.
void keyboard_view_set_scheme(HWND window, const ColorScheme* scheme) noexcept;

// The hint line's size as a percentage of its usual size (the captions
// follow the keys' size). Everything is drawn again when it changes.
void keyboard_view_set_text_size(HWND window, int percent) noexcept;
// The DPI in force changed (ui_set_dpi): the fonts are made again and
// everything is drawn again.
void keyboard_view_dpi_changed(HWND window) noexcept;
// Level mode: a short error rate for each finger (`texts` indexed by Finger;
// null, or null and "" entries, for none), drawn beside the keys where the
// margins hold them: the left hand's fingers on the left, the right hand's
// on the right, the thumb under the left hand's. Leaving level mode or
// changing the layout removes them.
void keyboard_view_set_finger_texts(HWND window, const char* const* texts) noexcept;
