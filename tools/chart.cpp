// The progress chart control: its state, scales and double-buffered painting.
#include "tools/chart.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "app/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"

namespace {

constexpr COLORREF kBorderColor = RGB(204, 204, 204);
constexpr COLORREF kGridColor = RGB(226, 226, 226);
constexpr COLORREF kLabelColor = RGB(128, 128, 128);
constexpr COLORREF kSpeedColor = RGB(38, 115, 217);
constexpr COLORREF kAccuracyColor = RGB(51, 158, 89);
constexpr COLORREF kAverageColor = RGB(255, 128, 0);
constexpr COLORREF kGoalColor = RGB(217, 51, 51);

struct ChartData {
  std::vector<HistoryPoint> points;
  std::string empty_text;
  double goal_speed = -1;
  double goal_accuracy = -1;
};

struct ChartFonts {
  HFONT title = nullptr;
  HFONT label = nullptr;
  HFONT empty = nullptr;
};
ChartFonts g_fonts;
bool g_registered = false;

ChartData* chart_data(HWND chart) {
  if (chart == nullptr) return nullptr;
  wchar_t name[16] = {};
  if (GetClassNameW(chart, name, 16) == 0 || std::wcscmp(name, kChartClassName) != 0) {
    return nullptr;
  }
  return reinterpret_cast<ChartData*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
}

int round_half_up(double value) {
  return static_cast<int>(value + 0.5);
}

void draw_text_at(HDC dc, int x, int y, const char* utf8) {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  if (!text) return;
  TextOutW(dc, x, y, text.get(), static_cast<int>(std::wcslen(text.get())));
}

SIZE text_size(HDC dc, const wchar_t* text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  return size;
}

// A flat-ended dashed pen; dash lengths are 96-DPI pixels.
HPEN dashed_pen(int width, COLORREF color, int on, int off) {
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

void draw_panel(HDC dc, const Panel& panel, const std::vector<HistoryPoint>& points) {
  const RECT& r = panel.rect;
  const int x0 = r.left + ui_scale(52);
  const int x1 = r.right - ui_scale(14);
  const int y0 = r.top + ui_scale(22);
  const int y1 = r.bottom - ui_scale(22);
  const double span = panel.ymax - panel.ymin;
  const std::size_t n = points.size();
  auto y_of = [&](double v) { return y1 - round_half_up((v - panel.ymin) * (y1 - y0) / span); };
  auto x_of = [&](std::size_t i) {
    if (n == 1) return (x0 + x1) / 2;
    return x0 + round_half_up(static_cast<double>(x1 - x0) * static_cast<double>(i) /
                              static_cast<double>(n - 1));
  };
  auto value_of = [&](const HistoryPoint& p) { return panel.speed ? p.speed_cpm : p.accuracy; };

  {
    SelectGuard font(dc, g_fonts.title);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    draw_text_at(dc, r.left + ui_scale(4), r.top + ui_scale(2), panel.title);
  }
  SelectGuard font(dc, g_fonts.label);
  const int h = text_size(dc, L"0").cy;
  SetTextColor(dc, kLabelColor);

  if (panel.speed) {
    const std::string legend =
        message_format(139, panel.title, static_cast<int>(MOVING_AVERAGE_POINTS));
    draw_text_at(dc, r.left + ui_scale(160), r.top + ui_scale(4), legend.c_str());
  }

  const double step = chart_nice_step(span);
  {
    SolidPen grid_pen(1, kGridColor);
    SelectGuard pen(dc, grid_pen.handle);
    const double first = step * std::ceil(panel.ymin / step);
    for (int k = 0;; ++k) {
      const double v = first + step * k;
      if (v > panel.ymax + 1e-9) break;
      const int y = y_of(v);
      MoveToEx(dc, x0, y, nullptr);
      LineTo(dc, x1, y);
      const std::string label = text_format("%g%s", v, panel.suffix);
      draw_text_at(dc, r.left + ui_scale(2), y - h / 2, label.c_str());
    }
  }

  std::size_t labelled[3];
  const std::size_t label_count = chart_label_points(n, labelled);
  for (std::size_t k = 0; k < label_count; ++k) {
    const UiWideString text = ui_utf16_from_utf8(points[labelled[k]].label);
    if (!text) continue;
    const SIZE size = text_size(dc, text.get());
    int left = x_of(labelled[k]) - size.cx / 2;
    if (left < x0 - ui_scale(20)) left = x0 - ui_scale(20);
    if (left + size.cx > r.right) left = r.right - size.cx;
    TextOutW(dc, left, r.bottom - ui_scale(4) - size.cy, text.get(),
             static_cast<int>(std::wcslen(text.get())));
  }

  if (panel.goal >= panel.ymin && panel.goal <= panel.ymax) {
    GdiObject goal_pen(dashed_pen(std::max(1, ui_scale(1)), kGoalColor, 6, 4));
    SelectGuard pen(dc, goal_pen.handle);
    const int y = y_of(panel.goal);
    MoveToEx(dc, x0, y, nullptr);
    LineTo(dc, x1, y);
    SetTextColor(dc, kGoalColor);
    const UINT align = SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    draw_text_at(dc, x1 - ui_scale(2), y - ui_scale(1), message_text(140));
    SetTextAlign(dc, align);
  }

  std::vector<POINT> line;
  line.reserve(n);
  if (panel.speed && n > 1) {
    for (std::size_t i = 0; i < n; ++i)
      line.push_back({x_of(i), y_of(points[i].moving_average_cpm)});
    GdiObject average_pen(dashed_pen(std::max(1, ui_scale(2) - 1), kAverageColor, 4, 3));
    SelectGuard pen(dc, average_pen.handle);
    Polyline(dc, line.data(), static_cast<int>(line.size()));
  }

  line.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const double v = value_of(points[i]);
    if (v >= 0) line.push_back({x_of(i), y_of(v)});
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

void paint(HWND chart, HDC target, const ChartData& data) {
  RECT client{};
  GetClientRect(chart, &client);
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

  if (data.points.empty()) {
    SelectGuard font(dc, g_fonts.empty);
    SetTextColor(dc, kLabelColor);
    const UiWideString text = ui_utf16_from_utf8(data.empty_text.c_str());
    if (text) {
      RECT box = client;
      DrawTextW(dc, text.get(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  } else {
    const ChartAxes axes =
        chart_axes(data.points.data(), data.points.size(), data.goal_speed, data.goal_accuracy);
    const int mid = client.top + (client.bottom - client.top) / 2;
    const Panel speed{{client.left, client.top, client.right, mid},
                      message_text(141),
                      "",
                      0,
                      axes.speed_top,
                      true,
                      kSpeedColor,
                      data.goal_speed};
    const Panel accuracy{{client.left, mid, client.right, client.bottom},
                         message_text(108),
                         "%",
                         axes.accuracy_bottom,
                         100,
                         false,
                         kAccuracyColor,
                         data.goal_accuracy};
    draw_panel(dc, speed, data.points);
    draw_panel(dc, accuracy, data.points);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK chart_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      std::unique_ptr<ChartData> data(new (std::nothrow) ChartData);
      if (!data) return FALSE;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data.release()));
      break;
    }
    case WM_NCDESTROY: {
      std::unique_ptr<ChartData> data(
          reinterpret_cast<ChartData*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel, so erasing would only flicker
    case WM_PAINT: {
      PaintGuard guard(window);
      if (const ChartData* data = chart_data(window)) paint(window, guard.dc, *data);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (const ChartData* data = chart_data(window)) {
        paint(window, reinterpret_cast<HDC>(wparam), *data);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void chart_register(HINSTANCE instance) noexcept {
  if (g_registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = chart_procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kChartClassName;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  g_fonts.title = ui_create_font(ui_faces_japanese_ui, 14, 0);
  g_fonts.label = ui_create_font(ui_faces_japanese_ui, 11, 0);
  g_fonts.empty = ui_create_font(ui_faces_japanese_ui, 14, 0);
  g_registered = true;
}

void chart_set_points(HWND chart, const HistoryPoint* points, std::size_t count,
                      const char* empty_text) noexcept {
  ChartData* data = chart_data(chart);
  if (data == nullptr) return;
  data->points.clear();
  data->points.shrink_to_fit();
  try {
    if (count != 0 && points != nullptr) data->points.assign(points, points + count);
  } catch (const std::bad_alloc&) {
    data->points.clear();
  }
  try {
    data->empty_text = empty_text != nullptr ? empty_text : "";
  } catch (const std::bad_alloc&) {
    data->empty_text.clear();
  }
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_goal(HWND chart, double goal_speed, double goal_accuracy) noexcept {
  ChartData* data = chart_data(chart);
  if (data == nullptr) return;
  data->goal_speed = goal_speed;
  data->goal_accuracy = goal_accuracy;
  InvalidateRect(chart, nullptr, FALSE);
}

double chart_nice_step(double range) noexcept {
  const double x = range * 0.25;
  if (!(x > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  const double m = x / p;
  if (m <= 1) return p;
  if (m <= 2) return 2 * p;
  if (m <= 5) return 5 * p;
  return 10 * p;
}

ChartAxes chart_axes(const HistoryPoint* points, std::size_t count, double goal_speed,
                     double goal_accuracy) noexcept {
  double d = goal_speed > 0 ? goal_speed : 0;
  double e = (goal_accuracy >= 0 && goal_accuracy < 100) ? goal_accuracy : 100;
  for (std::size_t i = 0; points != nullptr && i < count; ++i) {
    d = std::max({d, points[i].speed_cpm, points[i].moving_average_cpm});
    if (points[i].accuracy >= 0) e = std::min(e, points[i].accuracy);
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
  const ChartData* data = chart_data(chart);
  if (data == nullptr || out == nullptr) return false;
  try {
    out->points = data->points;
    out->empty_text = data->empty_text;
  } catch (const std::bad_alloc&) {
    return false;
  }
  out->goal_speed = data->goal_speed;
  out->goal_accuracy = data->goal_accuracy;
  return true;
}
