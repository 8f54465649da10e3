// Helpers every window uses: DPI scaling, UTF-8/UTF-16/code point conversions
// for window texts, fonts from face lists, placing tool windows, controls and
// list views.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/text.h"

// Screen logical pixels per inch; 96 until start-up sets the screen's value
// with ui_set_dpi (tests and demos set others). Every layout number is
// written for 96 DPI and goes through ui_scale.
int ui_dpi() noexcept;
void ui_set_dpi(int dpi) noexcept;

// `value` (at 96 DPI) scaled to ui_dpi(), rounded.
int ui_scale(int value) noexcept;

// Strings returned by the conversions are malloc'd; the owners free them.
struct UiFree {
  void operator()(void* p) const noexcept { std::free(p); }
};
using UiWideString = WideText;
using UiUtf8String = std::unique_ptr<char[], UiFree>;

// NUL-terminated UTF-16 form of a UTF-8 string (null counts as empty), made
// by text_utf8_to_utf16; invalid bytes become U+FFFD. Null when memory runs
// out.
UiWideString ui_utf16_from_utf8(const char* utf8) noexcept;

// NUL-terminated UTF-8 form of `length` UTF-16 units (-1: up to the NUL). Null
// when memory runs out; a failed conversion gives "".
UiUtf8String ui_utf8_from_utf16(const wchar_t* text, int length) noexcept;

// NUL-terminated UTF-16 form of code points (astral ones as surrogate pairs);
// *unit_count (may be null) receives the units written without the NUL, 0 on
// failure. Null when memory runs out.
UiWideString ui_utf16_from_code_points(const std::uint32_t* code_points, std::size_t count,
                                       std::size_t* unit_count) noexcept;

// Sets the window text from UTF-8 ("" when it cannot be converted).
void ui_set_text_utf8(HWND window, const char* utf8) noexcept;

// The window text as UTF-8; null when memory runs out.
UiUtf8String ui_get_text_utf8(HWND window) noexcept;

// Face lists, null-terminated, tried in order by ui_create_font.
extern const wchar_t* const ui_faces_english_text[];
extern const wchar_t* const ui_faces_english_ui[];
extern const wchar_t* const ui_faces_japanese_text[];
extern const wchar_t* const ui_faces_japanese_ui[];
extern const wchar_t* const ui_faces_monospace[];

// The first installed face of `faces` (its last entry when none is, "MS UI
// Gothic" for an empty or null list).
const wchar_t* ui_choose_face(const wchar_t* const* faces) noexcept;

// A font of character height `height_px` at 96 DPI (scaled), normal or bold, in
// the face ui_choose_face picks. The caller deletes it with DeleteObject.
HFONT ui_create_font(const wchar_t* const* faces, int height_px, int bold) noexcept;

// Centres `tool` on `anchor` (when given, visible and not minimised) or on the
// work area, then pulls it inside the work area, left and top edges winning.
void ui_place_tool_window(HWND tool, HWND anchor) noexcept;

// A visible child control at a 96-DPI rectangle (scaled); "EDIT" controls get
// a sunken edge. `font` may be null.
HWND ui_create_control(HWND parent, const wchar_t* class_name, const char* text_utf8, DWORD style,
                       int control_id, HFONT font, int x, int y, int width, int height) noexcept;

// A report-style list view with gridlines and full-row selection and one
// column per title. `right_aligned` (may be null) right-aligns columns after
// the first where non-zero.
// `style` adds list-view styles to the usual ones (LVS_OWNERDATA for a list
// whose rows its parent hands out as they are shown).
HWND ui_create_list_view(HWND parent, HFONT font, int x, int y, int width, int height,
                         const char* const* titles_utf8, const int* widths,
                         const int* right_aligned, int column_count, DWORD style = 0) noexcept;

// Column 0 inserts a new row at `row`; other columns set that row's sub-item,
// so a row is filled by writing column 0 first. Null text counts as empty.
void ui_list_view_set_cell(HWND list_view, int row, int column, const char* text_utf8) noexcept;

// The same conversions as owned std strings, for code that handles
// std::bad_alloc anyway: they throw it when memory runs out.
std::wstring ui_wide(const char* utf8);
std::string ui_utf8(const wchar_t* text, int length);
std::wstring ui_wide_from_code_points(const std::uint32_t* code_points, std::size_t count);

// ui_set_text_utf8, but leaves the window alone when it already shows that
// text: a label repaints on every WM_SETTEXT, even to the same text.
void ui_set_text_if_changed(HWND window, const char* utf8) noexcept;

// Width in pixels of `utf8` on one line in `font`, measured on `window`'s
// screen; with `access_key` an '&' marks the next character as the access key
// and takes no room, as in labels and buttons. 0 when it cannot be measured.
int ui_text_width(HWND window, HFONT font, const char* utf8, bool access_key = false) noexcept;

// The window's caption and its buttons, drop-down lists, edit fields and
// list views in the system's dark theme (`dark`), or back in their own look,
// and everything drawn again.
void ui_theme_window(HWND window, bool dark) noexcept;
