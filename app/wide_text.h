// UTF-8 / UTF-16 conversions at the window boundary, as owned std strings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Null counts as empty; invalid bytes become U+FFFD.
std::wstring wide_from_utf8(const char* utf8);
// `count` units, or up to the NUL when count is -1.
std::string utf8_from_wide(const wchar_t* units, int count);
// Code points as UTF-16, astral ones as surrogate pairs.
std::wstring wide_from_code_points(const std::uint32_t* code_points, std::uint32_t count);
// Sets a window's text from UTF-8.
void set_window_text_utf8(HWND window, const char* utf8);
// The same, but leaves the window alone when it already shows that text: a
// label repaints on every WM_SETTEXT, even to the same text.
void set_window_text_utf8_if_changed(HWND window, const char* utf8);
