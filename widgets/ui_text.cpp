// UTF-8, UTF-16 and code point conversions at the window-system boundary, and
// the window-text helpers built on them.
#include <windows.h>

#include "widgets/ui.h"

namespace {

// Set once at start-up, before any window exists; read by every layout.
int g_dpi = 96;

}  // namespace

int ui_dpi() noexcept {
  return g_dpi;
}

void ui_set_dpi(int dpi) noexcept {
  g_dpi = dpi;
}

int ui_scale(int value) noexcept {
  // MulDiv multiplies in 64 bits and rounds to nearest: 5 at 144 DPI is 7.5 and gives 8.
  return MulDiv(value, g_dpi, 96);
}

UiWideString ui_utf16_from_utf8(const char* utf8) noexcept {
  return text_utf8_to_utf16(utf8 != nullptr ? utf8 : "");
}

UiUtf8String ui_utf8_from_utf16(const wchar_t* text, int length) noexcept {
  if (text == nullptr) {
    text = L"";
    length = 0;
  }
  // This first call only measures. Zero length skips it because the converter treats a length of 0
  // as an error.
  int bytes =
      length == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes < 0) return nullptr;
  // The extra byte holds the terminator, which the converter does not add for an explicit length.
  UiUtf8String out(static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes) + 1)));
  if (!out) return nullptr;
  int written = 0;
  if (bytes > 0) {
    written = WideCharToMultiByte(CP_UTF8, 0, text, length, out.get(), bytes, nullptr, nullptr);
  }
  // With length -1 the converter also writes the terminator and counts it.
  if (written > 0 && length < 0) --written;
  // L"é" with length -1 writes 3 bytes, counted down to 2, so the NUL lands at index 2. A failed
  // conversion leaves 0 and gives an empty string.
  out[written > 0 ? written : 0] = '\0';
  return out;
}

UiWideString ui_utf16_from_code_points(const std::uint32_t* code_points, std::size_t count,
                                       std::size_t* unit_count) noexcept {
  // Cleared before the allocation, so the failure return below reports 0 too.
  if (unit_count != nullptr) *unit_count = 0;
  if (code_points == nullptr) count = 0;
  // Room for the worst case, a surrogate pair for each code point, plus the NUL.
  UiWideString out(static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (2 * count + 1))));
  if (!out) return nullptr;
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t cp = code_points[i];
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten,
      // 0x200, give 0xDE00.
      out[n++] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<wchar_t>(cp);
    }
  }
  out[n] = L'\0';
  if (unit_count != nullptr) *unit_count = n;
  return out;
}

void ui_set_text_utf8(HWND window, const char* utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  SetWindowTextW(window, text ? text.get() : L"");
}

UiUtf8String ui_get_text_utf8(HWND window) noexcept {
  const int length = GetWindowTextLengthW(window);
  UiWideString text(
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (static_cast<std::size_t>(length) + 1))));
  if (!text) return nullptr;
  // Keeps the buffer a valid empty string if the call below copies nothing.
  text[0] = L'\0';
  GetWindowTextW(window, text.get(), length + 1);
  // Converts up to the NUL, as the length reported earlier may exceed the text actually copied.
  return ui_utf8_from_utf16(text.get(), -1);
}
