// The progress chart's plot: cleaning, scales and the two panels.
#include "tools/progress_plot.h"

#include <algorithm>
#include <cmath>

#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/picture_text.h"

namespace {

// NaN and negative speeds are not drawn; infinity and other huge values are
// drawn at the top of what the chart can show.
double clean_speed(double value) noexcept {
  // Negated so that NaN lands here too, as comparisons with it are false. Drawing and the ranges
  // below skip the -1.
  if (!(value >= 0)) return -1;
  return std::min(value, kChartMaxSpeed);
}

double clean_accuracy(double value) noexcept {
  if (!(value >= 0)) return -1;
  return std::min(value, 100.0);
}

// x is the index of the point, matching line_of. Five points get labels at 0, 4 and 2, in that
// order.
std::vector<PlotLabel> point_labels(const std::vector<HistoryPoint>& points) {
  std::size_t labelled[3];
  const std::size_t count = chart_label_points(points.size(), labelled);
  std::vector<PlotLabel> labels;
  for (std::size_t k = 0; k < count; ++k) {
    labels.push_back({static_cast<double>(labelled[k]), points[labelled[k]].label});
  }
  return labels;
}

// The member pointer lets speed, average and accuracy share this loop. Points stand at equal
// distances whatever their days, and a value of -1 keeps its index, so later points do not shift.
PlotSeries line_of(const std::vector<HistoryPoint>& points, double HistoryPoint::*value,
                   ColorRole color) {
  PlotSeries s;
  s.color = color;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.points.push_back({static_cast<double>(i), points[i].*value});
  }
  return s;
}

// The speeds of up to two points and their unit, for the note of a chart
// that has no line yet.
std::string few_speeds(const std::vector<HistoryPoint>& points) {
  std::string values;
  for (const HistoryPoint& p : points) {
    if (!values.empty()) values += " → ";
    values += picture_number(p.speed_cpm);
  }
  return values + " " + message_text(MsgUnitCharsPerMinute);
}

// Collects the lowest and highest drawable value; both stay -1 while there is none. Adding 300, -1
// and 250 gives 250 to 300. NaN would pass the test in add, so values must be cleaned first.
struct Range {
  double low = -1, high = -1;
  void add(double v) noexcept {
    if (v < 0) return;
    // The first value must replace the -1, since the minimum would otherwise stay at -1. The
    // maximum needs no such case.
    low = low < 0 ? v : std::min(low, v);
    high = std::max(high, v);
  }
};

// Label, speed and accuracy without a closing tab or line break, because both callers add columns
// of their own: one the average and session count, the other the series name in front and the
// count behind.
std::string table_row(const HistoryPoint& p) {
  return std::string(p.label) + "\t" + picture_number(p.speed_cpm) + "\t" +
         picture_percent(p.accuracy);
}

// A summary, the table header and one row per point, those with undrawn values included, so the
// table has as many rows as the summary counts.
std::string text_alternative(const std::vector<HistoryPoint>& points) {
  Range speed, accuracy;
  for (const HistoryPoint& p : points) {
    speed.add(p.speed_cpm);
    accuracy.add(p.accuracy);
  }
  const std::string count =
      message_count(MsgCountPoint, MsgCountPoints, static_cast<long long>(points.size()));
  // If no speed was drawable the range is still -1 and is given as 0 to 0.
  std::string text = message_format(
      MsgChartSummary, count.c_str(), std::max(speed.low, 0.0), std::max(speed.high, 0.0),
      picture_percent(accuracy.low).c_str(), picture_percent(accuracy.high).c_str());
  text += "\r\n";
  text += message_text(MsgChartTableHeader);
  for (const HistoryPoint& p : points) {
    text += "\r\n" + table_row(p) + "\t" + picture_number(p.moving_average_cpm) +
            text_format("\t%lld", static_cast<long long>(p.session_count));
  }
  return text;
}

// The day of a moment, as its label names it.
std::string day_label(double day) {
  // floor keeps a moment in its own day below zero as well: 12.75 gives 12 and -0.25 gives -1,
  // where a plain cast would give 0.
  return picture_short_date(static_cast<std::int32_t>(std::floor(day)));
}

}  // namespace

HistoryPoint chart_clean_point(const HistoryPoint& point) noexcept {
  HistoryPoint p = point;
  // Ends the label even if the stored field is full, at the cost of its last character; table_row
  // and point_labels read it as a C string.
  p.label[sizeof p.label - 1] = '\0';
  p.speed_cpm = clean_speed(p.speed_cpm);
  p.moving_average_cpm = clean_speed(p.moving_average_cpm);
  p.accuracy = clean_accuracy(p.accuracy);
  return p;
}

// A goal over the limit is dropped, not lowered as a point's speed is: 150000 gives -1 here but
// 100000 from clean_speed. Zero is no goal for speed, though it is one for accuracy.
double chart_clean_goal_speed(double value) noexcept {
  return value > 0 && value <= kChartMaxSpeed ? value : -1;
}

double chart_clean_goal_accuracy(double value) noexcept {
  return value >= 0 && value <= 100 ? value : -1;
}

double chart_nice_step(double range) noexcept {
  return plot_nice_step(range);
}

// Finds the highest speed, average or speed goal and the lowest accuracy or accuracy goal, then
// rounds outwards. Null or no points leaves just the goals to set the scale.
ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept {
  double d = std::max(0.0, chart_clean_goal_speed(goal_speed));
  const double accuracy_goal = chart_clean_goal_accuracy(goal_accuracy);
  double e = accuracy_goal >= 0 && accuracy_goal < 100 ? accuracy_goal : 100;
  for (std::size_t i = 0; points != nullptr && i < count; ++i) {
    // d starts at 0 or more, so the -1 of an undrawable value cannot win. Accuracy is a minimum
    // and needs the explicit test below.
    d = std::max({d, clean_speed(points[i].speed_cpm), clean_speed(points[i].moving_average_cpm)});
    const double accuracy = clean_accuracy(points[i].accuracy);
    if (accuracy >= 0) e = std::min(e, accuracy);
  }
  // Leaves at least 5 points of room under the lowest accuracy and rounds down to a multiple of
  // ten: 87 gives 80, 84 gives 70, 100 gives 90. A lowest value of 3 gives -10, which the clamp
  // raises to 0.
  const double bottom = std::floor((e - 5) / 10) * 10;
  return {plot_axis_top(d), std::clamp(bottom, 0.0, 90.0)};
}

std::size_t chart_label_points(std::size_t count, std::size_t out[3]) noexcept {
  // For a count of 0 the subtraction wraps around, but then no entry is used. The order avoids
  // duplicates: one point uses 0, two use 0 and 1, three use 0, 2 and 1.
  const std::size_t order[3] = {0, count - 1, count / 2};
  const std::size_t used = std::min<std::size_t>(count, 3);
  for (std::size_t k = 0; k < used; ++k) out[k] = order[k];
  return used;
}

Plot progress_plot(const std::vector<HistoryPoint>& points, double goal_speed, double goal_accuracy,
                   const std::string& empty_text) {
  Plot plot;
  plot.empty_text = empty_text;
  // Having no panels is what makes plot_draw show the empty text.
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
  // The average goes in first so that the speed line is painted over it. A single point has no
  // line to draw, so its average is left out.
  if (points.size() > 1) {
    PlotSeries average = line_of(points, &HistoryPoint::moving_average_cpm, ColorChartAverage);
    average.stroke = PlotDashed;
    average.markers = false;
    speed.series.push_back(std::move(average));
  }
  speed.series.push_back(line_of(points, &HistoryPoint::speed_cpm, ColorChartSpeed));
  speed.x_labels = labels;

  PlotPanel accuracy;
  accuracy.title = message_text(MsgAccuracy);
  accuracy.suffix.push_back('%');  // (GCC 12 warns, wrongly, on assigning a literal here)
  accuracy.ymin = axes.accuracy_bottom;
  accuracy.ymax = 100;
  accuracy.series.push_back(line_of(points, &HistoryPoint::accuracy, ColorChartAccuracy));
  accuracy.x_labels = labels;

  const double speed_goal = chart_clean_goal_speed(goal_speed);
  const double accuracy_goal = chart_clean_goal_accuracy(goal_accuracy);
  // chart_axes got the same goals, so these rules lie inside their axes and draw_rules does not
  // skip them.
  if (speed_goal > 0)
    speed.rules.push_back({speed_goal, ColorChartGoal, PlotGoal, message_text(MsgChartGoal)});
  if (accuracy_goal >= 0) {
    accuracy.rules.push_back({accuracy_goal, ColorChartGoal, PlotGoal, message_text(MsgChartGoal)});
  }
  // The order counts: the first panel is drawn on top and is the one that shows the note.
  plot.panels.push_back(std::move(speed));
  plot.panels.push_back(std::move(accuracy));
  if (points.size() <= 2) {
    plot.note = message_format(MsgPictureFewPoints, static_cast<int>(points.size()),
                               few_speeds(points).c_str());
  }
  plot.text_alternative = text_alternative(points);
  return plot;
}

Plot progress_series_plot(const std::vector<ProgressSeries>& series, int more_filters,
                          const std::string& empty_text) {
  Plot plot;
  plot.empty_text = empty_text;
  std::vector<HistoryPoint> all;
  // The points are pooled for the counts, the time range and the scales. They are in order only
  // within a series, not across the whole.
  for (const ProgressSeries& s : series) all.insert(all.end(), s.points.begin(), s.points.end());
  // Built before the return for an empty chart, so the text alternative has its summary and header
  // even without points.
  std::string text = message_format(
      MsgChartFiltersSummary,
      message_count(MsgCountFilter, MsgCountFilters, static_cast<long long>(series.size())).c_str(),
      message_count(MsgCountPoint, MsgCountPoints, static_cast<long long>(all.size())).c_str());
  text += "\r\n";
  text += message_text(MsgChartFilterTableHeader);
  for (const ProgressSeries& s : series) {
    for (const HistoryPoint& p : s.points) {
      text += "\r\n" + s.name + "\t" + table_row(p) +
              text_format("\t%lld", static_cast<long long>(p.session_count));
    }
  }
  const std::string more = message_format(
      MsgChartMoreFilters, message_count(MsgCountFilter, MsgCountFilters, more_filters).c_str());
  if (more_filters > 0) text += "\r\n" + more;
  plot.text_alternative = text;
  if (all.empty()) return plot;

  // Needs at least one point, which the return above ensures. The pool is unsorted, hence the
  // search.
  const auto [first, last] = std::minmax_element(
      all.begin(), all.end(),
      [](const HistoryPoint& a, const HistoryPoint& b) { return a.day < b.day; });
  plot.xmin = first->day;
  plot.xmax = last->day;
  // No goals here. The scales take in every pooled point, also of series past kPlotMaxSeries that
  // get no line, and the moving averages, which this chart does not draw.
  const ChartAxes axes = chart_axes(all.data(), all.size(), -1, -1);
  PlotPanel speed;
  speed.title = message_text(MsgChartSpeedAxis);
  speed.ymax = axes.speed_top;
  PlotPanel accuracy;
  accuracy.title = message_text(MsgAccuracy);
  accuracy.suffix.push_back('%');
  accuracy.ymin = axes.accuracy_bottom;
  accuracy.ymax = 100;
  // Shown because the accuracy series stay unnamed: a name in that panel would make draw_panel
  // choose the series legend instead.
  if (more_filters > 0) accuracy.legend = more;
  // The limit also guards the colour lookup by i.
  for (std::size_t i = 0; i < series.size() && i < kPlotMaxSeries; ++i) {
    PlotSeries s_speed, s_accuracy;
    s_speed.color = s_accuracy.color = kPlotSeriesColors[i];
    s_speed.name = series[i].name;
    for (const HistoryPoint& p : series[i].points) {
      s_speed.points.push_back({p.day, p.speed_cpm});
      s_accuracy.points.push_back({p.day, p.accuracy});
    }
    speed.series.push_back(std::move(s_speed));
    accuracy.series.push_back(std::move(s_accuracy));
  }
  // Start, end, then middle; a day already named is skipped. For a range from 10.2 to 10.8 all
  // three fall on day 10 and only the label at 10.2 remains.
  for (double day : {plot.xmin, plot.xmax, (plot.xmin + plot.xmax) / 2}) {
    const std::string label = day_label(day);
    const bool seen = std::any_of(speed.x_labels.begin(), speed.x_labels.end(),
                                  [&](const PlotLabel& l) { return l.text == label; });
    if (!seen) speed.x_labels.push_back({day, label});
  }
  accuracy.x_labels = speed.x_labels;
  plot.panels.push_back(std::move(speed));
  plot.panels.push_back(std::move(accuracy));
  // With one or two points in all, the note replaces the names beside the title, so each value is
  // given with its series name.
  if (all.size() <= 2) {
    std::string values;
    for (const ProgressSeries& s : series) {
      if (s.points.empty()) continue;
      if (!values.empty()) values += "; ";
      values += s.name + ": " + few_speeds(s.points);
    }
    plot.note = message_format(MsgPictureFewPoints, static_cast<int>(all.size()), values.c_str());
  }
  return plot;
}
