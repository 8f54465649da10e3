// Measuring and drawing styled text laid out by StyledTextLines, shared by the
// text panel, the input box and styled_text_draw.
#pragma once

#include <windows.h>

#include <cstdint>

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
