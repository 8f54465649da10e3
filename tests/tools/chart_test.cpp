// The progress chart: its scales and label choice, the state it keeps, and
// what it paints, read back from an off-screen rendering.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/chart.h"
#include "widgets/ui.h"

namespace {

HistoryPoint point(double speed, double accuracy, double average = -1, const char* label = "") {
  HistoryPoint p{};
  std::strncpy(p.label, label, sizeof p.label - 1);
  p.speed_cpm = speed;
  p.accuracy = accuracy;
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
    EXPECT_DOUBLE_EQ(chart_nice_step(axes.speed_top), c.speed_step);
    EXPECT_DOUBLE_EQ(axes.accuracy_bottom, c.accuracy_bottom);
    EXPECT_DOUBLE_EQ(chart_nice_step(100 - axes.accuracy_bottom), c.accuracy_step);
  }
  EXPECT_DOUBLE_EQ(chart_nice_step(4), 1);
  EXPECT_DOUBLE_EQ(chart_nice_step(0.8), 0.2);
  EXPECT_DOUBLE_EQ(chart_nice_step(44), 20);
}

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
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 260;

  void SetUp() override {
    chart_register(GetModuleHandleW(nullptr));
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 900, 400, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    chart_ = ui_create_control(parent_, kChartClassName, "", 0, 0, nullptr, 0, 0, kWidth, kHeight);
    ASSERT_NE(chart_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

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
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(pixels, pixels + kWidth * kHeight);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }

  static std::uint32_t bgr(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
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
        break;
      }
    }
    return {first, last};
  }
  int extent(COLORREF c, int top, int bottom, int left = 0, int right = kWidth) const {
    const auto [first, last] = rows_of(c, top, bottom, left, right);
    return first < 0 ? 0 : last - first + 1;
  }

  void set_flat(std::size_t count, double speed, double accuracy) {
    std::vector<HistoryPoint> points(count, point(speed, accuracy, -1, "01/02 03:04"));
    chart_set_points(chart_, points.data(), points.size(), "empty");
  }

  static constexpr COLORREF kSpeed = RGB(38, 115, 217);
  static constexpr COLORREF kAccuracy = RGB(51, 158, 89);
  static constexpr COLORREF kGoal = RGB(217, 51, 51);
  static constexpr int kMid = kHeight / 2;

  HWND parent_ = nullptr;
  HWND chart_ = nullptr;
  std::vector<std::uint32_t> pixels_;
};

TEST_F(ChartRender, KeepsItsOwnCopyOfThePoints) {
  ChartState state;
  ASSERT_TRUE(chart_get_state(chart_, &state));
  EXPECT_TRUE(state.points.empty());
  EXPECT_EQ(state.goal_speed, -1);
  {
    std::vector<HistoryPoint> points = {point(100, 90, 100, "a"), point(200, 95, 150, "b")};
    chart_set_points(chart_, points.data(), points.size(), "none yet");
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
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  int inked_middle = 0;
  int inked_elsewhere = 0;
  for (int y = 2; y < kHeight - 2; ++y) {
    for (int x = 2; x < kWidth - 2; ++x) {
      if (is(x, y, background)) continue;
      (y > kMid - 15 && y < kMid + 15 && x > 150 && x < kWidth - 150 ? inked_middle
                                                                     : inked_elsewhere)++;
    }
  }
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
  const int middle_x = (52 + kWidth - 14) / 2;
  const int bridge = extent(kAccuracy, kMid, kHeight, middle_x - 4, middle_x + 5);
  EXPECT_GE(bridge, 1);  // the line runs through
  EXPECT_LE(bridge, 2);  // but there is no marker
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
  EXPECT_EQ(accuracy_first, kMid + 22);
  EXPECT_EQ(accuracy_last, kMid + 22);

  chart_set_goal(chart_, -1, -1);
  render();
  EXPECT_EQ(extent(kGoal, 0, kHeight), 0);
}

}  // namespace
