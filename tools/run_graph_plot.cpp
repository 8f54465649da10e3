// The run graph's plot and text alternative.
#include "tools/run_graph_plot.h"

#include <algorithm>

#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/picture_text.h"

namespace {

double seconds(std::uint32_t ms) noexcept {
  return static_cast<double>(ms) / 1000.0;
}

// Each end becomes a double before the sum, so large millisecond values cannot wrap. A window from
// 10000 to 15000 ms is placed at 12.5 s.
double middle(const RunGraphPoint& p) noexcept {
  return (seconds(p.start_ms) + seconds(p.end_ms)) / 2;
}

// The values of up to two points, for the note of a graph that has no line.
std::string few_values(const RunGraph& g, const char* unit) {
  std::string values;
  for (const RunGraphPoint& p : g.points) {
    if (!values.empty()) values += " → ";
    values += picture_number(p.per_minute);
  }
  return values + " " + unit;
}

// The caller passes the range it found while building the line, so text and graph agree. A
// negative average means there is none and selects the summary that does not mention it.
std::string text_alternative(const RunGraph& g, const char* unit, double lowest, double highest) {
  const std::string count =
      message_count(MsgCountPoint, MsgCountPoints, static_cast<long long>(g.points.size()));
  const std::string errors =
      message_count(MsgCountError, MsgCountErrors, static_cast<long long>(g.error_ms.size()));
  const char* span = message_text(g.per_exercise ? MsgRunGraphPerExercise : MsgRunGraphPerWindow);
  std::string text =
      g.average_per_minute >= 0
          ? message_format(
                MsgRunGraphSummary, span, count.c_str(), lowest, highest, unit, errors.c_str(),
                g.average_per_minute, unit,
                message_count(MsgCountSession, MsgCountSessions, g.average_sessions).c_str())
          : message_format(MsgRunGraphSummaryNoAverage, span, count.c_str(), lowest, highest, unit,
                           errors.c_str());
  text += "\r\n" + message_format(MsgRunGraphTableHeader, unit);
  for (const RunGraphPoint& p : g.points) {
    text += "\r\n" + message_format(MsgRunGraphTableRow, seconds(p.start_ms), seconds(p.end_ms),
                                    picture_number(p.per_minute).c_str(),
                                    static_cast<long long>(p.correct),
                                    static_cast<long long>(p.errors));
  }
  return text;
}

}  // namespace

const char* run_graph_unit_text(RunGraphUnit unit) noexcept {
  return message_text(unit == RunGraphKeys ? MsgUnitKeysPerMinute : MsgUnitCharsPerMinute);
}

// One pass over the points fills the line and finds the range; the range then sets the axis, and
// the text alternative reuses it. All x values are seconds from the start of the run.
Plot run_graph_plot(const RunGraph& g) {
  Plot plot;
  if (g.points.empty()) {
    plot.empty_text = message_text(MsgRunGraphNothing);
    plot.text_alternative = plot.empty_text;
    return plot;
  }
  const char* unit = run_graph_unit_text(g.unit);
  plot.xmin = 0;
  plot.xmax = seconds(g.elapsed_ms);

  PlotPanel panel;
  panel.title = message_format(MsgRunGraphTitle, unit);
  PlotSeries speed;
  // Naming the series makes draw_panel show a legend entry for it.
  speed.name = message_text(g.per_exercise ? MsgRunGraphPerExercise : MsgRunGraphPerWindow);
  // A lowest of -1 means no value yet. Negative speeds stay in the series, where drawing skips
  // them, but do not count here: 0, 240, -1 gives 0 to 240.
  double lowest = -1, highest = 0;
  for (const RunGraphPoint& p : g.points) {
    speed.points.push_back({middle(p), p.per_minute});
    if (p.per_minute < 0) continue;
    highest = std::max(highest, p.per_minute);
    lowest = lowest < 0 ? p.per_minute : std::min(lowest, p.per_minute);
  }
  // The average is included so that its rule fits on the axis. A negative one changes nothing, as
  // highest starts at 0.
  panel.ymax = plot_axis_top(std::max(highest, g.average_per_minute));
  if (g.average_per_minute >= 0) {
    panel.rules.push_back({g.average_per_minute, ColorChartAverage, PlotDashed,
                           message_format(MsgRunGraphAverage, g.average_per_minute)});
  }
  panel.series.push_back(std::move(speed));
  for (std::uint32_t ms : g.error_ms) panel.moments.push_back(seconds(ms));
  // Named only if there are errors, so the legend does not explain a mark that is not drawn.
  if (!panel.moments.empty()) panel.moments_name = message_text(MsgRunGraphErrors);
  const double step = plot_nice_step(plot.xmax);
  // Multiplying avoids the rounding errors of a running sum, and 1e-9 lets a label at the very end
  // pass: a step of 20 up to 60 gives 0, 20, 40 and 60. The limit on k ends the loop after 33
  // labels even if the step is tiny or zero.
  for (int k = 0; k <= 32 && step * k <= plot.xmax + 1e-9; ++k) {
    panel.x_labels.push_back({step * k, message_format(MsgRunGraphSeconds, step * k)});
  }
  plot.panels.push_back(std::move(panel));
  if (g.points.size() <= 2) {
    plot.note = message_format(MsgPictureFewPoints, static_cast<int>(g.points.size()),
                               few_values(g, unit).c_str());
  }
  // If no speed counted, lowest is still -1 and is reported as 0.
  plot.text_alternative = text_alternative(g, unit, std::max(lowest, 0.0), highest);
  return plot;
}
