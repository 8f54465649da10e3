// The chart's geometry: panel boxes, plot areas, value and pixel positions,
// grid steps and values.
#include "tools/plot.h"

#include <algorithm>
#include <cmath>

namespace {

// A nice step gives about five lines; the bound only guards against a scale
// gone wrong, so that drawing always ends.
constexpr int kMaxGridLines = 32;

int round_half_up(double value) noexcept {
  return static_cast<int>(std::floor(value + 0.5));
}

// (v - lo) * span / (hi - lo) with v clamped into [lo, hi] (in this order of
// operations, so that positions round the same everywhere); 0 for an empty
// or broken range.
double scaled(double v, double lo, double hi, double span) noexcept {
  if (!(hi > lo)) return 0;
  if (!(v >= lo)) v = lo;
  if (v > hi) v = hi;
  return (v - lo) * span / (hi - lo);
}

}  // namespace

int plot_scale(int value, int dpi) noexcept {
  // MulDiv(value, dpi, 96): rounded half away from zero.
  const long long product = static_cast<long long>(value) * dpi;
  const long long rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
  return static_cast<int>(rounded);
}

std::vector<PlotBox> plot_panel_boxes(PlotBox client, std::size_t count) {
  std::vector<PlotBox> boxes;
  if (count == 0) return boxes;
  const int height = client.bottom - client.top;
  int top = client.top;
  for (std::size_t i = 0; i < count; ++i) {
    const int bottom = i + 1 == count
                           ? client.bottom
                           : client.top + static_cast<int>(static_cast<long long>(height) *
                                                           static_cast<long long>(i + 1) /
                                                           static_cast<long long>(count));
    boxes.push_back({client.left, top, client.right, bottom});
    top = bottom;
  }
  return boxes;
}

int PlotArea::x_of(double x) const noexcept {
  if (!(xmax > xmin)) return (x0 + x1) / 2;
  return x0 + round_half_up(scaled(x, xmin, xmax, static_cast<double>(x1 - x0)));
}

int PlotArea::y_of(double y) const noexcept {
  return y1 - round_half_up(scaled(y, ymin, ymax, static_cast<double>(y1 - y0)));
}

PlotArea plot_area(PlotBox panel, const Plot& plot, const PlotPanel& p, int dpi) noexcept {
  return PlotArea{panel.left + plot_scale(52, dpi),
                  panel.right - plot_scale(14, dpi),
                  panel.top + plot_scale(22, dpi),
                  panel.bottom - plot_scale(22, dpi),
                  plot.xmin,
                  plot.xmax,
                  p.ymin,
                  p.ymax};
}

double plot_nice_step(double range) noexcept {
  const double x = range * 0.25;
  if (!(x > 0) || !std::isfinite(x)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  const double m = x / p;
  if (m <= 1) return p;
  if (m <= 2) return 2 * p;
  if (m <= 5) return 5 * p;
  return 10 * p;
}

std::vector<double> plot_grid_values(const PlotPanel& panel) {
  std::vector<double> values;
  const double step = plot_nice_step(panel.ymax - panel.ymin);
  const double first = step * std::ceil(panel.ymin / step);
  for (int k = 0; k < kMaxGridLines; ++k) {
    const double v = first + step * k;
    if (!(v <= panel.ymax + 1e-9)) break;
    values.push_back(v);
  }
  return values;
}

int plot_marker_radius(int dpi) noexcept {
  return plot_scale(3, dpi);
}

PlotMomentSpan plot_moment_span(const PlotArea& area, int dpi) noexcept {
  return {area.y1 - plot_scale(8, dpi), area.y1};
}

double plot_axis_top(double highest) noexcept {
  const double f = highest > 0 ? highest * 1.1 : 10;
  const double s = plot_nice_step(f);
  return s * std::ceil(f / s);
}
