// The progress chart control: its per-window state, the cleaning of what it is
// given, its scales and its double-buffered painting.
#include "tools/chart.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "messages/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

constexpr COLORREF kBorderColor = RGB(204, 204, 204);
constexpr COLORREF kGridColor = RGB(226, 226, 226);
constexpr COLORREF kLabelColor = RGB(128, 128, 128);
constexpr COLORREF kSpeedColor = RGB(38, 115, 217);
constexpr COLORREF kAccuracyColor = RGB(51, 158, 89);
constexpr COLORREF kAverageColor = RGB(255, 128, 0);
constexpr COLORREF kGoalColor = RGB(217, 51, 51);

// A nice step gives about five lines; the bound only guards against a scale
// gone wrong, so that painting always ends.
constexpr int kMaxGridLines = 32;

// One chart's window state: what it draws and the fonts it draws with.
struct ChartWindow {
  ChartState state;
  GdiObject title_font{ui_create_font(ui_faces_japanese_ui, 14, 0)};
  GdiObject label_font{ui_create_font(ui_faces_japanese_ui, 11, 0)};
  GdiObject empty_font{ui_create_font(ui_faces_japanese_ui, 14, 0)};
};

ChartWindow* chart_window(HWND chart) noexcept {
  if (chart == nullptr) return nullptr;
  wchar_t name[16] = {};
  if (GetClassNameW(chart, name, 16) == 0 || std::wcscmp(name, kChartClassName) != 0) {
    return nullptr;
  }
  return reinterpret_cast<ChartWindow*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
}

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

double clean_goal_speed(double value) noexcept {
  return value > 0 && value <= kChartMaxSpeed ? value : -1;
}

double clean_goal_accuracy(double value) noexcept {
  return value >= 0 && value <= 100 ? value : -1;
}

HistoryPoint clean_point(const HistoryPoint& point) noexcept {
  HistoryPoint p = point;
  p.label[sizeof p.label - 1] = '\0';
  p.speed_cpm = clean_speed(p.speed_cpm);
  p.moving_average_cpm = clean_speed(p.moving_average_cpm);
  p.accuracy = clean_accuracy(p.accuracy);
  return p;
}

int round_half_up(double value) noexcept {
  return static_cast<int>(value + 0.5);
}

void draw_text_at(HDC dc, int x, int y, const char* utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  if (!text) return;
  TextOutW(dc, x, y, text.get(), static_cast<int>(std::wcslen(text.get())));
}

SIZE text_size(HDC dc, const wchar_t* text) noexcept {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  return size;
}

// A flat-ended dashed pen; dash lengths are 96-DPI pixels.
HPEN dashed_pen(int width, COLORREF color, int on, int off) noexcept {
  LOGBRUSH brush{BS_SOLID, color, 0};
  const DWORD pattern[2] = {static_cast<DWORD>(std::max(1, ui_scale(on))),
                            static_cast<DWORD>(std::max(1, ui_scale(off)))};
  return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, width, &brush, 2, pattern);
}

struct Panel {
  RECT rect;
  const char* title;
  const char* suffix;
  double ymin;
  double ymax;
  bool speed;  // plots speed_cpm (with the moving average) instead of accuracy
  COLORREF color;
  double goal;
};

// Where values and points of one panel are drawn.
struct PanelScale {
  int x0, x1, y0, y1;
  double ymin, ymax;
  std::size_t n;

  int y_of(double v) const noexcept {
    // The points are cleaned and inside the axis; the clamp only keeps the
    // conversion to int defined whatever reaches it.
    if (!(v >= ymin)) v = ymin;
    if (v > ymax) v = ymax;
    return y1 - round_half_up((v - ymin) * (y1 - y0) / (ymax - ymin));
  }
  int x_of(std::size_t i) const noexcept {
    if (n == 1) return (x0 + x1) / 2;
    return x0 + round_half_up(static_cast<double>(x1 - x0) * static_cast<double>(i) /
                              static_cast<double>(n - 1));
  }
};

void draw_grid(HDC dc, const Panel& panel, const PanelScale& scale, int label_height) noexcept {
  const double step = chart_nice_step(panel.ymax - panel.ymin);
  SolidPen grid_pen(1, kGridColor);
  SelectGuard pen(dc, grid_pen.handle);
  const double first = step * std::ceil(panel.ymin / step);
  for (int k = 0; k < kMaxGridLines; ++k) {
    const double v = first + step * k;
    if (!(v <= panel.ymax + 1e-9)) break;
    const int y = scale.y_of(v);
    MoveToEx(dc, scale.x0, y, nullptr);
    LineTo(dc, scale.x1, y);
    const std::string label = text_format("%g%s", v, panel.suffix);
    draw_text_at(dc, panel.rect.left + ui_scale(2), y - label_height / 2, label.c_str());
  }
}

void draw_point_labels(HDC dc, const Panel& panel, const PanelScale& scale,
                       const std::vector<HistoryPoint>& points) noexcept {
  std::size_t labelled[3];
  const std::size_t label_count = chart_label_points(points.size(), labelled);
  for (std::size_t k = 0; k < label_count; ++k) {
    const UiWideString text = ui_utf16_from_utf8(points[labelled[k]].label);
    if (!text) continue;
    const SIZE size = text_size(dc, text.get());
    int left = scale.x_of(labelled[k]) - size.cx / 2;
    if (left < scale.x0 - ui_scale(20)) left = scale.x0 - ui_scale(20);
    if (left + size.cx > panel.rect.right) left = panel.rect.right - size.cx;
    TextOutW(dc, left, panel.rect.bottom - ui_scale(4) - size.cy, text.get(),
             static_cast<int>(std::wcslen(text.get())));
  }
}

void draw_goal(HDC dc, const Panel& panel, const PanelScale& scale) noexcept {
  if (!(panel.goal >= panel.ymin && panel.goal <= panel.ymax)) return;
  GdiObject goal_pen(dashed_pen(std::max(1, ui_scale(1)), kGoalColor, 6, 4));
  SelectGuard pen(dc, goal_pen.handle);
  const int y = scale.y_of(panel.goal);
  MoveToEx(dc, scale.x0, y, nullptr);
  LineTo(dc, scale.x1, y);
  SetTextColor(dc, kGoalColor);
  const UINT align = SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  draw_text_at(dc, scale.x1 - ui_scale(2), y - ui_scale(1), message_text(MsgChartGoal));
  SetTextAlign(dc, align);
}

// The lines and markers; `line` is scratch space, which is why this can throw
// std::bad_alloc (the window procedure's boundary then skips the paint).
void draw_lines(HDC dc, const Panel& panel, const PanelScale& scale,
                const std::vector<HistoryPoint>& points) {
  const std::size_t n = points.size();
  std::vector<POINT> line;
  line.reserve(n);
  if (panel.speed && n > 1) {
    for (std::size_t i = 0; i < n; ++i) {
      const double average = points[i].moving_average_cpm;
      if (average >= 0) line.push_back({scale.x_of(i), scale.y_of(average)});
    }
    if (line.size() > 1) {
      GdiObject average_pen(dashed_pen(std::max(1, ui_scale(2) - 1), kAverageColor, 4, 3));
      SelectGuard pen(dc, average_pen.handle);
      Polyline(dc, line.data(), static_cast<int>(line.size()));
    }
  }

  line.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const double v = panel.speed ? points[i].speed_cpm : points[i].accuracy;
    if (v >= 0) line.push_back({scale.x_of(i), scale.y_of(v)});
  }
  if (line.size() > 1) {
    SolidPen data_pen(ui_scale(2), panel.color);
    SelectGuard pen(dc, data_pen.handle);
    Polyline(dc, line.data(), static_cast<int>(line.size()));
  }

  if (n <= kChartMaxMarkerPoints) {
    SolidBrush marker(panel.color);
    SelectGuard brush(dc, marker.get());
    SelectGuard pen(dc, GetStockObject(NULL_PEN));
    const int radius = ui_scale(3);
    for (const POINT& p : line) {
      Ellipse(dc, p.x - radius, p.y - radius, p.x + radius + 1, p.y + radius + 1);
    }
  }
}

void draw_panel(HDC dc, const ChartWindow& chart, const Panel& panel) {
  const RECT& r = panel.rect;
  const std::vector<HistoryPoint>& points = chart.state.points;
  const PanelScale scale{r.left + ui_scale(52),
                         r.right - ui_scale(14),
                         r.top + ui_scale(22),
                         r.bottom - ui_scale(22),
                         panel.ymin,
                         panel.ymax,
                         points.size()};
  {
    SelectGuard font(dc, chart.title_font.handle);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    draw_text_at(dc, r.left + ui_scale(4), r.top + ui_scale(2), panel.title);
  }
  SelectGuard font(dc, chart.label_font.handle);
  const int label_height = text_size(dc, L"0").cy;
  SetTextColor(dc, kLabelColor);
  if (panel.speed) {
    const std::string legend =
        message_format(MsgChartLegend, panel.title, static_cast<int>(MOVING_AVERAGE_POINTS));
    draw_text_at(dc, r.left + ui_scale(160), r.top + ui_scale(4), legend.c_str());
  }
  draw_grid(dc, panel, scale, label_height);
  draw_point_labels(dc, panel, scale, points);
  draw_goal(dc, panel, scale);
  draw_lines(dc, panel, scale, points);
}

void draw_empty_text(HDC dc, const ChartWindow& chart, RECT box) noexcept {
  SelectGuard font(dc, chart.empty_font.handle);
  SetTextColor(dc, kLabelColor);
  const UiWideString text = ui_utf16_from_utf8(chart.state.empty_text.c_str());
  if (!text) return;
  DrawTextW(dc, text.get(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void paint(HWND window, HDC target, const ChartWindow& chart) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  MemoryDc memory(target);
  if (memory.dc == nullptr) return;
  GdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (bitmap.handle == nullptr) return;
  SelectGuard selected(memory.dc, bitmap.handle);
  HDC dc = memory.dc;

  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  {
    SolidBrush border(kBorderColor);
    FrameRect(dc, &client, border.get());
  }
  SetBkMode(dc, TRANSPARENT);

  const ChartState& s = chart.state;
  if (s.points.empty()) {
    draw_empty_text(dc, chart, client);
  } else {
    const ChartAxes axes =
        chart_axes(s.points.data(), s.points.size(), s.goal_speed, s.goal_accuracy);
    const int mid = client.top + (client.bottom - client.top) / 2;
    const Panel speed{{client.left, client.top, client.right, mid},
                      message_text(MsgChartSpeedAxis),
                      "",
                      0,
                      axes.speed_top,
                      true,
                      kSpeedColor,
                      s.goal_speed};
    const Panel accuracy{{client.left, mid, client.right, client.bottom},
                         message_text(MsgAccuracy),
                         "%",
                         axes.accuracy_bottom,
                         100,
                         false,
                         kAccuracyColor,
                         s.goal_accuracy};
    draw_panel(dc, chart, speed);
    draw_panel(dc, chart, accuracy);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

LRESULT chart_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      auto chart = std::make_unique<ChartWindow>();
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(chart.release()));
      break;
    }
    case WM_NCDESTROY: {
      std::unique_ptr<ChartWindow> chart(
          reinterpret_cast<ChartWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel, so erasing would only flicker
    case WM_PAINT: {
      PaintGuard guard(window);
      if (const ChartWindow* chart = chart_window(window)) paint(window, guard.dc, *chart);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (const ChartWindow* chart = chart_window(window)) {
        paint(window, reinterpret_cast<HDC>(wparam), *chart);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK chart_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return chart_handle(window, message, wparam, lparam); });
}

}  // namespace

bool chart_register(HINSTANCE instance) noexcept {
  return ui_register_class(instance, kChartClassName, chart_procedure, 0, nullptr, false);
}

void chart_set_points(HWND chart, const HistoryPoint* points, std::size_t count,
                      const char* empty_text) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  ChartState& s = window->state;
  std::vector<HistoryPoint>().swap(s.points);
  try {
    if (count != 0 && points != nullptr) {
      s.points.reserve(count);
      for (std::size_t i = 0; i < count; ++i) s.points.push_back(clean_point(points[i]));
    }
  } catch (const std::bad_alloc&) {
    s.points.clear();
  }
  try {
    s.empty_text = empty_text != nullptr ? empty_text : "";
  } catch (const std::bad_alloc&) {
    s.empty_text.clear();
  }
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_goal(HWND chart, double goal_speed, double goal_accuracy) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  window->state.goal_speed = clean_goal_speed(goal_speed);
  window->state.goal_accuracy = clean_goal_accuracy(goal_accuracy);
  InvalidateRect(chart, nullptr, FALSE);
}

double chart_nice_step(double range) noexcept {
  const double x = range * 0.25;
  if (!(x > 0) || !std::isfinite(x)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  const double m = x / p;
  if (m <= 1) return p;
  if (m <= 2) return 2 * p;
  if (m <= 5) return 5 * p;
  return 10 * p;
}

ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept {
  double d = std::max(0.0, clean_goal_speed(goal_speed));
  const double accuracy_goal = clean_goal_accuracy(goal_accuracy);
  double e = accuracy_goal >= 0 && accuracy_goal < 100 ? accuracy_goal : 100;
  for (std::size_t i = 0; points != nullptr && i < count; ++i) {
    d = std::max({d, clean_speed(points[i].speed_cpm), clean_speed(points[i].moving_average_cpm)});
    const double accuracy = clean_accuracy(points[i].accuracy);
    if (accuracy >= 0) e = std::min(e, accuracy);
  }
  const double f = d > 0 ? d * 1.1 : 10;
  const double s = chart_nice_step(f);
  const double bottom = std::floor((e - 5) / 10) * 10;
  return {s * std::ceil(f / s), std::clamp(bottom, 0.0, 90.0)};
}

std::size_t chart_label_points(std::size_t count, std::size_t out[3]) noexcept {
  const std::size_t order[3] = {0, count - 1, count / 2};
  const std::size_t used = std::min<std::size_t>(count, 3);
  for (std::size_t k = 0; k < used; ++k) out[k] = order[k];
  return used;
}

bool chart_get_state(HWND chart, ChartState* out) noexcept {
  const ChartWindow* window = chart_window(chart);
  if (window == nullptr || out == nullptr) return false;
  try {
    *out = window->state;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
