// Where the practice calendar draws: a line of text on top, the month names,
// the grid of days (one column a week, Monday at the top), the weekday names
// beside it, a bar per week below it for the week's practice time, and the
// legend of the shades. Portable, so that every cell's place is checked
// without a window.
#pragma once

#include <cstdint>

#include "analysis/practice_calendar.h"
#include "tools/plot.h"

// The shades of a day: no practice, then more and more.
inline constexpr PlotRgb kCalendarShades[kCalendarLevels] = {
    {235, 237, 240}, {190, 227, 175}, {123, 196, 111}, {49, 150, 68}, {24, 97, 42}};
inline constexpr PlotRgb kCalendarChosen{38, 115, 217};  // the frame of the chosen day
inline constexpr PlotRgb kCalendarToday{60, 60, 60};     // the frame of today
inline constexpr PlotRgb kCalendarWeekBar{123, 196, 111};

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

// The geometry for a client area of `width` (the cells grow with it, within
// limits) at `dpi`.
CalendarGeometry calendar_geometry(int width, int dpi) noexcept;

// The height the calendar needs at `width` and `dpi`.
int calendar_height(int width, int dpi) noexcept;
