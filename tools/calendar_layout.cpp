// The calendar's geometry.
#include "tools/calendar_layout.h"

#include <algorithm>
#include <cmath>

// Positions run down a column before moving right, so the quotient is the week and the remainder
// the weekday: index 16 is week 2, row 2.
PlotBox CalendarGeometry::cell_box(int index) const noexcept {
  const int x = grid_left + (index / 7) * pitch;
  const int y = grid_top + (index % 7) * pitch;
  return {x, y, x + cell, y + cell};
}

int CalendarGeometry::index_at(int x, int y) const noexcept {
  // This must come before the divisions. They truncate toward zero, so a point 3 pixels left of
  // the grid would otherwise land in week 0.
  if (x < grid_left || y < grid_top) return -1;
  const int week = (x - grid_left) / pitch;
  const int day = (y - grid_top) / pitch;
  if (week >= kCalendarWeeks || day >= 7) return -1;
  // The gaps between cells belong to no day.
  if ((x - grid_left) % pitch >= cell || (y - grid_top) % pitch >= cell) return -1;
  return week * 7 + day;
}

// Bars grow upward from a shared bottom edge. No practice gives a box of zero height.
PlotBox CalendarGeometry::week_bar(int week, std::int64_t ms, std::int64_t most_ms) const noexcept {
  const int x = grid_left + week * pitch;
  const int bottom = bars_top + bars_height;
  int height = 0;
  if (ms > 0 && most_ms > 0) {
    const double share = std::min(1.0, static_cast<double>(ms) / static_cast<double>(most_ms));
    height = static_cast<int>(std::lround(share * bars_height));
    // Any practice at all shows at least one pixel: with bars_height 28, 1 minute out of 100 comes
    // to 0.28, rounds to 0 and is raised to 1.
    height = std::clamp(height, 1, bars_height);
  }
  return {x, bottom - height, x + cell, bottom};
}

PlotBox CalendarGeometry::legend_swatch(int left, int level) const noexcept {
  const int x = left + level * pitch;
  return {x, legend_y, x + cell, legend_y + cell};
}

CalendarGeometry calendar_geometry(int width, int height, int dpi) noexcept {
  CalendarGeometry g{};
  g.dpi = dpi;
  g.header_y = plot_scale(4, dpi);
  g.months_y = plot_scale(24, dpi);
  g.grid_left = plot_scale(40, dpi);
  g.grid_top = plot_scale(40, dpi);
  // Seven rows of cells and the legend's row share what the fixed parts leave.
  const int across = (width - g.grid_left - plot_scale(10, dpi)) / kCalendarWeeks;
  const int down = (height - g.grid_top - plot_scale(46, dpi)) / 8;
  // The tighter direction sets the pitch, which keeps cells square. In an area too small for the
  // lower limit the pitch stays there and the grid runs past the edge.
  g.pitch = std::clamp(std::min(across, down), plot_scale(9, dpi), plot_scale(16, dpi));
  // At least one pixel is kept between cells at any dpi; index_at relies on this gap.
  g.cell = g.pitch - std::max(1, plot_scale(2, dpi));
  const int grid_bottom = g.grid_top + 7 * g.pitch;
  g.bars_top = grid_bottom + plot_scale(4, dpi);
  g.bars_height = plot_scale(28, dpi);
  g.legend_y = g.bars_top + g.bars_height + plot_scale(8, dpi);
  return g;
}

int calendar_height(int width, int dpi) noexcept {
  // The huge height keeps `down` from ever being the tighter limit, so the width and the upper
  // limit alone decide the pitch.
  const CalendarGeometry g = calendar_geometry(width, 1 << 20, dpi);
  return g.legend_y + g.pitch + plot_scale(6, dpi);
}

SchemeColor calendar_shade(const ColorScheme& scheme, int level) noexcept {
  static constexpr double kFill[kCalendarLevels] = {0, 0.3, 0.55, 0.8, 1.0};
  // Level 0 and levels out of range share the grid colour, so kFill is indexed only from 1 up.
  if (level <= 0 || level >= kCalendarLevels) return scheme[ColorChartGrid];
  return scheme_mix(scheme[ColorChartBack], scheme[ColorChartAccuracy], kFill[level]);
}
