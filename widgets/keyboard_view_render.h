// Rendering of the on-screen keyboard into its cached bitmap: key colours,
// captions, kana legends, per-key counts, the hint line and the level legend
// (keyboard_view_paint.cpp), for the view's own files.
#pragma once

#include <windows.h>

#include "widgets/keyboard_view.h"

// The hint band's least height at 96 DPI, and its usual font size.
inline constexpr int kKeyboardViewHintBand = 26;
inline constexpr int kKeyboardViewHintFont = 13;

// Where the level legend goes on the hint line: right-aligned under the
// keys; where that would run into the hint text (a narrow view), right after
// the text if the view is wide enough; else the hint text is left out, since
// the legend is what tells the colours apart.
struct LegendRoom {
  int hint_left;
  int hint_width;  // 0 for no hint text
  int keys_right;
  int view_width;
  int legend_width;
  int spacing;
};
struct LegendPlace {
  int left;
  bool hint_shown;
};
LegendPlace keyboard_view_legend_place(const LegendRoom& room) noexcept;

// Renders the view into `dc`. With a clip region only what lies in it is
// redone: the background there and every key whose paint area touches it, in
// key order, so the pixels come out as in a full rendering. Afterwards the
// state records what the rendering shows.
void keyboard_view_render(HDC dc, KeyboardViewState* st, int width, int height, HRGN clip) noexcept;

// The region a move of the lit keys changes: the keys lit in the last
// rendering and those lit now, plus the hint band. Null when it cannot be made.
HRGN keyboard_view_changed_region(const KeyboardViewState* st, int width, int height) noexcept;

// Deletes the caption fonts kept between renderings.
void keyboard_view_free_fonts(KeyboardViewState* st) noexcept;

// The view's scheme (the light one when none is set).
const ColorScheme& keyboard_view_scheme(const KeyboardViewState* st) noexcept;

// The rectangle key `key` is drawn in.
RECT keyboard_view_key_rect(const LayoutKey& key, const KeyboardViewGeometry& g) noexcept;

// The geometry of the view's rendering of `width` x `height`.
KeyboardViewGeometry keyboard_view_state_geometry(const KeyboardViewState* st, int width,
                                                  int height) noexcept;
