// The key history's plot and text alternative.
#include "tools/key_history_plot.h"

#include <algorithm>

#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/picture_text.h"
#include "tools/progress_plot.h"

namespace {

// Turns a key's periods into a plot of two panels, speed above error rate, together with the same
// figures as text. The text is built first, so it is there even when no period can be judged and
// the plot carries a message instead of panels. Otherwise each line takes one field of the points,
// picked by a member pointer, and each panel gets an axis top fitted to the highest value of its
// fields. A negative figure means no value throughout: the chart leaves it out and the text writes
// a mark for it.
const char* bucket_text(KeyHistoryBucket bucket) noexcept {
  return message_text(bucket == KeyHistoryDaily ? MsgKeyHistoryDaily : MsgKeyHistoryWeekly);
}

// Either figure is enough, and 0 counts as a figure: a period with no errors is judged. The
// summary, the choice of the empty text and the note share this test, so that their counts agree.
bool judged(const KeyHistoryPoint& p) noexcept {
  return p.per_minute >= 0 || p.error_rate >= 0;
}

PlotSeries series_of(const std::vector<KeyHistoryPoint>& points, double KeyHistoryPoint::*value,
                     ColorRole color, PlotStroke stroke, std::string name) {
  PlotSeries s;
  s.color = color;
  s.stroke = stroke;
  // Only solid lines get markers, which keeps the dashed comparison lines plain.
  s.markers = stroke == PlotSolid;
  s.name = std::move(name);
  // Periods without a value are pushed as well; their negative y tells the chart to join the
  // neighbours across the gap.
  for (const KeyHistoryPoint& p : points) s.points.push_back({double(p.first_day), p.*value});
  return s;
}

double highest(const std::vector<KeyHistoryPoint>& points,
               std::initializer_list<double KeyHistoryPoint::*> values) {
  // Starting at 0 passes over the negative no-value figures; a panel without any figure gives 0,
  // for which plot_axis_top returns 10.
  double top = 0;
  for (const KeyHistoryPoint& p : points) {
    for (double KeyHistoryPoint::*v : values) top = std::max(top, p.*v);
  }
  return top;
}

// The first, the last and the middle period, as the progress chart labels.
std::vector<PlotLabel> day_labels(const std::vector<KeyHistoryPoint>& points) {
  std::size_t picked[3];
  const std::size_t count = chart_label_points(points.size(), picked);
  std::vector<PlotLabel> labels;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t day = points[picked[k]].first_day;
    labels.push_back({static_cast<double>(day), picture_short_date(day)});
  }
  return labels;
}

std::string text_alternative(const std::vector<KeyHistoryPoint>& points, KeyHistoryBucket bucket,
                             const std::string& item, const std::string& typed_as) {
  int judged_count = 0;
  const KeyHistoryPoint* latest = nullptr;
  for (const KeyHistoryPoint& p : points) {
    if (!judged(p)) continue;
    ++judged_count;
    // The points come oldest first, as xmin and xmax below also require, so the last one kept is
    // the latest judged period.
    latest = &p;
  }
  auto speed = [](double v) {
    return v < 0 ? std::string(message_text(MsgPictureNoValue))
                 : message_format(MsgKeyHistoryPerMinute, v);
  };
  // Without a judged period, -1 stands in for the four figures and each is written as the no-value
  // mark. The temporary strings last until the whole call is done, so their c_str() pointers hold.
  std::string text =
      message_format(MsgKeyHistorySummary, item.c_str(), bucket_text(bucket), judged_count,
                     speed(latest ? latest->per_minute : -1).c_str(),
                     speed(latest ? latest->median_per_minute : -1).c_str(),
                     picture_percent(latest ? latest->error_rate : -1).c_str(),
                     picture_percent(latest ? latest->median_error_rate : -1).c_str());
  text += "\r\n";
  text += message_text(MsgKeyHistoryTableHeader);
  if (!typed_as.empty()) text += message_format(MsgKeyHistoryTableTypedAs, typed_as.c_str());
  for (const KeyHistoryPoint& p : points) {
    // A period without tries gets no row, while one with tries but no figures keeps its counts
    // beside the no-value marks.
    if (p.tries == 0) continue;
    text += "\r\n" + picture_date(p.first_day) +
            text_format("\t%lld\t%lld\t", static_cast<long long>(p.tries),
                        static_cast<long long>(p.errors)) +
            picture_percent(p.error_rate) + "\t" + picture_number(p.per_minute) + "\t" +
            picture_number(p.median_per_minute) + "\t" + picture_percent(p.median_error_rate);
    // The same condition as for the header's extra column, so that rows and header keep the same
    // number of cells.
    if (!typed_as.empty()) text += text_format("\t%lld", static_cast<long long>(p.typed_as_count));
  }
  return text;
}

}  // namespace

std::string key_history_heading(const std::string& item, KeyHistoryBucket bucket) {
  return message_format(MsgKeyHistoryHeading, item.c_str(), bucket_text(bucket));
}

Plot key_history_plot(const std::vector<KeyHistoryPoint>& points, KeyHistoryBucket bucket,
                      const std::string& item, const std::string& typed_as) {
  Plot plot;
  plot.text_alternative = text_alternative(points, bucket, item, typed_as);
  const auto judged_count = std::count_if(points.begin(), points.end(), judged);
  // Leaving here keeps the panels empty, which makes the chart show empty_text. It also guards
  // front() and back() below, as an empty history has no judged period either.
  if (judged_count == 0) {
    long long tries = 0;
    for (const KeyHistoryPoint& p : points) tries += p.tries;
    plot.empty_text = message_format(
        MsgKeyHistoryNoData, item.c_str(), static_cast<int>(kWeakMinTries),
        message_text(bucket == KeyHistoryDaily ? MsgKeyHistoryDay : MsgKeyHistoryWeek),
        message_count(MsgCountTry, MsgCountTries, tries).c_str());
    return plot;
  }
  // The x values are day numbers. With a single period xmin equals xmax, and x_of then places it
  // in the middle of the panel.
  plot.xmin = points.front().first_day;
  plot.xmax = points.back().first_day;
  const std::vector<PlotLabel> labels = day_labels(points);

  PlotPanel speed;
  speed.title = message_text(MsgKeyHistorySpeed);
  speed.ymax = plot_axis_top(
      highest(points, {&KeyHistoryPoint::per_minute, &KeyHistoryPoint::median_per_minute}));
  speed.series.push_back(series_of(points, &KeyHistoryPoint::median_per_minute, ColorChartText,
                                   PlotDashed, message_text(MsgKeyHistoryMedian)));
  speed.series.push_back(series_of(points, &KeyHistoryPoint::per_minute, ColorChartSpeed, PlotSolid,
                                   message_format(MsgKeyHistoryThisKey, item.c_str())));
  speed.x_labels = labels;

  PlotPanel errors;
  errors.title = message_text(MsgKeyHistoryErrorRate);
  errors.suffix.push_back('%');
  // Error rates cannot pass 100, but the axis top can: a highest rate of 96 becomes 105.6 with its
  // tenth to spare, the step is 50, and the top would be 150.
  errors.ymax = std::min(100.0, plot_axis_top(highest(points, {&KeyHistoryPoint::error_rate,
                                                               &KeyHistoryPoint::median_error_rate,
                                                               &KeyHistoryPoint::typed_as_rate})));
  errors.series.push_back(series_of(points, &KeyHistoryPoint::median_error_rate, ColorChartText,
                                    PlotDashed, message_text(MsgKeyHistoryMedian)));
  if (!typed_as.empty()) {
    errors.series.push_back(series_of(points, &KeyHistoryPoint::typed_as_rate, ColorChartAverage,
                                      PlotDashed,
                                      message_format(MsgKeyHistoryTypedAs, typed_as.c_str())));
  }
  errors.series.push_back(series_of(points, &KeyHistoryPoint::error_rate, ColorChartGoal, PlotSolid,
                                    message_format(MsgKeyHistoryThisKey, item.c_str())));
  errors.x_labels = labels;

  plot.panels.push_back(std::move(speed));
  plot.panels.push_back(std::move(errors));
  // One or two points hardly make a line, so the note spells out their error rates, as in "4.0% →
  // 2.5%". A period judged by its speed alone shows the no-value mark here.
  if (judged_count <= 2) {
    std::string values;
    for (const KeyHistoryPoint& p : points) {
      if (!judged(p)) continue;
      if (!values.empty()) values += " → ";
      values += picture_percent(p.error_rate);
    }
    plot.note = message_format(MsgPictureFewPoints, static_cast<int>(judged_count), values.c_str());
  }
  return plot;
}
