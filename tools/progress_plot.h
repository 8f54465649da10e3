// The progress chart of one practice condition as a Plot: speed with its
// moving average above, accuracy below, the goals as rules, and the points
// cleaned so that a damaged history can neither hang nor garble the chart.
// Portable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "history/history_query.h"
#include "tools/plot.h"

// The highest speed the chart draws, in characters per minute: far above any
// typist, low enough that the scale stays finite.
inline constexpr double kChartMaxSpeed = 100000;

// Markers are drawn only up to this many points.
inline constexpr std::size_t kChartMaxMarkerPoints = kPlotMaxMarkerPoints;

// A point as the chart keeps it: a speed or moving average that is NaN or
// negative becomes -1 (not drawn), one above kChartMaxSpeed (infinity too)
// becomes kChartMaxSpeed; an accuracy that is NaN or negative becomes -1,
// one above 100 becomes 100; the label ends within its field.
HistoryPoint chart_clean_point(const HistoryPoint& point) noexcept;

// A goal as the chart keeps it: -1 (none) for a speed not in
// (0, kChartMaxSpeed] or an accuracy not in [0, 100], NaN and infinities
// included.
double chart_clean_goal_speed(double value) noexcept;
double chart_clean_goal_accuracy(double value) noexcept;

// A grid step aiming at about four intervals over `range` (plot_nice_step).
double chart_nice_step(double range) noexcept;

// The value ranges of the two panels: speed from 0 to speed_top, accuracy from
// accuracy_bottom to 100. A speed goal always lies inside its axis. Values are
// read as they are cleaned, so both results are finite whatever the input.
struct ChartAxes {
  double speed_top;
  double accuracy_bottom;
};
ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept;

// The points that get a horizontal label: the first, the last and the middle
// one, as many as there are points. Returns how many of `out` were filled.
std::size_t chart_label_points(std::size_t count, std::size_t out[3]) noexcept;

// The chart of cleaned `points` (index i at x = i) with goals (-1: none);
// without points, `empty_text` alone. One or two points get a note with
// their speeds instead of the legend. Throws std::bad_alloc.
Plot progress_plot(const std::vector<HistoryPoint>& points, double goal_speed, double goal_accuracy,
                   const std::string& empty_text);

// One condition's points in the chart of all records, under its name.
struct ProgressSeries {
  std::string name;
  std::vector<HistoryPoint> points;  // cleaned, oldest first
};

// The chart of all records: a line per condition (at most kPlotMaxSeries,
// each in its colour and named in the legend) of speed above and accuracy
// below, the points placed by their moment (HistoryPoint::day), so that the
// lines share one time axis. `more_filters` conditions were left out.
// Without points, `empty_text` alone. Throws std::bad_alloc.
Plot progress_series_plot(const std::vector<ProgressSeries>& series, int more_filters,
                          const std::string& empty_text);
