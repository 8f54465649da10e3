// UTF-8 / UTF-16 conversions at the window boundary.
#include "app/wide_text.h"

#include <algorithm>

// Converts text between UTF-8, UTF-16 and code points and sets window captions from UTF-8. The two
// Windows conversions run twice, first without a buffer to learn the size and then into a string
// of that size; a size of 0, the sign of failure, gives an empty string.
std::wstring wide_from_utf8(const char* utf8) {
  if (!utf8 || !*utf8) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string utf8_from_wide(const wchar_t* units, int count) {
  if (!units || count == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, units, count, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units, count, out.data(), n, nullptr, nullptr);
  // With count -1 the terminator is converted too: "ab" comes back as 3 bytes, and the last is
  // dropped here.
  if (count < 0 && !out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::wstring wide_from_code_points(const std::uint32_t* code_points, std::uint32_t count) {
  std::wstring out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t cp = code_points[i];
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
      out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

void set_window_text_utf8(HWND window, const char* utf8) {
  const std::wstring text = wide_from_utf8(utf8);
  SetWindowTextW(window, text.c_str());
}

void set_window_text_utf8_if_changed(HWND window, const char* utf8) {
  const std::wstring text = wide_from_utf8(utf8);
  const int length = GetWindowTextLengthW(window);
  // Differing lengths already prove a change, so the current text is fetched only when they match.
  if (length == static_cast<int>(text.size())) {
    std::wstring current(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, current.data(), length + 1);
    current.resize(static_cast<std::size_t>(std::max(got, 0)));
    if (current == text) return;
  }
  SetWindowTextW(window, text.c_str());
}
