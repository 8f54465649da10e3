// The progress chart: its scales and label choice, the state it keeps and
// how it cleans what it is given, and what it paints (lines, markers, goals,
// the moving average and its legend), read back from an off-screen rendering.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "messages/messages.h"
#include "tests/support/fail_alloc.h"
#include "tools/chart.h"
#include "tools/plot_draw.h"
#include "widgets/ui.h"

namespace {

// Builds one history entry for the tables below. An accuracy of -1 stands for a session without
// attempts. The label is cut to leave the last byte of the zeroed struct untouched, so it stays
// terminated at any length.
HistoryPoint point(double speed, double accuracy, double average = -1, const char* label = "") {
  HistoryPoint p{};
  std::strncpy(p.label, label, sizeof p.label - 1);
  p.speed_cpm = speed;
  p.accuracy = accuracy;
  // A negative average means "same as the speed", so point(300, 99) averages 300. NaN < 0 is
  // false, so a NaN average passes through unchanged; with the default, an infinite or NaN speed
  // is copied into the average too.
  p.moving_average_cpm = average < 0 ? speed : average;
  p.session_count = 1;
  return p;
}

TEST(ChartScaleTest, AxesFollowPointsAndGoals) {
  struct Case {
    const char* name;
    std::vector<HistoryPoint> points;
    double goal_speed, goal_accuracy;
    double speed_top, speed_step, accuracy_bottom, accuracy_step;
  };
  // The tops fit the largest speed, average or goal times 1.1, rounded up to a whole step: 300
  // gives 330 and so 400 on steps of 100, 500 gives 550 and so 600 on steps of 200. When all
  // speeds are 0 the axis still needs a height, hence 10.
  const Case cases[] = {
      {"all speeds 0", {point(0, 100), point(0, 100)}, -1, -1, 10, 5, 90, 5},
      {"best 300", {point(120, 99), point(300, 99)}, -1, -1, 400, 100, 90, 5},
      {"average above every speed", {point(200, 99, 320)}, -1, -1, 400, 100, 90, 5},
      {"speed goal 500 over best 300", {point(300, 99)}, 500, -1, 600, 200, 90, 5},
      {"accuracy 92 to 99", {point(100, 92), point(100, 99)}, -1, -1, 150, 50, 80, 5},
      {"one accuracy of 3", {point(100, 3)}, -1, -1, 150, 50, 0, 50},
      {"accuracy goal below the points", {point(100, 99)}, -1, 85, 150, 50, 80, 5},
      {"accuracy goal 100", {point(100, 97)}, -1, 100, 150, 50, 90, 5},
      {"no attempts", {point(100, -1), point(100, 95)}, -1, -1, 150, 50, 90, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartAxes axes =
        chart_axes(c.points.data(), c.points.size(), c.goal_speed, c.goal_accuracy);
    EXPECT_DOUBLE_EQ(axes.speed_top, c.speed_top);
    // The step is taken from the rounded top, not from the raw maximum, so the grid ends exactly
    // on the top: 150 has steps of 50.
    EXPECT_DOUBLE_EQ(chart_nice_step(axes.speed_top), c.speed_step);
    EXPECT_DOUBLE_EQ(axes.accuracy_bottom, c.accuracy_bottom);
    // The accuracy axis always ends at 100, so its step depends on the span above the bottom: a
    // bottom of 80 leaves 20 and gives steps of 5.
    EXPECT_DOUBLE_EQ(chart_nice_step(100 - axes.accuracy_bottom), c.accuracy_step);
  }
  // Ranges that no axis above produces: a small one, one below 1, and one that is no multiple of
  // its step (44 on steps of 20).
  EXPECT_DOUBLE_EQ(chart_nice_step(4), 1);
  EXPECT_DOUBLE_EQ(chart_nice_step(0.8), 0.2);
  EXPECT_DOUBLE_EQ(chart_nice_step(44), 20);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so a plain "below the minimum or above the maximum" test
// does not catch it; it needs its own rows in the tables.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What only a damaged or hand-edited history holds: the scales stay finite,
// as if the bad values were absent or at the chart's highest speed.
TEST(ChartScaleTest, AxesOfNonFiniteAndHugeValues) {
  struct Case {
    const char* name;
    std::vector<HistoryPoint> points;
    double goal_speed, goal_accuracy;
    double speed_top, accuracy_bottom;
  };
  const double top_of_max = 150000;  // 100000 * 1.1 on a step of 50000
  // Goals and points are treated differently. An unusable goal is ignored, so the top stays at the
  // 400 that a speed of 300 gives, while an infinite speed or huge average counts as 100000. The
  // NaN row has a second, valid point for the axes to follow.
  const Case cases[] = {
      {"infinite speed goal", {point(300, 99)}, kInf, -1, 400, 90},
      {"NaN goals", {point(300, 99)}, kNaN, kNaN, 400, 90},
      {"huge speed goal", {point(300, 99)}, 1e300, -1, 400, 90},
      {"accuracy goal above 100", {point(300, 99)}, -1, 150, 400, 90},
      {"infinite speed", {point(kInf, 99)}, -1, -1, top_of_max, 90},
      {"huge average", {point(300, 99, 1e308)}, -1, -1, top_of_max, 90},
      {"NaN speed and accuracy", {point(kNaN, kNaN, 0), point(100, 95)}, -1, -1, 150, 90},
      {"infinite accuracy", {point(100, kInf)}, -1, -1, 150, 90},
      {"minus infinite accuracy", {point(100, -kInf)}, -1, -1, 150, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartAxes axes =
        chart_axes(c.points.data(), c.points.size(), c.goal_speed, c.goal_accuracy);
    EXPECT_DOUBLE_EQ(axes.speed_top, c.speed_top);
    EXPECT_DOUBLE_EQ(axes.accuracy_bottom, c.accuracy_bottom);
  }
  // The fallback must be positive and finite: a loop that adds a step of 0 or NaN would never
  // reach the end of its axis.
  for (double range : {kInf, -kInf, kNaN, 0.0, -3.0}) {
    EXPECT_DOUBLE_EQ(chart_nice_step(range), 1) << range;
  }
}

// The indexes come as first, last, then middle, not in ascending order: 10 points give 0, 9 and 5.
// One or two points give one or two indexes, so no point is labelled twice. The caller provides
// room for three.
TEST(ChartScaleTest, LabelledPoints) {
  std::size_t out[3] = {};
  EXPECT_EQ(chart_label_points(0, out), 0u);
  ASSERT_EQ(chart_label_points(1, out), 1u);
  EXPECT_EQ(out[0], 0u);
  ASSERT_EQ(chart_label_points(2, out), 2u);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 1u);
  ASSERT_EQ(chart_label_points(10, out), 3u);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 9u);
  EXPECT_EQ(out[2], 5u);
}

// A chart of 800 x 260 inside a hidden parent, painted into a bitmap.
class ChartRender : public ::testing::Test {
 protected:
  // The rows and columns expected in the tests (52, 22, 108, 36) are worked out for this size;
  // changing it means working them out again.
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 260;

  // Runs before each test, so registering the class has to succeed again when it is already
  // registered in this process. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(chart_register(GetModuleHandleW(nullptr)));
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 900, 400, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    chart_ = ui_create_control(parent_, kChartClassName, "", 0, 0, nullptr, 0, 0, kWidth, kHeight);
    ASSERT_NE(chart_, nullptr);
  }
  // Destroying the parent destroys the chart with it.
  void TearDown() override { DestroyWindow(parent_); }

  // Paints through WM_PRINTCLIENT into a bitmap of its own, so the window can stay hidden and no
  // WM_PAINT is involved. The result replaces pixels_, row by row from the top; at 32 bits per
  // pixel the rows have no padding, so (x, y) is at y * kWidth + x.
  void render() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(chart_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may batch its drawing; without the flush, reading the bits directly could miss the last
    // calls.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // The bits belong to the bitmap and go away with DeleteObject, so they are copied first.
    pixels_.assign(pixels, pixels + kWidth * kHeight);
    // A bitmap has to be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }

  // COLORREF keeps red in the lowest byte, the bitmap keeps blue there. RGB(255, 0, 0) is 0x0000FF
  // as a COLORREF and 0xFF0000 as a pixel.
  static std::uint32_t bgr(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // The top byte of a 32-bit pixel carries no colour and is masked off. The match is exact, so
  // blended edge pixels do not count.
  bool is(int x, int y, COLORREF c) const {
    return (pixels_[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFF) == bgr(c);
  }
  // Rows [first, last] of the colour within rows [top, bottom) and columns
  // [left, right); {-1, -1} when it does not occur.
  std::pair<int, int> rows_of(COLORREF c, int top, int bottom, int left = 0,
                              int right = kWidth) const {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (!is(x, y, c)) continue;
        if (first < 0) first = y;
        last = y;
        // One hit settles a row, so the rest of it is not scanned.
        break;
      }
    }
    return {first, last};
  }
  // Height of the span from the first to the last row with the colour, gaps included: rows 34 and
  // 38 alone give 5. No occurrence gives 0.
  int extent(COLORREF c, int top, int bottom, int left = 0, int right = kWidth) const {
    const auto [first, last] = rows_of(c, top, bottom, left, right);
    return first < 0 ? 0 : last - first + 1;
  }

  // Equal points make horizontal lines, so the height of a colour tells a bare line from one with
  // markers. The average equals the speed here.
  void set_flat(std::size_t count, double speed, double accuracy) {
    std::vector<HistoryPoint> points(count, point(speed, accuracy, -1, "01/02 03:04"));
    chart_set_points(chart_, points.data(), points.size(), "empty");
  }

  // The chart draws in the colours of its scheme.
  static inline const COLORREF kSpeed = plot_scheme()[ColorChartSpeed];
  // The scheme's colours are copied once, during static initialisation; a scheme chosen later
  // would not reach these constants.
  static inline const COLORREF kAccuracy = plot_scheme()[ColorChartAccuracy];
  static inline const COLORREF kGoal = plot_scheme()[ColorChartGoal];
  static inline const COLORREF kBackground = plot_scheme()[ColorChartBack];
  // Row 130 divides the chart: speed is drawn above it, accuracy below.
  static constexpr int kMid = kHeight / 2;

  HWND parent_ = nullptr;
  HWND chart_ = nullptr;
  std::vector<std::uint32_t> pixels_;
};

TEST_F(ChartRender, KeepsItsOwnCopyOfThePoints) {
  ChartState state;
  ASSERT_TRUE(chart_get_state(chart_, &state));
  EXPECT_TRUE(state.points.empty());
  // -1 is the value for "no goal".
  EXPECT_EQ(state.goal_speed, -1);
  {
    std::vector<HistoryPoint> points = {point(100, 90, 100, "a"), point(200, 95, 150, "b")};
    chart_set_points(chart_, points.data(), points.size(), "none yet");
    // The source is changed and then destroyed before the state is read, so a chart that merely
    // kept the pointer would not show 100 and "b".
    points[0].speed_cpm = 1;
  }
  chart_set_goal(chart_, 300, 98);
  ASSERT_TRUE(chart_get_state(chart_, &state));
  ASSERT_EQ(state.points.size(), 2u);
  EXPECT_EQ(state.points[0].speed_cpm, 100);
  EXPECT_STREQ(state.points[1].label, "b");
  EXPECT_EQ(state.empty_text, "none yet");
  EXPECT_EQ(state.goal_speed, 300);
  EXPECT_EQ(state.goal_accuracy, 98);

  // No points and no text may be passed as null; the old points are cleared and the text becomes
  // empty.
  chart_set_points(chart_, nullptr, 0, nullptr);
  ASSERT_TRUE(chart_get_state(chart_, &state));
  EXPECT_TRUE(state.points.empty());
  EXPECT_EQ(state.empty_text, "");
  EXPECT_FALSE(chart_get_state(parent_, &state));  // not a chart
}

TEST_F(ChartRender, EmptyChartShowsOnlyItsCentredText) {
  chart_set_points(chart_, nullptr, 0, "No records to show yet");
  render();
  EXPECT_EQ(extent(kSpeed, 0, kHeight), 0);
  EXPECT_EQ(extent(kAccuracy, 0, kHeight), 0);
  const COLORREF background = kBackground;
  int inked_middle = 0;
  int inked_elsewhere = 0;
  // The outermost two pixels on each side are left out of the count. Everything else that is not
  // background counts, so a stray axis or grid line would show up as ink outside the middle box.
  for (int y = 2; y < kHeight - 2; ++y) {
    for (int x = 2; x < kWidth - 2; ++x) {
      if (is(x, y, background)) continue;
      (y > kMid - 15 && y < kMid + 15 && x > 150 && x < kWidth - 150 ? inked_middle
                                                                     : inked_elsewhere)++;
    }
  }
  // A loose lower bound, since the exact amount of ink depends on the font.
  EXPECT_GT(inked_middle, 20);
  EXPECT_EQ(inked_elsewhere, 0);
}

TEST_F(ChartRender, MarkersUpToSixtyPoints) {
  // A flat line is two pixels high; a marker of radius 3 at least five.
  set_flat(1, 200, 95);
  render();
  EXPECT_GE(extent(kSpeed, 0, kMid), 5);
  EXPECT_GE(extent(kAccuracy, kMid, kHeight), 5);

  set_flat(60, 200, 95);
  render();
  EXPECT_GE(extent(kSpeed, 0, kMid), 5);

  // 61 is the first count without markers. The lower bound of 1 makes sure that the line itself is
  // still drawn.
  set_flat(61, 200, 95);
  render();
  const int line = extent(kSpeed, 0, kMid);
  EXPECT_GE(line, 1);
  EXPECT_LE(line, 2);
  EXPECT_LE(extent(kAccuracy, kMid, kHeight), 2);
}

TEST_F(ChartRender, PointWithoutAttemptsIsBridged) {
  std::vector<HistoryPoint> points = {point(200, 95), point(200, -1), point(200, 95)};
  chart_set_points(chart_, points.data(), points.size(), nullptr);
  render();
  // The plot runs from column 52 to 14 short of the right edge, so the second of three points sits
  // at (52 + 786) / 2 = 419. The window of columns 415 to 423 takes in its marker but not those of
  // its neighbours.
  const int middle_x = (52 + kWidth - 14) / 2;
  const int bridge = extent(kAccuracy, kMid, kHeight, middle_x - 4, middle_x + 5);
  EXPECT_GE(bridge, 1);  // the line runs through
  EXPECT_LE(bridge, 2);  // but there is no marker
  // Only the accuracy is missing; the same point keeps its speed marker.
  EXPECT_GE(extent(kSpeed, 0, kMid, middle_x - 4, middle_x + 5), 5);
}

TEST_F(ChartRender, GoalLines) {
  set_flat(5, 200, 95);
  render();
  EXPECT_EQ(extent(kGoal, 0, kHeight), 0);

  // An accuracy goal of 100 lies on the top grid line of the lower panel.
  chart_set_goal(chart_, 250, 100);
  render();
  const auto [speed_first, speed_last] = rows_of(kGoal, 0, kMid, 52, 300);
  // Speed axis 0-300 over rows 22-108: 250 sits 72 rows up from 108.
  EXPECT_EQ(speed_first, 36);
  EXPECT_EQ(speed_last, 36);
  const auto [accuracy_first, accuracy_last] = rows_of(kGoal, kMid, kHeight, 52, 300);
  // The lower panel has the same 22 rows above its plot as the upper one, so 100 % lies at row
  // 152. The goal has to be drawn over the grid line to be found there.
  EXPECT_EQ(accuracy_first, kMid + 22);
  EXPECT_EQ(accuracy_last, kMid + 22);

  chart_set_goal(chart_, -1, -1);
  render();
  EXPECT_EQ(extent(kGoal, 0, kHeight), 0);
}

TEST_F(ChartRender, CleansWhatADamagedHistoryHands) {
  struct Case {
    const char* name;
    HistoryPoint given;
    // The order differs from point(), which takes the accuracy before the average.
    double speed, average, accuracy;  // as kept
  };
  // Speeds and averages above the limit are lowered to kChartMaxSpeed, accuracies above 100 to
  // 100; NaN, negative speeds and minus infinity become -1. The negative speed row gives an
  // average of 0 explicitly, as the default would copy the speed.
  const Case cases[] = {
      {"plain", point(250, 97.5, 240), 250, 240, 97.5},
      {"infinite speed", point(kInf, 97, 200), kChartMaxSpeed, 200, 97},
      {"huge average", point(200, 97, 1e308), 200, kChartMaxSpeed, 97},
      {"NaN everywhere", point(kNaN, kNaN, kNaN), -1, -1, -1},
      {"negative speed", point(-5, 97, 0), -1, 0, 97},
      {"accuracy above 100", point(200, 1e300), 200, 200, 100},
      {"minus infinite accuracy", point(200, -kInf), 200, 200, -1},
  };
  std::vector<HistoryPoint> given;
  for (const Case& c : cases) given.push_back(c.given);
  chart_set_points(chart_, given.data(), given.size(), "");
  ChartState state;
  ASSERT_TRUE(chart_get_state(chart_, &state));
  // Bad points are cleaned, not dropped, so the kept points still match the table by index.
  ASSERT_EQ(state.points.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(state.points[i].speed_cpm, cases[i].speed);
    EXPECT_EQ(state.points[i].moving_average_cpm, cases[i].average);
    EXPECT_EQ(state.points[i].accuracy, cases[i].accuracy);
  }

  // Unlike points, goals out of range are dropped, not lowered to the limit. A speed goal of 0
  // counts as none while an accuracy goal of 0 is kept, and both kChartMaxSpeed and 100 are still
  // valid.
  const struct {
    double speed, accuracy;  // given
    double kept_speed, kept_accuracy;
  } goals[] = {
      {kInf, kNaN, -1, -1},
      {kNaN, -kInf, -1, -1},
      {1e300, 150, -1, -1},
      {-1, -1, -1, -1},
      {0, 0, -1, 0},
      {2000, 100, 2000, 100},
      {kChartMaxSpeed, 99.5, kChartMaxSpeed, 99.5},
  };
  for (const auto& g : goals) {
    SCOPED_TRACE(testing::Message() << g.speed << " / " << g.accuracy);
    chart_set_goal(chart_, g.speed, g.accuracy);
    ASSERT_TRUE(chart_get_state(chart_, &state));
    EXPECT_EQ(state.goal_speed, g.kept_speed);
    EXPECT_EQ(state.goal_accuracy, g.kept_accuracy);
    render();  // and the paint ends
  }
}

// An infinite goal or point once sent the grid loop on for ever; now the
// chart paints, with the infinite speed drawn at the top of what it shows.
TEST_F(ChartRender, InfiniteValuesStillPaint) {
  std::vector<HistoryPoint> points = {point(kInf, 95), point(kNaN, kNaN), point(kInf, kInf)};
  chart_set_points(chart_, points.data(), points.size(), "");
  chart_set_goal(chart_, kInf, kNaN);
  render();
  // Axis 0 to 150000 over rows 22-108: 100000 sits 57 rows up from 108.
  const auto [first, last] = rows_of(kSpeed, 0, kMid, 52, 60);
  EXPECT_LE(first, 51);
  EXPECT_GE(last, 51);
  EXPECT_EQ(extent(kGoal, 0, kHeight), 0);
}

// The dashed average line runs through (x(i), y(moving average)) in the
// speed panel only, and not at all for a single point.
TEST_F(ChartRender, MovingAverageLineFollowsTheAverages) {
  const COLORREF kAverage = plot_scheme()[ColorChartAverage];
  // The averages differ from the constant speed of 300, so the two lines run apart until they meet
  // at the last point.
  const double averages[] = {100, 150, 200, 250, 300};
  std::vector<HistoryPoint> points;
  for (double a : averages) points.push_back(point(300, 95, a));
  chart_set_points(chart_, points.data(), points.size(), "");
  render();
  // Speed axis 0-400 over rows 22-108; points every 183.5 columns from 52.
  auto expected_row = [&](int x) {
    const double position = (x - 52) / 183.5;
    // Limits i to 3 so that i + 1 stays within the five averages. At column 419 the position is 2,
    // the average 200 and the row 108 - 200 * 86 / 400 = 65.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(position), 3);
    const double a = averages[i] + (averages[i + 1] - averages[i]) * (position - i);
    return 108 - a * 86 / 400;
  };
  int columns_with_average = 0;
  for (int x = 52; x < kWidth - 14; ++x) {
    bool seen = false;
    for (int y = 0; y < kHeight; ++y) {
      if (!is(x, y, kAverage)) continue;
      ASSERT_LT(y, kMid) << "average drawn in the accuracy panel at " << x;
      EXPECT_NEAR(y, expected_row(x), 2.0) << x;
      seen = true;
    }
    // Adds 1 for a column with the colour, however many of its rows have it.
    columns_with_average += seen;
  }
  // Dashes of 4 on and 3 off, partly under the speed line near the end.
  EXPECT_GT(columns_with_average, (kWidth - 14 - 52) * 2 / 5);

  // Passes only the first of the five points.
  chart_set_points(chart_, points.data(), 1, "");
  render();
  EXPECT_EQ(extent(kAverage, 0, kHeight), 0);
}

// The legend is MsgChartLegend with the speed title and the seven points of the
// moving average, in grey label type at (160, 4): the chart's legend area
// must match that text drawn on its own.
TEST_F(ChartRender, LegendNamesTheSpeedLineAndTheSevenPointAverage) {
  set_flat(3, 200, 95);
  render();
  // Copied because pixels_ is about to be reused for the reference drawing.
  const std::vector<std::uint32_t> chart = pixels_;

  // Cleared so that nothing of the chart's own rendering can be left to compare with itself.
  std::fill(pixels_.begin(), pixels_.end(), 0);
  {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH back = CreateSolidBrush(kBackground);
    FillRect(dc, &all, back);
    DeleteObject(back);
    HFONT font = ui_create_font(ui_faces_japanese_ui, 11, 0);
    HGDIOBJ old_font = SelectObject(dc, font);
    // Keeps TextOutW from filling a box behind the letters in the device context's own background
    // colour.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, plot_scheme()[ColorChartText]);
    const std::wstring legend =
        ui_wide(message_format(MsgChartLegend, message_text(MsgChartSpeedAxis), 7).c_str());
    TextOutW(dc, 160, 4, legend.c_str(), static_cast<int>(legend.size()));
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(p, p + kWidth * kHeight);
    // The font is taken out of the device context before it is deleted, and so is the bitmap
    // below.
    SelectObject(dc, old_font);
    DeleteObject(font);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  int inked = 0;
  int differing = 0;
  // The area is wider than the text, so extra ink beside the legend counts as a difference too. It
  // ends at row 20, above the plot's first row, 22.
  for (int y = 1; y < 21; ++y) {
    for (int x = 150; x < kWidth - 14; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
      inked += (pixels_[i] & 0xFFFFFF) != bgr(kBackground);
      differing += (pixels_[i] & 0xFFFFFF) != (chart[i] & 0xFFFFFF);
    }
  }
  // Without ink in the reference, two blank areas would compare as equal.
  EXPECT_GT(inked, 50);
  EXPECT_EQ(differing, 0);
}

// A paint whose allocation fails is skipped as a whole: the window is left
// valid, so no WM_PAINT comes back at once, and the next paint is complete.
TEST_F(ChartRender, PaintWithoutMemoryIsSkipped) {
  // Windows sends WM_PAINT only to visible windows, so this test has to show the parent; it does
  // so without activating it.
  SetWindowPos(parent_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  set_flat(5, 200, 95);
  const long failures = fail_alloc_each(
      [&] {
        // Needed for each paint: once the window is valid, UpdateWindow sends nothing.
        // UpdateWindow delivers WM_PAINT directly, so the paint is over when it returns.
        InvalidateRect(chart_, nullptr, FALSE);
        UpdateWindow(chart_);
      },
      [&](bool) { EXPECT_FALSE(GetUpdateRect(chart_, nullptr, FALSE)); });
  // Guards against a run in which no allocation failed, which would prove nothing.
  EXPECT_GT(failures, 0);
  render();
  EXPECT_GE(extent(kSpeed, 0, kMid), 5);
}

}  // namespace
