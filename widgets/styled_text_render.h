// Measuring and drawing styled text laid out by StyledTextLines, shared by the
// text panel, the input box and styled_text_draw.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "widgets/styled_text.h"
#include "widgets/styled_text_lines.h"

using StyledTextContent = StyledTextLines<wchar_t>;

// Fills widths[from, to) with the advance of each unit in its style's font (a
// surrogate pair's on its high half, 0 on the low half and on LF). `dc` keeps
// its selected font.
void styled_text_measure(HDC dc, const TextStyle* styles, int style_count, const wchar_t* units,
                         const std::uint8_t* style_index, int from, int to, int* widths) noexcept;

// Ascent and descent of each style's font.
void styled_text_metrics(HDC dc, const TextStyle* styles, int style_count,
                         TextStyleMetrics* metrics) noexcept;

// Draws one laid-out line with its top-left corner at (x, y): each run's fill,
// glyphs at their measured advances, underline. `dc` keeps its selected font.
void styled_text_draw_line(HDC dc, const StyledTextContent& content, const TextLineBox& line,
                           const TextStyle* styles, int x, int y) noexcept;

// How far below a line's top its drawing can reach (an underline may pass the
// descent of a small font).
int styled_text_line_reach(const TextLineBox& line) noexcept;

// What an update needs to know about the view before the content changes:
// the lines shown and their place, and which styles look different now.
struct StyledTextBefore {
  std::vector<TextLineBox> lines;
  std::size_t first_line = 0;
  int text_top = 0;
  bool fonts_changed = false;
  bool restyled[kStyledTextMaxStyles] = {};
  bool any_restyled = false;
};

// Takes the new styles (measuring their fonts when they changed) and returns
// what was shown before; the caller then changes st->content and passes the
// edit to styled_text_after_change, which lays out again what the change can
// move and shows it (at once when the window is visible). Both may throw
// std::bad_alloc.
StyledTextBefore styled_text_before_change(HWND window, StyledTextState* st,
                                           const TextStyle* styles, int style_count);
void styled_text_after_change(HWND window, StyledTextState* st, const StyledTextBefore& before,
                              const TextEdit& edit);

// WM_PAINT: renders what the back buffer lacks, copies the invalid part.
void styled_text_paint(HWND window, StyledTextState* st) noexcept;

// Puts the caret and the IME composition window at the end of the text, in
// the text's font. Unless `force` is set, only what changed since the last
// placement is set again: SetCaretPos hides, moves and restarts the caret even
// to the same place.
void styled_text_place_caret(HWND window, StyledTextState* st, bool force) noexcept;

// Frees the back buffer, its DC and the brushes (on WM_NCDESTROY).
void styled_text_release_buffers(StyledTextState* st) noexcept;

// Frees the background and frame brushes (the scheme changed).
void styled_text_release_brushes(StyledTextState* st) noexcept;
