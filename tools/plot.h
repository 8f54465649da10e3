// What a chart draws, as plain data, and where it draws it: stacked panels
// that share one horizontal axis, each with a title, a value axis with grid
// lines, lines of points (with or without markers), horizontal rules (a
// goal, an average), moments marked on the axis and labels along it.
// Portable, so that every position a picture puts a figure at is computed
// and checked without a window; tools/plot_draw.h draws it with GDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appearance/color_scheme.h"

// Colours are roles of the colour scheme in force (appearance/color_scheme.h),
// so that every picture follows the appearance.
// The colours of the lines of several series, one per condition.
inline constexpr ColorRole kPlotSeriesColors[] = {
    ColorChartSpeed, ColorChartAccuracy, ColorChartAverage, ColorChartGoal, ColorChartText};
inline constexpr std::size_t kPlotMaxSeries = std::size(kPlotSeriesColors);

// Markers are drawn only for lines of up to this many points.
inline constexpr std::size_t kPlotMaxMarkerPoints = 60;

enum PlotStroke : int {
  PlotSolid = 0,
  PlotDashed = 1,  // 4 on, 3 off: an average, a median
  PlotGoal = 2,    // 6 on, 4 off: a goal
};

// A point; a negative y is no value (left out, the line joining its
// neighbours).
struct PlotPoint {
  double x;
  double y;
};

struct PlotSeries {
  std::vector<PlotPoint> points;
  ColorRole color = ColorChartSpeed;
  PlotStroke stroke = PlotSolid;
  int width = 2;        // at 96 DPI; dashed lines are drawn one pixel thinner
  bool markers = true;  // filled circles of radius 3, up to kPlotMaxMarkerPoints points
  std::string name;     // its legend entry (none when empty)
};

// A horizontal line across the plot area, its label right-aligned above it
// at the right end.
struct PlotRule {
  double y;
  ColorRole color;
  PlotStroke stroke = PlotGoal;
  std::string label;
};

struct PlotLabel {
  double x;
  std::string text;
};

struct PlotPanel {
  std::string title;
  std::string suffix;  // after each grid value ("%")
  double ymin = 0;
  double ymax = 10;
  std::string legend;  // a line of grey text beside the title (when nothing has a name)
  std::vector<PlotSeries> series;
  std::vector<PlotRule> rules;
  std::vector<double> moments;  // short marks on the axis at these x values
  ColorRole moment_color = ColorChartGoal;
  std::string moments_name;  // their legend entry (none when empty)
  std::vector<PlotLabel> x_labels;
};

// A whole picture. Without panels the chart shows `empty_text` centred. A
// note is one line in grey at the top right (what a chart of one or two
// points shows). The text alternative holds the same figures as text: a
// first line that says what the picture shows, then one line per row, cells
// separated by tabs.
struct Plot {
  double xmin = 0;
  double xmax = 0;
  std::vector<PlotPanel> panels;
  std::string empty_text;
  std::string note;
  std::string text_alternative;
};

// ---- Where things are drawn -------------------------------------------------

// A rectangle in pixels.
struct PlotBox {
  int left, top, right, bottom;
};

// A 96-DPI length at `dpi`, rounded as the system's MulDiv rounds.
int plot_scale(int value, int dpi) noexcept;

// The panels of `count` stacked in `client`, equal in height (the last one
// taking what the division leaves).
std::vector<PlotBox> plot_panel_boxes(PlotBox client, std::size_t count);

// Where a panel plots: x0..x1 and y0..y1 in pixels (margins of 52 and 14
// pixels at the sides, 22 above and below, at 96 DPI) for the value ranges.
struct PlotArea {
  int x0, x1, y0, y1;
  double xmin, xmax, ymin, ymax;
  // x0 + round((x1 - x0) * (x - xmin) / (xmax - xmin)); the middle when the
  // range is empty. Values outside the range are drawn at its ends.
  int x_of(double x) const noexcept;
  // y1 - round((y - ymin) * (y1 - y0) / (ymax - ymin)), clamped likewise.
  int y_of(double y) const noexcept;
};
PlotArea plot_area(PlotBox panel, const Plot& plot, const PlotPanel& p, int dpi) noexcept;

// The grid step of a value range: 1, 2 or 5 times a power of ten, aiming at
// about four intervals (10 times when the quarter range is above 5 times
// it); 1 for a range that is not a finite number above 0.
double plot_nice_step(double range) noexcept;

// The grid values of a panel, ymin rounded up to a step, then every step up
// to ymax (at most 32 of them).
std::vector<double> plot_grid_values(const PlotPanel& panel);

// The radius of a marker at `dpi`.
int plot_marker_radius(int dpi) noexcept;

// The half-open pixel span [top, bottom) of a moment's mark below the plot
// area's bottom line.
struct PlotMomentSpan {
  int top, bottom;
};
PlotMomentSpan plot_moment_span(const PlotArea& area, int dpi) noexcept;

// ---- Building -------------------------------------------------------------

// The top of a value axis from 0 that holds `highest` with a tenth to spare,
// on a nice step (10 when highest is not above 0).
double plot_axis_top(double highest) noexcept;
