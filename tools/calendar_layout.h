// Where the practice calendar draws: a line of text on top, the month names,
// the grid of days (one column a week, Monday at the top), the weekday names
// beside it, a bar per week below it for the week's practice time, and the
// legend of the shades. Portable, so that every cell's place is checked
// without a window.
#pragma once

#include <cstdint>

#include "analysis/practice_calendar.h"
#include "appearance/color_scheme.h"
#include "tools/plot.h"

// The shade of a day of `level` (0: no practice, then more and more) in
// `scheme`: the chart's grid colour for none, then its accuracy colour mixed
// into the chart's background less and less, so that every appearance gets
// a scale from faint to full. The chosen day is framed in ColorChartSpeed,
// today in ColorWindowText; the weeks' bars take shade 2.
SchemeColor calendar_shade(const ColorScheme& scheme, int level) noexcept;

struct CalendarGeometry {
  int dpi;
  int header_y;  // the text line on top
  int months_y;  // the month names
  int grid_left, grid_top;
  int pitch;                  // from one cell to the next
  int cell;                   // a cell's side
  int bars_top, bars_height;  // the weeks' bars: bottom at bars_top + bars_height
  int legend_y;               // the shades' legend and the chosen day's line

  // The cell of position `index` (week * 7 + weekday).
  PlotBox cell_box(int index) const noexcept;
  // The position under a point, or -1.
  int index_at(int x, int y) const noexcept;
  // The bar of week `week` for `ms` of practice out of the most of any week.
  PlotBox week_bar(int week, std::int64_t ms, std::int64_t most_ms) const noexcept;
  // The swatch of shade `level` in the legend, which starts at `left`.
  PlotBox legend_swatch(int left, int level) const noexcept;
};

// The geometry for a client area of `width` x `height` (the cells grow with
// it, within limits) at `dpi`.
CalendarGeometry calendar_geometry(int width, int height, int dpi) noexcept;

// The height the calendar needs at `width` and `dpi` with its largest cells.
int calendar_height(int width, int dpi) noexcept;
