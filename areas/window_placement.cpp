// Formatting, reading and fitting the windows' kept places.
#include "areas/window_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Bounds the size and also how far left and top may lie from 0, so the sums left + width and top +
// height of a parsed placement stay within 200000 and cannot overflow an int.
constexpr int kLargestSize = 100000;

// `rect` moved inside `work`: right and bottom edges first, so that a
// window larger than the work area ends at its top-left corner.
AreaRect move_inside(AreaRect rect, const AreaRect& work) {
  const int width = rect.width();
  const int height = rect.height();
  int x = rect.left;
  int y = rect.top;
  // With a work area from 0 to 1920, a 400 wide window at 1800 moves to 1520; a 2000 wide one gets
  // -80 here and the next line sets it to 0.
  if (x + width > work.right) x = work.right - width;
  if (x < work.left) x = work.left;
  if (y + height > work.bottom) y = work.bottom - height;
  if (y < work.top) y = work.top;
  return {x, y, x + width, y + height};
}

int scaled(int value, int from_dpi, int to_dpi) {
  // Adding half the divisor rounds a positive size to the nearest pixel: 801 from 96 to 144 DPI is
  // 1201.5 and gives 1202. The product is 64-bit so that it cannot overflow.
  return static_cast<int>((static_cast<long long>(value) * to_dpi + from_dpi / 2) / from_dpi);
}

}  // namespace

std::string window_placement_format(const WindowPlacement& p) {
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", p.normal.left, p.normal.top,
                p.normal.width(), p.normal.height(), p.maximised ? 1 : 0, p.dpi);
  return text;
}

std::optional<WindowPlacement> window_placement_parse(std::string_view text) noexcept {
  int values[6] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
    // Takes a minus sign but no leading space or plus; a missing or out-of-range number is an
    // error. In "1.5" it stops at the point, which the next comma or end check rejects.
    const auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  const auto [left, top, width, height, maximised, dpi] = values;
  if (width <= 0 || height <= 0 || width > kLargestSize || height > kLargestSize)
    return std::nullopt;
  if (maximised != 0 && maximised != 1) return std::nullopt;
  if (dpi < 48 || dpi > 960) return std::nullopt;
  if (left < -kLargestSize || left > kLargestSize || top < -kLargestSize || top > kLargestSize)
    return std::nullopt;
  return WindowPlacement{{left, top, left + width, top + height}, maximised == 1, dpi};
}

AreaRect window_placement_fit(const WindowPlacement& saved, const AreaRect& work, int dpi,
                              AreaSize minimum) noexcept {
  // A DPI of 0 or less counts as 96, which also keeps scaled from dividing by zero.
  const int to_dpi = dpi > 0 ? dpi : 96;
  const int from_dpi = saved.dpi > 0 ? saved.dpi : 96;
  int width = scaled(saved.normal.width(), from_dpi, to_dpi);
  int height = scaled(saved.normal.height(), from_dpi, to_dpi);
  // The minimum wins over a smaller work area: with 1000 available and a minimum of 1100 the width
  // is 1100.
  width = std::min(std::max(width, minimum.width), std::max(work.width(), minimum.width));
  height = std::min(std::max(height, minimum.height), std::max(work.height(), minimum.height));
  // Only the size is scaled; the saved corner is kept in screen pixels.
  const AreaRect sized{saved.normal.left, saved.normal.top, saved.normal.left + width,
                       saved.normal.top + height};
  return move_inside(sized, work);
}

AreaRect window_placement_centre(AreaSize size, const AreaRect& anchor,
                                 const AreaRect& work) noexcept {
  // The difference is negative for a window wider than its anchor, which then sticks out on both
  // sides.
  const int x = anchor.left + (anchor.width() - size.width) / 2;
  const int y = anchor.top + (anchor.height() - size.height) / 2;
  return move_inside({x, y, x + size.width, y + size.height}, work);
}
