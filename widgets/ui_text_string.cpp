// UTF-8 / UTF-16 conversions into std strings, over the malloc'd ones.
#include <cstring>
#include <cwchar>
#include <new>

#include "widgets/ui.h"

// A null from the malloc'd conversion becomes bad_alloc here, so callers get a complete string or
// an exception.
std::wstring ui_wide(const char* utf8) {
  const UiWideString wide = ui_utf16_from_utf8(utf8);
  if (!wide) throw std::bad_alloc();
  return std::wstring(wide.get());
}

std::string ui_utf8(const wchar_t* text, int length) {
  const UiUtf8String utf8 = ui_utf8_from_utf16(text, length);
  if (!utf8) throw std::bad_alloc();
  return std::string(utf8.get());
}

std::wstring ui_wide_from_code_points(const std::uint32_t* code_points, std::size_t count) {
  std::size_t units = 0;
  const UiWideString wide = ui_utf16_from_code_points(code_points, count, &units);
  if (!wide) throw std::bad_alloc();
  // Passing the unit count keeps a zero code point inside the text from ending the string early.
  return std::wstring(wide.get(), units);
}

// Skips the update when the text is already shown, which avoids a needless repaint. If the
// conversion fails, the old text stays, whereas ui_set_text_utf8 would blank it.
void ui_set_text_if_changed(HWND window, const char* utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  if (!text) return;
  const int length = GetWindowTextLengthW(window);
  // Both lengths are in UTF-16 units, so a mismatch settles the question without fetching the
  // window's text.
  if (length == static_cast<int>(wcslen(text.get()))) {
    const UiUtf8String current = ui_get_text_utf8(window);
    if (current && std::strcmp(current.get(), utf8 ? utf8 : "") == 0) return;
  }
  SetWindowTextW(window, text.get());
}

// The width is in pixels of the window's DC, not in 96-DPI units, so passing it to
// ui_create_control would scale it again. Failure gives 0.
int ui_text_width(HWND window, HFONT font, const char* utf8, bool access_key) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  HDC dc = GetDC(window);
  if (!text || !dc) {
    if (dc) ReleaseDC(window, dc);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT box{};
  // DT_CALCRECT only measures. With access_key, "&Open" is as wide as "Open"; without it the
  // ampersand counts as a character.
  DrawTextW(dc, text.get(), -1, &box,
            DT_CALCRECT | DT_SINGLELINE | (access_key ? 0u : static_cast<UINT>(DT_NOPREFIX)));
  // The caller's font must not stay selected in a DC that is being released.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return box.right - box.left;
}
