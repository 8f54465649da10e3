// The chart control (window class TCChart): draws a Plot (tools/plot.h)
// double-buffered. The progress chart of the History window hands it
// points and goals, which it turns into speed with its moving average above
// and accuracy below; the other pictures hand it a whole Plot. Each chart
// keeps what it draws and its fonts in its own window state.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "history/history_query.h"
#include "tools/plot.h"
#include "tools/progress_plot.h"

inline constexpr wchar_t kChartClassName[] = L"TCChart";

// Registers TCChart once for `instance`; true when it is registered (now or
// before). A chart made as a child control of that class makes its three
// fonts when it is created and deletes them with itself.
bool chart_register(HINSTANCE instance) noexcept;

// Replaces the chart's points with a cleaned copy of `count` points (`points`
// may be null when count is 0; a copy that cannot be allocated leaves no
// points) and the text shown without points (null counts as ""), drops a
// plot set with chart_set_plot, takes the first line of the progress
// chart's text alternative as the window's text, then repaints. Cleaning as
// chart_clean_point does.
void chart_set_points(HWND chart, const HistoryPoint* points, std::size_t count,
                      const char* empty_text) noexcept;

// Goal lines in characters per minute and percent; -1 means none, and so does
// a goal chart_clean_goal_speed or chart_clean_goal_accuracy refuses.
void chart_set_goal(HWND chart, double goal_speed, double goal_accuracy) noexcept;

// Draws `plot` from now on instead of the points (until chart_set_points),
// takes the first line of its text alternative as the window's text (the
// name a screen reader gives it), and repaints. Memory running out leaves
// the chart empty.
void chart_set_plot(HWND chart, const Plot& plot) noexcept;

// Makes the chart take the keyboard's focus (a click gives it too): Space
// or Enter then shows its figures as a table in its place, and again the
// picture; Up, Down, Page Up and Page Down scroll a long table. The window's
// text follows: the picture's name, or with the table the whole of it.
void chart_set_table_keys(HWND chart, bool on) noexcept;

// Draws in the colours of `scheme` (which must outlive the chart or the
// next call), or of the light scheme when it is null.
void chart_set_scheme(HWND chart, const ColorScheme* scheme) noexcept;

// What a chart holds and draws: its cleaned points, the text shown without
// points, the goals (-1: none), and the plot it draws instead when one was
// set.
struct ChartState {
  std::vector<HistoryPoint> points;
  std::string empty_text;
  double goal_speed = -1;
  double goal_accuracy = -1;
  bool has_plot = false;
  Plot plot;
  bool table_keys = false;  // chart_set_table_keys
  bool table_shown = false;
  int table_first_line = 0;             // the first line of the table in view
  const ColorScheme* scheme = nullptr;  // chart_set_scheme; null: the light one
};
// Copies the chart's state into *out; false when `chart` is not a chart or
// memory runs out.
bool chart_get_state(HWND chart, ChartState* out) noexcept;

// The plot the chart draws now (its own, or the one built from its points).
// Throws std::bad_alloc.
Plot chart_shown_plot(const ChartState& state);
