// The chart control: its per-window state, what it is given, and its
// double-buffered painting of a Plot.
#include "tools/chart.h"

#include <algorithm>
#include <memory>
#include <new>

#include "tools/picture_text.h"
#include "tools/plot_draw.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// One chart's window state: what it draws and the fonts it draws with.
struct ChartWindow {
  ChartState state;
  GdiObject title_font{ui_create_font(ui_faces_japanese_ui, 14, 0)};
  GdiObject label_font{ui_create_font(ui_faces_japanese_ui, 11, 0)};
  GdiObject empty_font{ui_create_font(ui_faces_japanese_ui, 14, 0)};
};

// The functions below take whatever HWND a caller hands them, so each use tests this result for
// null before touching the state.
ChartWindow* chart_window(HWND chart) noexcept {
  return ui_window_state_of_class<ChartWindow>(chart, kChartClassName);
}

// The state holds only a pointer to the scheme, so its colours are read anew at each paint.
const ColorScheme& scheme_of(const ChartWindow& chart) noexcept {
  return chart.state.scheme != nullptr ? *chart.state.scheme : plot_scheme();
}

// The figures as a table in the picture's place, from its first line in
// view, the columns at tab stops.
void draw_table(HDC dc, const RECT& client, const ChartWindow& chart, const std::string& text) {
  const ColorScheme& sc = scheme_of(chart);
  {
    SolidBrush back(sc[ColorChartBack]);
    FillRect(dc, &client, back.get());
    SolidBrush border(sc[ColorChartBorder]);
    FrameRect(dc, &client, border.get());
  }
  std::size_t start = 0;
  // Steps over one newline for each line scrolled away. With "a\nb\nc" and a first line of 2,
  // start goes 0, 2, 4 and the table begins at "c". With a larger first line the search finds no
  // further newline and start stays at 4, so it never passes the end of the text.
  for (int skipped = 0; skipped < chart.state.table_first_line; ++skipped) {
    const std::size_t next = text.find('\n', start);
    if (next == std::string::npos) break;
    start = next + 1;
  }
  // When the text ends in a newline, start can equal its length; the pointer then stands on the
  // closing NUL and gives an empty string.
  const UiWideString wide = ui_utf16_from_utf8(text.c_str() + start);
  if (!wide) return;
  SelectGuard font(dc, chart.label_font.handle);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, sc[ColorChartText]);
  RECT box{client.left + ui_scale(8), client.top + ui_scale(6), client.right - ui_scale(8),
           client.bottom - ui_scale(4)};
  // DT_TABSTOP takes the tab width from this structure: 12 average character widths of the
  // selected font, so the font must be selected first. DT_NOPREFIX keeps an "&" in the text from
  // becoming an underline.
  DRAWTEXTPARAMS tabs{sizeof tabs, 12, 0, 0, 0};
  DrawTextExW(dc, wide.get(), -1, &box, DT_EXPANDTABS | DT_TABSTOP | DT_NOPREFIX | DT_NOCLIP,
              &tabs);
}

// Composes the whole picture in a memory bitmap and copies it to the target in one step, so a
// half-drawn chart is never seen. WM_PAINT and WM_PRINTCLIENT both come here, each with its own
// target. Building the plot may throw, which is why this is not noexcept.
void paint(HWND window, HDC target, const ChartWindow& chart) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  const Plot plot = chart_shown_plot(chart.state);
  MemoryDc memory(target);
  if (memory.dc == nullptr) return;
  // Made compatible with the target, not with the memory DC: a new memory DC holds a monochrome
  // bitmap, and one compatible with that would lose the colours.
  GdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (bitmap.handle == nullptr) return;
  // Declared after the bitmap, so it is destroyed before it; GDI does not delete a bitmap that is
  // still selected into a DC.
  SelectGuard selected(memory.dc, bitmap.handle);
  const PlotFonts fonts{static_cast<HFONT>(chart.title_font.handle),
                        static_cast<HFONT>(chart.label_font.handle),
                        static_cast<HFONT>(chart.empty_font.handle)};
  if (chart.state.table_shown) {
    draw_table(memory.dc, client, chart, plot.text_alternative);
  } else {
    plot_draw(memory.dc, client, plot, fonts, scheme_of(chart));
  }
  // Drawn last so that it lies over the picture or the table. DrawFocusRect works by XOR, and here
  // it always meets a freshly drawn background, so a repaint cannot wipe out the ring of the one
  // before.
  if (chart.state.table_keys && GetFocus() == window) {
    RECT focus = client;
    InflateRect(&focus, -ui_scale(2), -ui_scale(2));
    DrawFocusRect(memory.dc, &focus);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, memory.dc, 0, 0, SRCCOPY);
}

// The window's text: the picture's name, or all its figures while they are
// shown as a table.
void name_chart(HWND window, const ChartState& s) {
  const std::string text = chart_shown_plot(s).text_alternative;
  ui_set_text_utf8(window, s.table_shown ? text.c_str() : picture_first_line(text).c_str());
}

// Returns true when the key was used; on false the caller passes it on to DefWindowProcW. Each
// change of view also renames the window, so its text matches what is drawn.
bool on_table_key(HWND window, ChartWindow& chart, WPARAM key) {
  ChartState& s = chart.state;
  if (!s.table_keys) return false;
  int& first = s.table_first_line;
  switch (key) {
    case VK_SPACE:
    case VK_RETURN:
      s.table_shown = !s.table_shown;
      first = 0;
      name_chart(window, s);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // The picture does not scroll, so these keys count as unused while it is shown.
      if (!s.table_shown) return false;
      const int step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -10 : 10;
      const std::string text = chart_shown_plot(s).text_alternative;
      const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      // The first line stays between 0 and the number of newlines. With 3 newlines, Page Down from
      // 0 asks for 10 and gets 3; Page Up from there asks for -7 and gets 0.
      first = std::clamp(first + step, 0, lines);
      break;
    }
    default:
      return false;
  }
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

LRESULT chart_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      // Goes on to DefWindowProcW after binding, since its result for WM_NCCREATE decides whether
      // creation continues and it also stores the window's text.
      ui_bind_state(window, std::make_unique<ChartWindow>());
      break;
    }
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window gets, so the messages before it can still use
      // the state.
      ui_free_state<ChartWindow>(window);
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel, so erasing would only flicker
    case WM_GETDLGCODE:
      if (ChartWindow* chart = chart_window(window); chart && chart->state.table_keys) {
        // A dialog sends lparam as null when it asks in general, and as a pointer to the message
        // when it asks about one key.
        const auto* msg = reinterpret_cast<const MSG*>(lparam);
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
          code |= DLGC_WANTMESSAGE;  // Enter shows the table, not the default button
        }
        return code;
      }
      break;
    case WM_KEYDOWN:
      if (ChartWindow* chart = chart_window(window);
          chart && on_table_key(window, *chart, wparam)) {
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (ChartWindow* chart = chart_window(window); chart && chart->state.table_keys) {
        SetFocus(window);
      }
      return 0;
    case WM_SETFOCUS:
    // The focus ring is part of the picture, so it appears and goes only with a repaint.
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      break;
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

// The handler can throw, for instance while it allocates the state or a plot, and this callback is
// noexcept, so each message goes through the boundary.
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
  // Swapping with an empty vector gives the old memory back before the new copy is made; clear()
  // would keep the capacity.
  std::vector<HistoryPoint>().swap(s.points);
  s.has_plot = false;
  s.plot = Plot{};
  try {
    if (count != 0 && points != nullptr) {
      s.points.reserve(count);
      for (std::size_t i = 0; i < count; ++i) s.points.push_back(chart_clean_point(points[i]));
    }
  } catch (const std::bad_alloc&) {
    s.points.clear();
  }
  // A try block of its own, so that a failed copy of the points still lets the new empty text take
  // effect.
  try {
    s.empty_text = empty_text != nullptr ? empty_text : "";
    ui_set_text_utf8(chart, picture_first_line(chart_shown_plot(s).text_alternative).c_str());
  } catch (const std::bad_alloc&) {
    s.empty_text.clear();
  }
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_goal(HWND chart, double goal_speed, double goal_accuracy) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  // Goals are kept while a whole plot is drawn too, but they show only when the chart draws from
  // its points.
  window->state.goal_speed = chart_clean_goal_speed(goal_speed);
  window->state.goal_accuracy = chart_clean_goal_accuracy(goal_accuracy);
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_plot(HWND chart, const Plot& plot) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  ChartState& s = window->state;
  try {
    s.plot = plot;
    s.has_plot = true;
    s.table_first_line = 0;
    name_chart(chart, s);
  } catch (const std::bad_alloc&) {
    s.plot = Plot{};
  }
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_table_keys(HWND chart, bool on) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  window->state.table_keys = on;
  // Without the keys nothing could switch the table off again, so the picture comes back.
  if (!on) window->state.table_shown = false;
  InvalidateRect(chart, nullptr, FALSE);
}

void chart_set_scheme(HWND chart, const ColorScheme* scheme) noexcept {
  ChartWindow* window = chart_window(chart);
  if (window == nullptr) return;
  window->state.scheme = scheme;
  InvalidateRect(chart, nullptr, FALSE);
}

bool chart_get_state(HWND chart, ChartState* out) noexcept {
  const ChartWindow* window = chart_window(chart);
  if (window == nullptr || out == nullptr) return false;
  try {
    *out = window->state;
  } catch (const std::bad_alloc&) {
    // The copy goes member by member, so *out may already be partly overwritten here and must not
    // be used.
    return false;
  }
  return true;
}

// Painting, naming and scrolling all take the plot from here, so they agree on what is shown. The
// result is a copy, or is built anew from the points and goals, on every call.
Plot chart_shown_plot(const ChartState& state) {
  if (state.has_plot) return state.plot;
  return progress_plot(state.points, state.goal_speed, state.goal_accuracy, state.empty_text);
}
