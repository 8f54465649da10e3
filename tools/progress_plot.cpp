// The progress chart's plot: cleaning, scales and the two panels.
#include "tools/progress_plot.h"

#include <algorithm>
#include <cmath>

#include "messages/messages.h"

namespace {

// NaN and negative speeds are not drawn; infinity and other huge values are
// drawn at the top of what the chart can show.
double clean_speed(double value) noexcept {
  if (!(value >= 0)) return -1;
  return std::min(value, kChartMaxSpeed);
}

double clean_accuracy(double value) noexcept {
  if (!(value >= 0)) return -1;
  return std::min(value, 100.0);
}

std::vector<PlotLabel> point_labels(const std::vector<HistoryPoint>& points) {
  std::size_t labelled[3];
  const std::size_t count = chart_label_points(points.size(), labelled);
  std::vector<PlotLabel> labels;
  for (std::size_t k = 0; k < count; ++k) {
    labels.push_back({static_cast<double>(labelled[k]), points[labelled[k]].label});
  }
  return labels;
}

PlotSeries line_of(const std::vector<HistoryPoint>& points, double HistoryPoint::*value,
                   PlotRgb color) {
  PlotSeries s;
  s.color = color;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.points.push_back({static_cast<double>(i), points[i].*value});
  }
  return s;
}

}  // namespace

HistoryPoint chart_clean_point(const HistoryPoint& point) noexcept {
  HistoryPoint p = point;
  p.label[sizeof p.label - 1] = '\0';
  p.speed_cpm = clean_speed(p.speed_cpm);
  p.moving_average_cpm = clean_speed(p.moving_average_cpm);
  p.accuracy = clean_accuracy(p.accuracy);
  return p;
}

double chart_clean_goal_speed(double value) noexcept {
  return value > 0 && value <= kChartMaxSpeed ? value : -1;
}

double chart_clean_goal_accuracy(double value) noexcept {
  return value >= 0 && value <= 100 ? value : -1;
}

double chart_nice_step(double range) noexcept {
  return plot_nice_step(range);
}

ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept {
  double d = std::max(0.0, chart_clean_goal_speed(goal_speed));
  const double accuracy_goal = chart_clean_goal_accuracy(goal_accuracy);
  double e = accuracy_goal >= 0 && accuracy_goal < 100 ? accuracy_goal : 100;
  for (std::size_t i = 0; points != nullptr && i < count; ++i) {
    d = std::max({d, clean_speed(points[i].speed_cpm), clean_speed(points[i].moving_average_cpm)});
    const double accuracy = clean_accuracy(points[i].accuracy);
    if (accuracy >= 0) e = std::min(e, accuracy);
  }
  const double bottom = std::floor((e - 5) / 10) * 10;
  return {plot_axis_top(d), std::clamp(bottom, 0.0, 90.0)};
}

std::size_t chart_label_points(std::size_t count, std::size_t out[3]) noexcept {
  const std::size_t order[3] = {0, count - 1, count / 2};
  const std::size_t used = std::min<std::size_t>(count, 3);
  for (std::size_t k = 0; k < used; ++k) out[k] = order[k];
  return used;
}

Plot progress_plot(const std::vector<HistoryPoint>& points, double goal_speed, double goal_accuracy,
                   const std::string& empty_text) {
  Plot plot;
  plot.empty_text = empty_text;
  if (points.empty()) return plot;
  plot.xmin = 0;
  plot.xmax = static_cast<double>(points.size() - 1);
  const ChartAxes axes = chart_axes(points.data(), points.size(), goal_speed, goal_accuracy);
  const std::vector<PlotLabel> labels = point_labels(points);

  PlotPanel speed;
  speed.title = message_text(MsgChartSpeedAxis);
  speed.ymax = axes.speed_top;
  speed.legend =
      message_format(MsgChartLegend, speed.title.c_str(), static_cast<int>(MOVING_AVERAGE_POINTS));
  if (points.size() > 1) {
    PlotSeries average = line_of(points, &HistoryPoint::moving_average_cpm, kPlotAverage);
    average.stroke = PlotDashed;
    average.markers = false;
    speed.series.push_back(std::move(average));
  }
  speed.series.push_back(line_of(points, &HistoryPoint::speed_cpm, kPlotSpeed));
  speed.x_labels = labels;

  PlotPanel accuracy;
  accuracy.title = message_text(MsgAccuracy);
  accuracy.suffix.push_back('%');  // (GCC 12 warns, wrongly, on assigning a literal here)
  accuracy.ymin = axes.accuracy_bottom;
  accuracy.ymax = 100;
  accuracy.series.push_back(line_of(points, &HistoryPoint::accuracy, kPlotAccuracy));
  accuracy.x_labels = labels;

  const double speed_goal = chart_clean_goal_speed(goal_speed);
  const double accuracy_goal = chart_clean_goal_accuracy(goal_accuracy);
  if (speed_goal > 0)
    speed.rules.push_back({speed_goal, kPlotGoal, PlotGoal, message_text(MsgChartGoal)});
  if (accuracy_goal >= 0) {
    accuracy.rules.push_back({accuracy_goal, kPlotGoal, PlotGoal, message_text(MsgChartGoal)});
  }
  plot.panels.push_back(std::move(speed));
  plot.panels.push_back(std::move(accuracy));
  return plot;
}
