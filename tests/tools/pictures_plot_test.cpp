// What the pictures draw, as data: the plot geometry, the run graph, a key's
// history, the progress charts and the calendar's texts in both languages,
// with their text alternatives holding the same figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/local_days.h"
#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/calendar_layout.h"
#include "tools/calendar_texts.h"
#include "tools/key_history_plot.h"
#include "tools/picture_text.h"
#include "tools/plot.h"
#include "tools/progress_plot.h"
#include "tools/run_graph_plot.h"

namespace {

// The display language is the test parameter. It is set before the body runs, so texts a test
// builds with message_format come out in the same language as the plot it compares them with, and
// one body serves both languages.
class BothLanguages : public ::testing::TestWithParam<DisplayLanguage> {
 protected:
  void SetUp() override { set_display_language(GetParam()); }
  // The language is one setting for the whole program and outlives a test. Without this, the plain
  // tests that run later would inherit English.
  void TearDown() override { set_display_language(LanguageJapanese); }
};

INSTANTIATE_TEST_SUITE_P(Pictures, BothLanguages,
                         ::testing::Values(LanguageJapanese, LanguageEnglish));

// Splits at "\r\n" only, so a lone "\n" stays inside its line. An empty text gives one empty line,
// and a text that ends in a break gives an empty last line, so the line counts asserted below also
// catch a stray final break.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound includes the size itself: after "a\r\n" the start is 3, equal to the size, and the
  // empty rest still becomes a line.
  while (start <= text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

TEST(PlotGeometry, ScaleAreasAndPositions) {
  // Zero, even, odd and negative lengths. At 96 DPI nothing changes; at 144 only the odd ones need
  // rounding, and -3 gives -5 as 3 gives 5.
  for (int v : {0, 1, 2, 3, 14, 22, 52, -3}) {
    EXPECT_EQ(plot_scale(v, 96), v);
    // MulDiv rounds half away from zero: 3 * 144 / 96 = 4.5 gives 5.
    EXPECT_EQ(plot_scale(v, 144), v * 3 / 2 + (v % 2 != 0 ? (v > 0 ? 1 : -1) : 0));
  }
  // An odd height cannot be halved: the first panel gets 130 rows and the last one 131. They share
  // the edge at 130, so no row is lost between them.
  const std::vector<PlotBox> boxes = plot_panel_boxes({0, 0, 800, 261}, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].bottom, 130);
  EXPECT_EQ(boxes[1].top, 130);
  EXPECT_EQ(boxes[1].bottom, 261);

  Plot plot;
  plot.xmin = 10;
  plot.xmax = 20;
  PlotPanel panel;
  panel.ymin = 0;
  panel.ymax = 100;
  // In a box of 800 by 130 the plot area leaves 52 on the left, 14 on the right (800 - 786) and 22
  // above and below (130 - 108).
  const PlotArea a = plot_area(boxes[0], plot, panel, 96);
  EXPECT_EQ(a.x0, 52);
  EXPECT_EQ(a.x1, 786);
  EXPECT_EQ(a.y0, 22);
  EXPECT_EQ(a.y1, 108);
  EXPECT_EQ(a.x_of(10), 52);
  EXPECT_EQ(a.x_of(20), 786);
  // Halfway through the range is halfway across the area: (52 + 786) / 2 = 419.
  EXPECT_EQ(a.x_of(15), 419);
  EXPECT_EQ(a.x_of(99), 786);  // outside the range: at its end
  // Pixel rows grow downwards, so ymax lies at y0 and ymin at y1. 50 of 100 gives (22 + 108) / 2 =
  // 65, and a value below ymin stays on the bottom edge, 108.
  EXPECT_EQ(a.y_of(50), 65);
  EXPECT_EQ(a.y_of(-5), 108);
  // With equal ends the range has no width to divide by, so this case needs an answer of its own.
  plot.xmax = plot.xmin;
  EXPECT_EQ(plot_area(boxes[0], plot, panel, 96).x_of(10), 419);  // one moment: the middle

  // The grid step follows the span: 50 for a range of 100, but 5 for the range of 20 from 80 to
  // 100. Both ends get a line.
  EXPECT_EQ(plot_grid_values(panel), (std::vector<double>{0, 50, 100}));
  panel.ymin = 80;
  EXPECT_EQ(plot_grid_values(panel), (std::vector<double>{80, 85, 90, 95, 100}));
  // The top lies above the figure even when that is a round number, and a chart of zeros still
  // gets an axis with some height.
  EXPECT_DOUBLE_EQ(plot_axis_top(300), 400);
  EXPECT_DOUBLE_EQ(plot_axis_top(0), 10);
}

TEST(CalendarGeometry, CellsAndPointsAgreeAtBothDensities) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    const CalendarGeometry g = calendar_geometry(plot_scale(800, dpi), plot_scale(220, dpi), dpi);
    EXPECT_GT(g.cell, 4);
    // The first and last days, one in between, and 6 and 7, which lie on either side of a week's
    // end.
    for (int i : {0, 6, 7, 200, kCalendarDays - 1}) {
      const PlotBox b = g.cell_box(i);
      EXPECT_EQ(b.right - b.left, g.cell);
      // A box holds its left and top edges but not its right and bottom ones. The last pixel
      // inside is therefore at right - 1 and bottom - 1, and right itself already belongs to no
      // day.
      EXPECT_EQ(g.index_at(b.left, b.top), i);
      EXPECT_EQ(g.index_at(b.right - 1, b.bottom - 1), i);
      EXPECT_EQ(g.index_at(b.right, b.top), -1);  // the gap
    }
    EXPECT_LE(g.cell_box(kCalendarDays - 1).right, plot_scale(800, dpi));
    EXPECT_EQ(g.index_at(0, 0), -1);
    const PlotBox full = g.week_bar(3, 100, 100);
    EXPECT_EQ(full.bottom - full.top, g.bars_height);
    // An odd height rounds up: half of 25 rows would be 13.
    const PlotBox half = g.week_bar(3, 50, 100);
    EXPECT_EQ(half.bottom - half.top, (g.bars_height + 1) / 2);
    // A tiny share still gets one row, so a week with a little practice differs from a week with
    // none, whose box is empty (top equals bottom).
    EXPECT_EQ(g.week_bar(3, 1, 1000000).bottom - g.week_bar(3, 1, 1000000).top, 1);
    EXPECT_EQ(g.week_bar(3, 0, 100).top, g.week_bar(3, 0, 100).bottom);
    EXPECT_LE(g.legend_y + g.pitch, plot_scale(220, dpi));  // it fits the height it was given
    // A low area makes the cells smaller, down to their least.
    EXPECT_LT(calendar_geometry(plot_scale(800, dpi), plot_scale(170, dpi), dpi).pitch, g.pitch);
    // The height the calendar asks for at this width must have room for the legend's row as laid
    // out above.
    EXPECT_GE(calendar_height(plot_scale(800, dpi), dpi), g.legend_y + g.pitch);
  }
}

// Four windows of 5 s, each given as start, end, characters, errors and speed. The speeds follow
// from the counts: 20 characters in 5 s are 240 a minute. The last window has no typing at all, to
// show that it is plotted as 0 and not left out.
RunGraph long_run() {
  RunGraph g;
  g.elapsed_ms = 20000;
  g.points = {{0, 5000, 20, 1, 240},
              {5000, 10000, 25, 0, 300},
              {10000, 15000, 15, 2, 180},
              {15000, 20000, 0, 0, 0}};
  // One error falls in the first window and two in the third, as the windows' own counts say.
  g.error_ms = {1200, 11000, 14000};
  // 60 characters in 20 s are 180 a minute.
  g.run_per_minute = 180;
  g.average_per_minute = 210.5;
  g.average_sessions = 4;
  return g;
}

// Times go in as milliseconds and are plotted in seconds. The second window, 5000 to 10000 ms, has
// its point at 7.5.
TEST_P(BothLanguages, RunGraphPlotsEachWindowAtItsMiddle) {
  const Plot plot = run_graph_plot(long_run());
  EXPECT_EQ(plot.xmin, 0);
  EXPECT_EQ(plot.xmax, 20);
  ASSERT_EQ(plot.panels.size(), 1u);
  const PlotPanel& p = plot.panels[0];
  EXPECT_EQ(p.title, message_format(MsgRunGraphTitle, message_text(MsgUnitCharsPerMinute)));
  ASSERT_EQ(p.series.size(), 1u);
  // The idle window counts as a point too, and its 0.0 is the least speed in the summary below.
  EXPECT_EQ(p.series[0].points.size(), 4u);
  EXPECT_EQ(p.series[0].points[1].x, 7.5);
  EXPECT_EQ(p.series[0].points[1].y, 300);
  // The fastest window is 300, and the axis ends where plot_axis_top(300) puts it.
  EXPECT_EQ(p.ymax, 400);
  ASSERT_EQ(p.rules.size(), 1u);
  EXPECT_EQ(p.rules[0].y, 210.5);
  EXPECT_EQ(p.rules[0].label, message_format(MsgRunGraphAverage, 210.5));
  EXPECT_EQ(p.moments, (std::vector<double>{1.2, 11, 14}));
  ASSERT_EQ(p.x_labels.size(), 5u);  // 0, 5, 10, 15, 20 s
  EXPECT_EQ(p.x_labels[4].text, message_format(MsgRunGraphSeconds, 20.0));
  EXPECT_TRUE(plot.note.empty());

  const std::vector<std::string> lines = lines_of(plot.text_alternative);
  ASSERT_EQ(lines.size(), 6u);  // the summary, the header and a row a window
  // The strings whose c_str() is passed are temporaries. They live until the end of the whole
  // statement, so the call must stay inside it.
  EXPECT_EQ(lines[0], message_format(MsgRunGraphSummary, message_text(MsgRunGraphPerWindow),
                                     message_count(MsgCountPoint, MsgCountPoints, 4).c_str(), 0.0,
                                     300.0, message_text(MsgUnitCharsPerMinute),
                                     message_count(MsgCountError, MsgCountErrors, 3).c_str(), 210.5,
                                     message_text(MsgUnitCharsPerMinute),
                                     message_count(MsgCountSession, MsgCountSessions, 4).c_str()));
  // The expectation above comes from the same catalog as the plot's text. These literal words also
  // pin what a reader sees: the order of the figures and their units.
  if (GetParam() == LanguageEnglish) {
    EXPECT_NE(lines[0].find("4 points from 0 to 300 chars/min, 3 errors"), std::string::npos);
  }
  // The rows start after the summary and the header, so index 2 is the first window: 0 to 5 s, 240
  // a minute, 20 characters, 1 error.
  EXPECT_EQ(lines[2], message_format(MsgRunGraphTableRow, 0.0, 5.0, "240.0", 20LL, 1LL));
}

// One exercise gives one point: 40 keys in 8 s are 300 a minute. No average is set, so there is no
// rule and the summary uses the pattern without one.
TEST_P(BothLanguages, RunGraphOfFewPointsSaysWhatItShows) {
  RunGraph g;
  g.unit = RunGraphKeys;
  g.per_exercise = true;
  g.elapsed_ms = 8000;
  g.points = {{0, 8000, 40, 2, 300}};
  g.error_ms = {100, 200};
  const Plot plot = run_graph_plot(g);
  EXPECT_EQ(plot.note,
            message_format(MsgPictureFewPoints, 1,
                           (std::string("300.0 ") + message_text(MsgUnitKeysPerMinute)).c_str()));
  EXPECT_TRUE(plot.panels[0].rules.empty());
  // With a single point the least and the greatest speed are the same 300.0.
  EXPECT_EQ(lines_of(plot.text_alternative)[0],
            message_format(MsgRunGraphSummaryNoAverage, message_text(MsgRunGraphPerExercise),
                           message_count(MsgCountPoint, MsgCountPoints, 1).c_str(), 300.0, 300.0,
                           message_text(MsgUnitKeysPerMinute),
                           message_count(MsgCountError, MsgCountErrors, 2).c_str()));
  // A run without points gives a text to show in place of the graph.
  EXPECT_EQ(run_graph_plot(RunGraph{}).empty_text, message_text(MsgRunGraphNothing));
}

// One week of a key's figures, where -1 stands for no value. The error count is a tenth of the
// tries in whole numbers, so 5 tries give 0. It is not derived from `rate`, which is passed on its
// own.
KeyHistoryPoint week(std::int32_t day, std::int64_t tries, double speed, double rate,
                     double median_speed, double median_rate, double typed_as = -1) {
  KeyHistoryPoint p{};
  p.first_day = day;
  p.tries = tries;
  p.errors = tries / 10;
  p.per_minute = speed;
  p.error_rate = rate;
  p.median_per_minute = median_speed;
  p.median_error_rate = median_rate;
  p.typed_as_rate = typed_as;
  return p;
}

// The second week has only 5 tries and no figures of its own, but its median is known. It must
// leave a gap in the key's line, keep its row in the table and stay out of the count of weeks in
// the summary.
TEST_P(BothLanguages, KeyHistoryPlotsTheKeyBesideTheMedian) {
  const std::vector<KeyHistoryPoint> points = {
      week(20811, 40, 200, 10, 250, 4, 5), week(20818, 5, -1, -1, 260, 3),
      week(20825, 60, 240, 6, 255, 4, 2), week(20832, 30, 250, 5, 270, 4, 1)};
  const Plot plot = key_history_plot(points, KeyHistoryWeekly, "k", "l");
  EXPECT_EQ(plot.xmin, 20811);
  EXPECT_EQ(plot.xmax, 20832);
  ASSERT_EQ(plot.panels.size(), 2u);
  const PlotPanel& speed = plot.panels[0];
  ASSERT_EQ(speed.series.size(), 2u);
  EXPECT_EQ(speed.series[0].color, ColorChartText);
  EXPECT_EQ(speed.series[1].name, message_format(MsgKeyHistoryThisKey, "k"));
  EXPECT_EQ(speed.series[1].points[1].y, -1);  // too few tries: no value
  // The axis takes in both lines: the greatest speed is the median's 270 in the last week, above
  // the key's own 250.
  EXPECT_EQ(speed.ymax, 300);
  const PlotPanel& errors = plot.panels[1];
  // The order is the median, the share typed as the other key, then this key. The indexes below
  // rest on it, and so do those in the render test.
  ASSERT_EQ(errors.series.size(), 3u);
  EXPECT_EQ(errors.series[1].name, message_format(MsgKeyHistoryTypedAs, "l"));
  EXPECT_EQ(errors.series[2].points[2].y, 6);
  EXPECT_EQ(errors.x_labels.size(), 3u);
  EXPECT_EQ(errors.x_labels[0].text, picture_short_date(20811));
  // The last week comes second in the list, right after the first.
  EXPECT_EQ(errors.x_labels[1].text, picture_short_date(20832));
  EXPECT_TRUE(plot.note.empty());

  const std::vector<std::string> lines = lines_of(plot.text_alternative);
  ASSERT_EQ(lines.size(), 6u);  // summary, header, four weeks with tries
  // The column for the mistaken key is added to the header because a key, "l", was given.
  EXPECT_EQ(lines[1], std::string(message_text(MsgKeyHistoryTableHeader)) +
                          message_format(MsgKeyHistoryTableTypedAs, "l"));
  // Index 4 is the third week, after the summary and the header. The 5-try week before it keeps
  // its row, or this would be another date.
  EXPECT_EQ(lines[4].substr(0, 10), picture_date(20825));
  // Three weeks are counted, not four. The figures are those of the last week: 250 against the
  // median's 270, and 5.0% errors against 4.0%.
  EXPECT_EQ(lines[0],
            message_format(MsgKeyHistorySummary, "k", message_text(MsgKeyHistoryWeekly), 3,
                           message_format(MsgKeyHistoryPerMinute, 250.0).c_str(),
                           message_format(MsgKeyHistoryPerMinute, 270.0).c_str(), "5.0%", "4.0%"));

  // Nothing to judge: the empty text says so.
  const Plot empty = key_history_plot({week(20811, 5, -1, -1, 250, 4)}, KeyHistoryDaily, "k", "");
  // The median alone does not make a picture: with no value for the key there are no panels, only
  // the text.
  EXPECT_TRUE(empty.panels.empty());
  EXPECT_EQ(empty.empty_text,
            message_format(MsgKeyHistoryNoData, "k", 10, message_text(MsgKeyHistoryDay),
                           message_count(MsgCountTry, MsgCountTries, 5).c_str()));
  // One judged week: a note instead of a lone dot.
  const Plot one = key_history_plot({week(20811, 40, 200, 10, 250, 4)}, KeyHistoryWeekly, "k", "");
  // The note gives the week's error rate, not its speed.
  EXPECT_EQ(one.note, message_format(MsgPictureFewPoints, 1, "10.0%"));
}

// A label too long for the fixed array is cut and still ends in a zero. The moving average equals
// the speed, so both columns of a table row show the same figure.
HistoryPoint point(const char* label, double speed, double accuracy, double day) {
  HistoryPoint p{};
  std::snprintf(p.label, sizeof p.label, "%s", label);
  p.speed_cpm = speed;
  p.accuracy = accuracy;
  p.moving_average_cpm = speed;
  p.session_count = 1;
  p.day = day;
  return p;
}

// Two points bring the note with the first and last speeds, and a third one ends it.
TEST_P(BothLanguages, ProgressChartOfOneOrTwoPointsSaysWhatItShows) {
  const std::vector<HistoryPoint> two = {point("a", 120, 95, 1), point("b", 131, 97, 2)};
  const Plot plot = progress_plot(two, -1, -1, "");
  const std::string values = std::string("120.0 → 131.0 ") + message_text(MsgUnitCharsPerMinute);
  EXPECT_EQ(plot.note, message_format(MsgPictureFewPoints, 2, values.c_str()));
  const std::vector<std::string> lines = lines_of(plot.text_alternative);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            message_format(MsgChartSummary, message_count(MsgCountPoint, MsgCountPoints, 2).c_str(),
                           120.0, 131.0, "95.0%", "97.0%"));
  // The columns are label, speed, accuracy, moving average and sessions. 131.0 appears twice
  // because point() copies the speed into the average.
  EXPECT_EQ(lines[3], "b\t131.0\t97.0%\t131.0\t1");
  const std::vector<HistoryPoint> three = {two[0], two[1], point("c", 140, 96, 3)};
  EXPECT_TRUE(progress_plot(three, -1, -1, "").note.empty());
}

// The axis runs from the earliest point of any filter, in Words, to the latest, in Kana. Neither
// filter alone covers it, so an axis taken from one of them would fail here.
TEST_P(BothLanguages, AllRecordsChartHasALinePerFilterOnOneTimeAxis) {
  std::vector<ProgressSeries> series = {
      {"Words", {point("01/02", 100, 95, 20000.4), point("01/05", 110, 96, 20003.5)}},
      {"Kana", {point("01/03", 80, 90, 20001.2), point("01/09", 90, 92, 20007.9)}},
  };
  const Plot plot = progress_series_plot(series, 3, "none");
  EXPECT_DOUBLE_EQ(plot.xmin, 20000.4);
  EXPECT_DOUBLE_EQ(plot.xmax, 20007.9);
  ASSERT_EQ(plot.panels.size(), 2u);
  ASSERT_EQ(plot.panels[0].series.size(), 2u);
  EXPECT_EQ(plot.panels[0].series[1].name, "Kana");
  // A filter's colour depends on its place in the list, not on its name.
  EXPECT_EQ(plot.panels[0].series[1].color, kPlotSeriesColors[1]);
  EXPECT_EQ(plot.panels[0].series[1].points[1].x, 20007.9);
  // The 3 filters left out are told in the second panel's legend, and again in the last line of
  // the text.
  EXPECT_EQ(plot.panels[1].legend,
            message_format(MsgChartMoreFilters,
                           message_count(MsgCountFilter, MsgCountFilters, 3).c_str()));
  // Two points for each filter, four in all, are enough to do without the note.
  EXPECT_TRUE(plot.note.empty());
  const std::vector<std::string> lines = lines_of(plot.text_alternative);
  ASSERT_EQ(lines.size(), 7u);  // summary, header, four points, the filters left out
  EXPECT_EQ(lines[0], message_format(MsgChartFiltersSummary,
                                     message_count(MsgCountFilter, MsgCountFilters, 2).c_str(),
                                     message_count(MsgCountPoint, MsgCountPoints, 4).c_str()));
  // The rows go filter by filter, not by date: Kana's 01/03 follows the 01/05 of Words.
  EXPECT_EQ(lines[4], "Kana\t01/03\t80.0\t90.0%\t1");

  // Cut down to one filter with one point, the chart needs a note, and that names the filter
  // before the speed.
  series.resize(1);
  series[0].points.resize(1);
  const Plot one = progress_series_plot(series, 0, "none");
  EXPECT_EQ(
      one.note,
      message_format(MsgPictureFewPoints, 1,
                     (std::string("Words: 100.0 ") + message_text(MsgUnitCharsPerMinute)).c_str()));
  // With no series at all, the caller's own text is shown.
  EXPECT_EQ(progress_series_plot({}, 0, "none").empty_text, "none");
}

TEST_P(BothLanguages, CalendarTextsHoldTheSameFigures) {
  const std::int32_t today = 20833;  // Friday 2027-01-15
  // The times are in milliseconds: 1.5 minutes in one session two days ago, and 35 minutes in
  // three sessions yesterday. Today has none, so the header must say that there is no practice
  // yet.
  const std::vector<HistoryDay> days = {{today - 2, 90000, 1}, {today - 1, 35 * 60000, 3}};
  const PracticeCalendar c = practice_calendar_build(days, today);
  const CalendarTexts t = calendar_texts(c);
  const std::string two_days = message_count(MsgCountDay, MsgCountDays, 2);
  // The total is 36.5 minutes and the header shows 36.
  EXPECT_EQ(t.header, message_format(
                          MsgCalendarHeader, two_days.c_str(), message_text(MsgCalendarNotYetToday),
                          message_format(MsgDurationMinutes, 36).c_str(), two_days.c_str()));
  EXPECT_EQ(t.months[0], GetParam() == LanguageEnglish ? "Jan" : "1月");
  // The weekdays start on Monday, so index 4 is Friday.
  EXPECT_EQ(t.weekdays[4], GetParam() == LanguageEnglish ? "Fri" : "金");
  // There is one text for each day from the first through today, hence the + 1. The rest of this
  // week has none, and back() below is today.
  ASSERT_EQ(t.day_texts.size(), static_cast<std::size_t>(today - c.first_day + 1));
  const int yesterday = practice_calendar_index(c, today - 1);
  EXPECT_EQ(t.day_texts[static_cast<std::size_t>(yesterday)],
            message_format(MsgCalendarDayLine, picture_day_name(today - 1).c_str(),
                           message_format(MsgDurationMinutes, 35).c_str(),
                           message_count(MsgCountSession, MsgCountSessions, 3).c_str()));
  EXPECT_EQ(t.day_texts.back(),
            message_format(MsgCalendarDayNone, picture_day_name(today).c_str()));
  const std::vector<std::string> lines = lines_of(t.text_alternative);
  ASSERT_EQ(lines.size(), 2u + kCalendarWeeks);
  EXPECT_EQ(lines[0], message_format(MsgCalendarSummary, two_days.c_str(),
                                     message_format(MsgDurationMinutes, 36).c_str(),
                                     two_days.c_str(), message_text(MsgCalendarNotYetToday)));
  // The last week: Monday 01-11 to today, the Friday.
  EXPECT_EQ(lines.back(), "2027-01-11\t36.5\t0.0\t0.0\t1.5\t35.0\t0.0");
}

}  // namespace
