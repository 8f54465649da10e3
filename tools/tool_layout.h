// Sizing the tool windows' controls from their own texts, measured with their
// fonts on the screen they are shown on: labels, buttons, radio buttons,
// combo boxes, list-view columns and texts broken into lines that fit.
#pragma once

#include <windows.h>

#include <string>

// Height of a line of `font` (null: the default GUI font) on `window`'s
// screen; 0 when it cannot be measured.
int tool_line_height(HWND window, HFONT font) noexcept;

// Height of `utf8` in `font` broken into lines of `width` pixels as a static
// control breaks them; 0 when it cannot be measured.
int tool_text_height(HWND window, HFONT font, const char* utf8, int width) noexcept;

// The widths controls need for their own text in `font`, never less than the
// 96-DPI `minimum` (scaled). A label leaves a gap after its text; a button
// room for its frame; a radio button or check box room for its mark.
int tool_fit_label(HWND label, HFONT font, int minimum) noexcept;
int tool_fit_button(HWND button, HFONT font, int minimum) noexcept;
int tool_fit_check(HWND button, HFONT font, int minimum) noexcept;

// The width a drop-down list needs to show its widest entry beside its
// arrow; its dropped list is made that wide too.
int tool_fit_combo(HWND combo, HFONT font, int minimum) noexcept;

// The width a list-view column needs to show `utf8` in `font`, in pixels.
int tool_column_width(HWND list, HFONT font, const char* utf8) noexcept;

// The width a list-view column needs to show the widest of its cells, in
// pixels (0 for an empty list).
int tool_column_content_width(HWND list, HFONT font, int column) noexcept;

// Sets every column of the report list view to at least its `minimum` (in
// pixels) and as wide as its header text needs; returns the sum.
int tool_fit_columns(HWND list, HFONT font, const int* minimum, int count) noexcept;

// The width of a list view whose columns add up to `columns`, with its
// border and room for a vertical scroll bar, so no column is cut off.
int tool_list_width(int columns) noexcept;

// `utf8` broken into lines that fit `width` pixels in `font` (text_fit_lines).
// Throws std::bad_alloc.
std::string tool_fit_text(HWND window, HFONT font, const char* utf8, int width);

// Sets the control's text broken into lines that fit its client width in
// `font`; the text as it is when memory runs out.
void tool_set_fitted_text(HWND control, HFONT font, const char* utf8) noexcept;

// The widest client area a top-level window of `window`'s style can have
// inside the work area of the monitor it is on (or the nearest one).
int tool_work_area_client_width(HWND window) noexcept;

// Moves a control to a rectangle in pixels without redrawing the parent.
void tool_place(HWND control, int x, int y, int width, int height) noexcept;

// Resizes a top-level window so that its client area is width x height
// pixels, keeping its position.
void tool_set_client_size(HWND window, int width, int height) noexcept;
