// The progress chart (window class TCChart): speed with its moving average
// above, accuracy below, optional goal lines, drawn double-buffered. Each
// chart keeps its points, goals and fonts in its own window state.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "history/history_query.h"

inline constexpr wchar_t kChartClassName[] = L"TCChart";

// Registers TCChart once for `instance`; true when it is registered (now or
// before). A chart made as a child control of that class makes its three
// fonts when it is created and deletes them with itself.
bool chart_register(HINSTANCE instance) noexcept;

// Replaces the chart's points with a cleaned copy of `count` points (`points`
// may be null when count is 0; a copy that cannot be allocated leaves no
// points) and the text shown without points (null counts as ""), then
// repaints. Cleaning, so that a damaged history can neither hang nor garble
// the drawing: a speed or moving average that is NaN or negative becomes -1
// (not drawn), one above kChartMaxSpeed (infinity too) becomes kChartMaxSpeed;
// an accuracy that is NaN or negative becomes -1, one above 100 becomes 100.
void chart_set_points(HWND chart, const HistoryPoint* points, std::size_t count,
                      const char* empty_text) noexcept;

// Goal lines in characters per minute and percent; -1 means none, and so does
// a speed goal that is not in (0, kChartMaxSpeed] or an accuracy goal that is
// not in [0, 100] (NaN and infinities included).
void chart_set_goal(HWND chart, double goal_speed, double goal_accuracy) noexcept;

// The highest speed the chart draws, in characters per minute: far above any
// typist, low enough that the scale stays finite.
inline constexpr double kChartMaxSpeed = 100000;

// A grid step aiming at about four intervals over `range`: 1, 2 or 5 times a
// power of ten (10 times when the quarter range is above 5 times it); 1 when
// `range` is not a finite number above 0.
double chart_nice_step(double range) noexcept;

// The value ranges of the two panels: speed from 0 to speed_top, accuracy from
// accuracy_bottom to 100. A speed goal always lies inside its axis. Values are
// read as chart_set_points and chart_set_goal clean them, so both results are
// finite whatever the input.
struct ChartAxes {
  double speed_top;
  double accuracy_bottom;
};
ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept;

// The points that get a horizontal label: the first, the last and the middle
// one, as many as there are points. Returns how many of `out` were filled.
std::size_t chart_label_points(std::size_t count, std::size_t out[3]) noexcept;

// Markers are drawn only up to this many points.
inline constexpr std::size_t kChartMaxMarkerPoints = 60;

// What a chart holds and draws: its cleaned points, the text shown without
// points, and the goals (-1: none).
struct ChartState {
  std::vector<HistoryPoint> points;
  std::string empty_text;
  double goal_speed = -1;
  double goal_accuracy = -1;
};
// Copies the chart's state into *out; false when `chart` is not a chart or
// memory runs out.
bool chart_get_state(HWND chart, ChartState* out) noexcept;
