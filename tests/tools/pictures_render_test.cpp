// Every picture drawn, and read back pixel by pixel at 96 and 144 DPI in
// both languages: the run graph's windows, average and error marks; a key's
// history beside the median of all; the chart of all records, a line per
// filter; the calendar's cells, chosen day, today and weekly bars. Each
// place is computed from the figures by the plot's and the calendar's own
// geometry, so a picture drawn anywhere else fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "messages/messages.h"
#include "tools/calendar_layout.h"
#include "tools/calendar_texts.h"
#include "tools/calendar_view.h"
#include "tools/chart.h"
#include "tools/key_history_plot.h"
#include "tools/plot_draw.h"
#include "tools/progress_plot.h"
#include "tools/run_graph_plot.h"
#include "widgets/ui.h"

namespace {

using Param = std::tuple<DisplayLanguage, int>;

// A test makes a control, gives it its data, renders it and then compares pixels. The steps must
// keep that order: make() sets the size that render() and areas() use, and render() fills the
// pixels that the checks read. The fixture holds one size and one picture at a time.
class PictureRender : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    set_display_language(std::get<0>(GetParam()));
    // Kept before the first assertion: TearDown runs even when SetUp fails, and it needs the old
    // value to put back.
    saved_dpi_ = ui_dpi();
    ui_set_dpi(std::get<1>(GetParam()));
    // SetUp runs before each test, so in one process this may find the class already registered,
    // and it has to succeed then too.
    ASSERT_TRUE(chart_register(GetModuleHandleW(nullptr)));
    ASSERT_TRUE(calendar_view_register(GetModuleHandleW(nullptr)));
    // The parent is never shown, so no window appears during the tests. It is large enough for the
    // biggest control here, 1200 by 450 at 144 DPI.
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1400, 900, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys its child windows too, so the tests need not clean up what
    // make() returns.
    DestroyWindow(parent_);
    ui_set_dpi(saved_dpi_);
    set_display_language(LanguageJapanese);
  }

  int dpi() const { return std::get<1>(GetParam()); }
  // Scales with the pictures' own rounding, so that sizes here and there agree: 3 becomes 5 at 144
  // DPI.
  int S(int v) const { return plot_scale(v, dpi()); }

  // A control of `class_name`, 800 x `height` at 96 DPI, scaled.
  HWND make(const wchar_t* class_name, int height) {
    // Remembered for render() and areas(), which must use the size of this very control.
    width_ = S(800);
    height_ = S(height);
    HWND w = CreateWindowExW(0, class_name, L"", WS_CHILD | WS_VISIBLE, 0, 0, width_, height_,
                             parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Has the control paint into a bitmap in memory and copies the pixels out. It can be called
  // again after a change to the control; each call replaces the earlier pixels.
  void render(HWND control) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height makes the bitmap run from the top down, so row 0 is the top row, as at()
    // expects. With a positive one every picture would be read upside down.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel the rows have no padding, so the whole picture is one run of width_ *
    // height_ values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The old bitmap is selected back before the deletions below, because a bitmap must not be
    // deleted while a DC still holds it.
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The message is sent, not posted, so the painting calls have been made when it returns. It
    // paints into the given DC, which works for a window that is not on the screen.
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may hold drawing calls back in a batch. They must be carried out before the bits are
    // read directly.
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // The bits belong to the bitmap and go away with it, so they are copied first.
    pixels_.assign(p, p + static_cast<std::size_t>(width_) * height_);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }

  std::uint32_t at(int x, int y) const {
    // The top byte of such a pixel carries no colour, so it is masked off before comparing.
    return pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
  }
  // A COLORREF has red in its lowest byte, while the bitmap's pixels have blue there. Pure red is
  // 0x0000FF as a COLORREF and 0xFF0000 here.
  static std::uint32_t bgr(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // The match is exact: a pixel blended with its neighbours at a smoothed edge does not count. The
  // checks therefore look at the middle of shapes or count many pixels.
  bool is(int x, int y, COLORREF c) const { return at(x, y) == bgr(c); }
  COLORREF color(ColorRole role) const { return plot_scheme()[role]; }

  // Where each panel of `plot` plots in this control.
  std::vector<PlotArea> areas(const Plot& plot) const {
    std::vector<PlotArea> out;
    const std::vector<PlotBox> boxes =
        plot_panel_boxes({0, 0, width_, height_}, plot.panels.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      out.push_back(plot_area(boxes[i], plot, plot.panels[i], dpi()));
    }
    return out;
  }

  // Every marker of the series with markers at its point.
  void expect_markers(const Plot& plot) {
    // Looks at the centre, one pixel to the left and one below, so that a thin line through the
    // point cannot pass for a marker.
    const std::vector<PlotArea> a = areas(plot);
    int checked = 0;
    for (std::size_t i = 0; i < plot.panels.size(); ++i) {
      for (const PlotSeries& s : plot.panels[i].series) {
        if (!s.markers) continue;
        for (const PlotPoint& p : s.points) {
          // A negative value stands for no value, and such a point has no marker to look for.
          if (p.y < 0) continue;
          const int x = a[i].x_of(p.x), y = a[i].y_of(p.y);
          EXPECT_TRUE(is(x, y, color(s.color)) && is(x - 1, y, color(s.color)) &&
                      is(x, y + 1, color(s.color)))
              << "panel " << i << " " << s.name << " at " << p.x << ", " << p.y;
          ++checked;
        }
      }
    }
    // Guards against a check that looked at nothing, for example when no series has markers. At
    // least three points must have been compared.
    EXPECT_GT(checked, 2);
  }

  // A dashed line between its points: columns with its colour near where it
  // runs, in a good share of the columns it spans.
  void expect_dashed(const PlotArea& a, const PlotSeries& s) {
    // Walks each segment column by column, works out the height of the line there, and looks for
    // the colour up to S(3) rows above and below.
    int columns = 0, seen = 0;
    for (std::size_t k = 0; k + 1 < s.points.size(); ++k) {
      const PlotPoint p = s.points[k], q = s.points[k + 1];
      // A segment needs both its ends, so the line is broken at a point without a value.
      if (p.y < 0 || q.y < 0) continue;
      const int x0 = a.x_of(p.x), x1 = a.x_of(q.x);
      // Two columns at each end are left out. The loop body runs only when the points are more
      // than 4 columns apart, so the division by x1 - x0 below never meets zero.
      for (int x = x0 + 2; x < x1 - 2; ++x) {
        const double y = a.y_of(p.y) + (a.y_of(q.y) - a.y_of(p.y)) * double(x - x0) / (x1 - x0);
        ++columns;
        bool found = false;
        for (int dy = -S(3); dy <= S(3) && !found; ++dy) {
          found = is(x, static_cast<int>(y + 0.5) + dy, color(s.color));
        }
        seen += found;
      }
    }
    // Without enough columns the share below would mean nothing.
    EXPECT_GT(columns, 10);
    // Dashes alone cover 4 of 7 columns, so of 700 about 400 would be seen. More than a third,
    // 234, is asked for, which leaves room for what other lines hide.
    EXPECT_GT(seen * 3, columns) << s.name;  // dashes of 4 on, 3 off, partly under other lines
  }

  // A rule across the plot area at its value.
  void expect_rule(const PlotArea& a, const PlotRule& rule) {
    // Only the exact row of the value is searched. More than a third of its columns must have the
    // colour, which allows for lines and markers drawn across the rule.
    const int y = a.y_of(rule.y);
    int found = 0;
    for (int x = a.x0; x < a.x1; ++x) found += is(x, y, color(rule.color));
    EXPECT_GT(found * 3, a.x1 - a.x0) << rule.label;
  }

  int saved_dpi_ = 96;
  HWND parent_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Each test runs four times, for each language at each density.
INSTANTIATE_TEST_SUITE_P(LanguagesAndDensities, PictureRender,
                         ::testing::Combine(::testing::Values(LanguageJapanese, LanguageEnglish),
                                            ::testing::Values(96, 144)));

// Eight windows of 5 s fill the 40 s of the run. Their counts of characters and errors are left at
// 0, since the picture is checked by speeds and by the times of the errors.
TEST_P(PictureRender, RunGraphWindowsAverageAndErrors) {
  RunGraph g;
  g.elapsed_ms = 40000;
  const double speeds[] = {150, 210, 180, 240, 200, 230, 170, 220};
  for (int i = 0; i < 8; ++i) {
    g.points.push_back({static_cast<std::uint32_t>(i * 5000),
                        static_cast<std::uint32_t>((i + 1) * 5000), 0, 0, speeds[i]});
  }
  g.error_ms = {3000, 17500, 31000};
  // The average is what gives the plot its rule. Without it the rules would be empty and rules[0]
  // below would not exist.
  g.average_per_minute = 190;
  g.average_sessions = 5;
  const Plot plot = run_graph_plot(g);
  HWND chart = make(kChartClassName, 220);
  chart_set_plot(chart, plot);
  render(chart);
  expect_markers(plot);
  const PlotArea a = areas(plot)[0];
  expect_rule(a, plot.panels[0].rules[0]);
  // The rows that an error mark covers. The colour must be there halfway down the span and gone
  // S(3) rows above it.
  const PlotMomentSpan span = plot_moment_span(a, dpi());
  for (double m : plot.panels[0].moments) {
    const int x = a.x_of(m);
    EXPECT_TRUE(is(x, (span.top + span.bottom) / 2, color(ColorChartGoal))) << m;
    EXPECT_FALSE(is(x, span.top - S(3), color(ColorChartGoal))) << m;  // a short mark only
  }
  // The window between two marks is not marked.
  EXPECT_FALSE(is(a.x_of(10), (span.top + span.bottom) / 2, color(ColorChartGoal)));
}

TEST_P(PictureRender, KeyHistoryBesideTheMedianOfAll) {
  std::vector<KeyHistoryPoint> points;
  for (int w = 0; w < 6; ++w) {
    KeyHistoryPoint p{};
    p.first_day = 20800 + 7 * w;
    p.tries = 50;
    // The key's speeds run from 180 to 240 and the median's from 120 to 135, far enough apart that
    // the key's line does not cover the dashed one.
    p.per_minute = 180 + 12 * w;
    p.median_per_minute = 120 + 3 * w;
    // The error rates keep apart as well: the key falls from 12 to 7, the share typed as "l" from
    // 6 to 3.5, and the median stays at 3. Lines that crossed would hide each other's dashes.
    p.error_rate = 12 - w;
    p.median_error_rate = 3;
    p.typed_as_rate = 6 - w * 0.5;
    p.typed_as_count = 3;
    points.push_back(p);
  }
  const Plot plot = key_history_plot(points, KeyHistoryWeekly, "k", "l");
  HWND chart = make(kChartClassName, 300);
  chart_set_plot(chart, plot);
  render(chart);
  expect_markers(plot);
  const std::vector<PlotArea> a = areas(plot);
  expect_dashed(a[0], plot.panels[0].series[0]);  // the median of all, speeds
  expect_dashed(a[1], plot.panels[1].series[0]);  // and error rates
  expect_dashed(a[1], plot.panels[1].series[1]);  // the share typed as "l"
}

TEST_P(PictureRender, AllRecordsALinePerFilter) {
  auto point = [](double day, double speed, double accuracy) {
    HistoryPoint p{};
    p.day = day;
    p.speed_cpm = speed;
    p.accuracy = accuracy;
    p.session_count = 1;
    return p;
  };
  // Each filter has its own band of speeds (about 100, 200 and 300) and of accuracies, and its own
  // days, so no marker is drawn over another filter's.
  std::vector<ProgressSeries> series = {
      {"A", {point(20800.2, 100, 96), point(20803.6, 110, 97), point(20809.1, 105, 96)}},
      {"B", {point(20801.5, 200, 88), point(20806.3, 210, 89)}},
      {"C", {point(20802.9, 300, 80), point(20808.8, 320, 82)}},
  };
  const Plot plot = progress_series_plot(series, 0, "");
  HWND chart = make(kChartClassName, 300);
  chart_set_plot(chart, plot);
  render(chart);
  expect_markers(plot);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plot.panels[0].series[i].color, kPlotSeriesColors[i]);
  }
}

TEST_P(PictureRender, ProgressChartOfTwoPoints) {
  HistoryPoint two[2] = {};
  for (int i = 0; i < 2; ++i) {
    two[i].speed_cpm = two[i].moving_average_cpm = 150 + 50 * i;
    two[i].accuracy = 95;
    two[i].session_count = 1;
  }
  HWND chart = make(kChartClassName, 260);
  // Here the control gets records, not a finished plot, and works the plot out itself. The test
  // therefore reads the state back and compares the pixels with the plot shown for it.
  chart_set_points(chart, two, 2, "");
  render(chart);
  ChartState state;
  ASSERT_TRUE(chart_get_state(chart, &state));
  const Plot plot = chart_shown_plot(state);
  // With two points the note comes beside the markers, not in place of them.
  EXPECT_FALSE(plot.note.empty());
  expect_markers(plot);
}

TEST_P(PictureRender, CalendarCellsWhereTheDaysAre) {
  const std::int32_t today = 20833;  // a Friday
  std::vector<HistoryDay> days;
  // Practice on every fourth day from 30 days ago, in different amounts to reach different shades.
  // The fifth entry is 0 and falls on today - 30 + 16 = today - 14, which stays without practice.
  const std::int64_t minutes[] = {5, 15, 30, 50, 0, 8, 45};
  for (int k = 0; k < 7; ++k) {
    if (minutes[k] > 0) days.push_back({today - 30 + 4 * k, minutes[k] * 60000, 1});
  }
  days.push_back({today, 12 * 60000, 2});
  const PracticeCalendar c = practice_calendar_build(days, today);
  HWND view = make(kCalendarViewClass, 220);
  calendar_view_set(view, c, calendar_texts(c));
  // Chooses the day without practice, so the frame is checked around an empty cell.
  calendar_view_choose(view, true, today - 14);
  const CalendarGeometry g = calendar_geometry(width_, height_, dpi());
  // In the light colours, and in the dark ones when it is given them.
  for (const ColorScheme* scheme : {&plot_scheme(), &color_scheme_dark()}) {
    // The first pass checks the colours the control starts with, so nothing is set then. Only the
    // dark scheme is handed over.
    if (scheme != &plot_scheme()) calendar_view_set_scheme(view, scheme);
    render(view);
    const ColorScheme& sc = *scheme;
    int checked = 0;
    for (int i = 0; i < kCalendarDays; ++i) {
      const PlotBox b = g.cell_box(i);
      const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      if (c.first_day + i > c.today) {
        // Today is a Friday, so the last week has cells still to come. They must show plain
        // background, not the shade of a day without practice.
        EXPECT_TRUE(is(cx, cy, sc[ColorChartBack])) << "after today: " << i;
        continue;
      }
      const int level = practice_calendar_level(c.day_ms[i], c.day_sessions[i]);
      // Stops at the first wrong cell, since a shifted grid would otherwise report a failure for
      // nearly every day.
      ASSERT_TRUE(is(cx, cy, calendar_shade(sc, level))) << "day " << i << " level " << level;
      ++checked;
    }
    // All days from the first through today were compared, so the skip above left out only the
    // days to come.
    EXPECT_EQ(checked, today - c.first_day + 1);
    // Every shade is there, and told apart.
    for (int level = 1; level < kCalendarLevels; ++level) {
      EXPECT_NE(calendar_shade(sc, level), calendar_shade(sc, level - 1));
    }
    // The chosen day is framed in blue, today in the text colour.
    const PlotBox chosen = g.cell_box(practice_calendar_index(c, today - 14));
    // The frame lies on the cell's edge, so it is looked for in the left column at half height.
    // The centre keeps the day's shade, which the loop above has checked.
    EXPECT_TRUE(is(chosen.left, (chosen.top + chosen.bottom) / 2, sc[ColorChartSpeed]));
    const PlotBox now = g.cell_box(practice_calendar_index(c, today));
    EXPECT_TRUE(is(now.left, (now.top + now.bottom) / 2, sc[ColorChartText]));
    // The weeks' bars: as high as their week's share of the most.
    std::int64_t most = 0;
    for (std::int64_t ms : c.week_ms) most = std::max(most, ms);
    for (int week = 0; week < kCalendarWeeks; ++week) {
      const PlotBox bar = g.week_bar(week, c.week_ms[week], most);
      const int cx = (bar.left + bar.right) / 2;
      // Even the lowest bar fills the bottom row of the bars' area, so a week without practice is
      // checked there: that row must not have the bars' colour.
      if (c.week_ms[week] == 0) {
        EXPECT_FALSE(is(cx, g.bars_top + g.bars_height - 1, calendar_shade(sc, 2))) << week;
        continue;
      }
      EXPECT_TRUE(is(cx, bar.top, calendar_shade(sc, 2))) << week;
      EXPECT_TRUE(is(cx, bar.bottom - 1, calendar_shade(sc, 2))) << week;
      // The row above a bar must be free, which shows that the bar is no higher than its share.
      // The bar of the busiest week fills the whole area and has no such row.
      if (bar.top > g.bars_top) {
        EXPECT_FALSE(is(cx, bar.top - 1, calendar_shade(sc, 2))) << week;
      }
    }
  }
}

}  // namespace
