// The practice calendar control: its state, choosing a day by mouse and
// keyboard, and its double-buffered painting.
#include "tools/calendar_view.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "analysis/local_days.h"
#include "tools/calendar_layout.h"
#include "tools/plot_draw.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// One of these belongs to each calendar window, from WM_NCCREATE to WM_NCDESTROY. The cursor is
// where the keyboard stands; the chosen day is what the parent is told about, and they can differ.
// Both are day numbers rather than grid positions, so they keep their meaning when a new calendar
// starts on another day.
struct CalendarWindow {
  PracticeCalendar calendar;
  CalendarTexts texts;
  bool has_chosen = false;
  std::int32_t chosen_day = 0;
  std::int32_t cursor_day = 0;
  bool focused = false;
  // Borrowed, not owned: painting reads through this pointer, so the scheme must outlive its use
  // here.
  const ColorScheme* scheme = nullptr;  // calendar_view_set_scheme; null: the light one
  GdiObject header_font{ui_create_font(ui_faces_japanese_ui, 13, 0)};
  GdiObject label_font{ui_create_font(ui_faces_japanese_ui, 11, 0)};
};

// Null means that the window has no state of this kind; the callers then leave everything alone.
CalendarWindow* calendar_window(HWND view) noexcept {
  return ui_window_state_of_class<CalendarWindow>(view, kCalendarViewClass);
}

const ColorScheme& scheme_of(const CalendarWindow& w) noexcept {
  return w.scheme != nullptr ? *w.scheme : plot_scheme();
}

RECT rect_of(const PlotBox& b) noexcept {
  return {b.left, b.top, b.right, b.bottom};
}

void fill(HDC dc, const PlotBox& box, SchemeColor color) noexcept {
  SolidBrush brush(color);
  const RECT r = rect_of(box);
  FillRect(dc, &r, brush.get());
}

// A frame `width` pixels wide just inside `box`.
void frame(HDC dc, PlotBox box, SchemeColor color, int width) noexcept {
  SolidBrush brush(color);
  // FrameRect draws a border one pixel thick, so thickness comes from nested frames. A box from 10
  // to 24 with width 2 gets one frame from 10 to 24 and another from 11 to 23.
  for (int i = 0; i < width; ++i) {
    const RECT r{box.left + i, box.top + i, box.right - i, box.bottom - i};
    FrameRect(dc, &r, brush.get());
  }
}

// Returns the size of the drawn text, from which draw_labels works out where the next month name
// may start. If the conversion fails, nothing is drawn and the size is zero.
SIZE text_out(HDC dc, int x, int y, const std::string& utf8, UINT align = TA_LEFT) noexcept {
  SIZE size{};
  const UiWideString text = ui_utf16_from_utf8(utf8.c_str());
  if (!text) return size;
  const int length = static_cast<int>(std::wcslen(text.get()));
  GetTextExtentPoint32W(dc, text.get(), length, &size);
  // The alignment belongs to the device context and would carry over to later text, so the
  // previous one is put back after drawing.
  const UINT previous = SetTextAlign(dc, align | TA_TOP);
  TextOutW(dc, x, y, text.get(), length);
  SetTextAlign(dc, previous);
  return size;
}

void draw_labels(HDC dc, const CalendarWindow& w, const CalendarGeometry& g) {
  const ColorScheme& sc = scheme_of(w);
  const PracticeCalendar& c = w.calendar;
  SetTextColor(dc, sc[ColorChartText]);
  // The first x at which another month name may start without touching the one before.
  int free_from = 0;
  for (int week = 0; week < kCalendarWeeks; ++week) {
    // A month is named above the first week that holds its first day.
    const CivilDate end = local_days_to_civil(c.first_day + week * 7 + 6);
    // Week 0 is exempt, so the leftmost column is labelled even when its month began earlier.
    if (week > 0 && end.day > 7) continue;
    const int x = g.cell_box(week * 7).left;
    // When two names would collide, the later one is left out. This can happen near the left edge,
    // where week 0's label may be followed closely by a new month.
    if (x < free_from) continue;
    const SIZE size = text_out(dc, x, g.months_y, w.texts.months[end.month - 1]);
    free_from = x + size.cx + plot_scale(4, g.dpi);
  }
  for (int row : {0, 2, 4}) {
    // Positions 0 to 6 are the first week, so a row number serves directly as an index into the
    // grid.
    const PlotBox cell = g.cell_box(row);
    SIZE size{};
    // The digit is measured only for the font's line height, which centres the name on its cell.
    GetTextExtentPoint32W(dc, L"0", 1, &size);
    text_out(dc, g.grid_left - plot_scale(4, g.dpi), cell.top + (g.cell - size.cy) / 2,
             w.texts.weekdays[row], TA_RIGHT);
  }
}

// The order of drawing matters: shades first, then the frame for today, the chosen day's frame and
// the focus rectangle. Where they fall on one cell, the later ones stay visible.
void draw_cells(HDC dc, const CalendarWindow& w, const CalendarGeometry& g) {
  const ColorScheme& sc = scheme_of(w);
  const PracticeCalendar& c = w.calendar;
  std::int64_t most = 0;
  // The busiest week sets the scale of all bars, so it must be known before the first one is
  // drawn.
  for (std::int64_t ms : c.week_ms) most = std::max(most, ms);
  for (int i = 0; i < kCalendarDays; ++i) {
    // Positions run in date order, so the first day after today ends the loop and the rest of the
    // grid stays background.
    if (c.first_day + i > c.today) break;
    const int level = practice_calendar_level(c.day_ms[i], c.day_sessions[i]);
    fill(dc, g.cell_box(i), calendar_shade(sc, level));
  }
  for (int week = 0; week < kCalendarWeeks; ++week) {
    if (c.week_ms[week] > 0)
      fill(dc, g.week_bar(week, c.week_ms[week], most), calendar_shade(sc, 2));
  }
  const int today = practice_calendar_index(c, c.today);
  if (today >= 0) frame(dc, g.cell_box(today), sc[ColorChartText], 1);
  const int chosen = w.has_chosen ? practice_calendar_index(c, w.chosen_day) : -1;
  // At least two pixels, against one for today's frame, so a chosen today still looks chosen.
  if (chosen >= 0)
    frame(dc, g.cell_box(chosen), sc[ColorChartSpeed], std::max(2, plot_scale(2, g.dpi)));
  const int cursor = practice_calendar_index(c, w.cursor_day);
  if (w.focused && cursor >= 0) {
    const PlotBox b = g.cell_box(cursor);
    // The focus rectangle is pushed out into the gap between cells, where it does not cover the
    // frames inside the cell.
    const int out = std::max(1, plot_scale(1, g.dpi));
    const RECT r{b.left - out, b.top - out, b.right + out, b.bottom + out};
    // DrawFocusRect inverts pixels, so drawing it twice would erase it. Each paint starts from a
    // fresh background, so it is drawn exactly once.
    DrawFocusRect(dc, &r);
  }
}

// The bottom line: what the cursor's day (or the chosen one) holds on the
// left, the legend of the shades on the right.
void draw_bottom_line(HDC dc, const CalendarWindow& w, const CalendarGeometry& g, int right) {
  const ColorScheme& sc = scheme_of(w);
  const int cursor = practice_calendar_index(w.calendar, w.cursor_day);
  SetTextColor(dc, sc[ColorWindowText]);
  // day_texts is empty when calendar_view_set could not copy the texts, so the position is checked
  // against its size as well.
  if (cursor >= 0 && static_cast<std::size_t>(cursor) < w.texts.day_texts.size()) {
    text_out(dc, g.grid_left, g.legend_y, w.texts.day_texts[static_cast<std::size_t>(cursor)]);
  }
  SetTextColor(dc, sc[ColorChartText]);
  const UiWideString more = ui_utf16_from_utf8(w.texts.more.c_str());
  SIZE more_size{};
  if (more) {
    GetTextExtentPoint32W(dc, more.get(), static_cast<int>(std::wcslen(more.get())), &more_size);
  }
  const int gap = plot_scale(4, g.dpi);
  const int swatches = kCalendarLevels * g.pitch;
  // The legend is laid out from the right edge inward, which is why `more` is measured first. With
  // right 900, a 30 pixel word, a gap of 4 and 80 pixels of swatches, the swatches start at 786
  // and the word runs from 870 to 900.
  const int left = right - more_size.cx - gap - swatches;
  text_out(dc, left - gap, g.legend_y, w.texts.less, TA_RIGHT);
  for (int level = 0; level < kCalendarLevels; ++level) {
    fill(dc, g.legend_swatch(left, level), calendar_shade(sc, level));
  }
  text_out(dc, left + swatches + gap, g.legend_y, w.texts.more);
}

// Serves both WM_PAINT and WM_PRINTCLIENT. The picture is composed in a memory bitmap and copied
// in one step, so no half-drawn state reaches the screen. If a GDI object cannot be created, it
// returns without drawing.
void paint(HWND window, HDC target, const CalendarWindow& w) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  MemoryDc memory(target);
  if (memory.dc == nullptr) return;
  // The bitmap is made from `target`: a fresh memory context holds a monochrome bitmap, and one
  // compatible with it would lose the colours.
  GdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (bitmap.handle == nullptr) return;
  // Declared after `bitmap` and so destroyed before it: GDI cannot delete a bitmap that is still
  // selected into a context.
  SelectGuard selected(memory.dc, bitmap.handle);
  HDC dc = memory.dc;
  const ColorScheme& sc = scheme_of(w);
  {
    SolidBrush back(sc[ColorChartBack]);
    FillRect(dc, &client, back.get());
    SolidBrush border(sc[ColorChartBorder]);
    FrameRect(dc, &client, border.get());
  }
  SetBkMode(dc, TRANSPARENT);
  const CalendarGeometry g = calendar_geometry(client.right, client.bottom, ui_dpi());
  {
    // The inner scope ends the header font's selection before the label font is selected for the
    // rest.
    SelectGuard font(dc, w.header_font.handle);
    SetTextColor(dc, sc[ColorWindowText]);
    text_out(dc, g.grid_left, g.header_y, w.texts.header);
  }
  SelectGuard font(dc, w.label_font.handle);
  draw_labels(dc, w, g);
  draw_cells(dc, w, g);
  // The legend ends at the right edge of the last week's column, so it lines up with the grid
  // rather than with the window.
  draw_bottom_line(dc, w, g, g.cell_box((kCalendarWeeks - 1) * 7).right);
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

// SendMessageW returns only after the parent has handled the notice, and the parent may read
// calendar_view_state meanwhile. Callers therefore update the state first and do nothing with it
// afterwards.
void notify(HWND view) noexcept {
  SendMessageW(GetParent(view), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(view), kCalendarDayChosen),
               reinterpret_cast<LPARAM>(view));
}

// Chooses the cursor's day, or lets it go when it was chosen.
void toggle_cursor(HWND view, CalendarWindow& w) noexcept {
  // Before the first calendar_view_set, cursor_day is just 0, which need not be a day of the
  // calendar.
  if (practice_calendar_index(w.calendar, w.cursor_day) < 0) return;
  if (w.has_chosen && w.chosen_day == w.cursor_day) {
    w.has_chosen = false;
  } else {
    w.has_chosen = true;
    w.chosen_day = w.cursor_day;
  }
  InvalidateRect(view, nullptr, FALSE);
  notify(view);
}

void move_cursor(HWND view, CalendarWindow& w, std::int32_t to) noexcept {
  const PracticeCalendar& c = w.calendar;
  // The cursor stays between the first day and today: three days after first_day, a step of a week
  // back lands on first_day itself. Moving neither changes the choice nor notifies the parent.
  w.cursor_day = std::clamp(to, c.first_day, c.today);
  InvalidateRect(view, nullptr, FALSE);
}

// Left and right step by a week because weeks are columns. The result tells whether the key was
// used; the others go on to DefWindowProcW.
bool on_key(HWND view, CalendarWindow& w, WPARAM key) noexcept {
  switch (key) {
    case VK_LEFT:
      move_cursor(view, w, w.cursor_day - 7);
      return true;
    case VK_RIGHT:
      move_cursor(view, w, w.cursor_day + 7);
      return true;
    case VK_UP:
      move_cursor(view, w, w.cursor_day - 1);
      return true;
    case VK_DOWN:
      move_cursor(view, w, w.cursor_day + 1);
      return true;
    case VK_HOME:
      move_cursor(view, w, w.calendar.first_day);
      return true;
    case VK_END:
      move_cursor(view, w, w.calendar.today);
      return true;
    case VK_SPACE:
    case VK_RETURN:
      toggle_cursor(view, w);
      return true;
    case VK_DELETE:
      // The parent hears of it only when there was a choice to clear, but Delete counts as handled
      // either way.
      if (w.has_chosen) {
        w.has_chosen = false;
        InvalidateRect(view, nullptr, FALSE);
        notify(view);
      }
      return true;
    default:
      return false;
  }
}

void on_click(HWND view, CalendarWindow& w, int x, int y) noexcept {
  RECT client{};
  GetClientRect(view, &client);
  // The geometry is worked out from the same client size and dpi as in paint, so a click meets the
  // cell that was drawn there.
  const int index = calendar_geometry(client.right, client.bottom, ui_dpi()).index_at(x, y);
  // Focus is taken before the position is checked, so a click beside the cells also makes the
  // keyboard work here.
  if (GetFocus() != view) SetFocus(view);
  // Days after today are not drawn and cannot be chosen.
  if (index < 0 || w.calendar.first_day + index > w.calendar.today) return;
  w.cursor_day = w.calendar.first_day + index;
  // Since the cursor now stands on the clicked day, clicking the chosen day again lets it go.
  toggle_cursor(view, w);
}

LRESULT on_dialog_code(const MSG* message) noexcept {
  // Without these codes a dialog would use the arrow keys to move between controls. Tab is not
  // claimed, so it still leaves the calendar.
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Enter chooses the day rather than pressing the window's default button.
  if (message != nullptr && message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
    code |= DLGC_WANTMESSAGE;
  }
  return code;
}

LRESULT calendar_handle(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The state is bound this early so that the creation messages that follow find it. A message
    // that arrives sooner finds none and takes the default path below.
    ui_bind_state(view, std::make_unique<CalendarWindow>());
    return DefWindowProcW(view, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets, so nothing handled later can need the state.
    ui_free_state<CalendarWindow>(view);
    return DefWindowProcW(view, message, wparam, lparam);
  }
  CalendarWindow* w = calendar_window(view);
  if (w == nullptr) return DefWindowProcW(view, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PaintGuard guard(view);
      paint(view, guard.dc, *w);
      return 0;
    }
    case WM_PRINTCLIENT:
      paint(view, reinterpret_cast<HDC>(wparam), *w);
      return 0;
    case WM_GETDLGCODE:
      return on_dialog_code(reinterpret_cast<const MSG*>(lparam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle is drawn only while `focused` is set, so both messages need a repaint.
      w->focused = message == WM_SETFOCUS;
      InvalidateRect(view, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (on_key(view, *w, wparam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign: a coordinate word of 0xFFFF means -1, not 65535, and
      // index_at then rejects it.
      on_click(view, *w, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(view, message, wparam, lparam);
}

LRESULT CALLBACK calendar_procedure(HWND view, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  // The handler allocates and builds strings, so it can throw, while a window procedure must not
  // let an exception out into the system. It is therefore run through this boundary.
  return ui_procedure_boundary(view, message, wparam, lparam,
                               [&] { return calendar_handle(view, message, wparam, lparam); });
}

}  // namespace

// Must succeed before a window of kCalendarViewClass is created.
bool calendar_view_register(HINSTANCE instance) noexcept {
  return ui_register_class(instance, kCalendarViewClass, calendar_procedure, 0, nullptr, false);
}

// Copies both arguments, so the caller may discard them afterwards. A change to the chosen day
// made here is not reported to the parent.
void calendar_view_set(HWND view, const PracticeCalendar& calendar,
                       const CalendarTexts& texts) noexcept {
  CalendarWindow* w = calendar_window(view);
  if (w == nullptr) return;
  w->calendar = calendar;
  try {
    w->texts = texts;
  } catch (const std::bad_alloc&) {
    // Without memory for the words, the calendar is still drawn, only without its texts; the
    // earlier texts would describe other days.
    w->texts = CalendarTexts{};
  }
  // A chosen day outside the new calendar is dropped, and a cursor outside it goes to today, which
  // also places the cursor on the first call.
  if (w->has_chosen && practice_calendar_index(calendar, w->chosen_day) < 0) w->has_chosen = false;
  if (practice_calendar_index(calendar, w->cursor_day) < 0) w->cursor_day = calendar.today;
  // The first line names the calendar for a screen reader.
  const std::string& text = w->texts.text_alternative;
  try {
    // npos is the largest value, so the minimum picks whichever line break comes first and keeps
    // the whole text if there is none. "Year\r\nTable" gives min(4, 5), hence "Year".
    ui_set_text_utf8(view, text.substr(0, std::min(text.find('\r'), text.find('\n'))).c_str());
  } catch (const std::bad_alloc&) {
    ui_set_text_utf8(view, "");
  }
  InvalidateRect(view, nullptr, FALSE);
}

// Sets the choice from outside without notifying, so the parent can call it while handling a
// notice and start no loop. A day outside the calendar clears the choice; clearing leaves the
// cursor where it is.
void calendar_view_choose(HWND view, bool chosen, std::int32_t day) noexcept {
  CalendarWindow* w = calendar_window(view);
  if (w == nullptr) return;
  w->has_chosen = chosen && practice_calendar_index(w->calendar, day) >= 0;
  if (w->has_chosen) w->chosen_day = w->cursor_day = day;
  InvalidateRect(view, nullptr, FALSE);
}

// Keeps the pointer rather than a copy; null goes back to plot_scheme(). A scheme changed in place
// needs another call here to be repainted.
void calendar_view_set_scheme(HWND view, const ColorScheme* scheme) noexcept {
  CalendarWindow* w = calendar_window(view);
  if (w == nullptr) return;
  w->scheme = scheme;
  InvalidateRect(view, nullptr, FALSE);
}

// Hands out a copy, so later changes in the view do not reach it. When it returns false, `out` has
// not been written.
bool calendar_view_state(HWND view, CalendarViewState* out) noexcept {
  const CalendarWindow* w = calendar_window(view);
  if (w == nullptr || out == nullptr) return false;
  *out = CalendarViewState{w->calendar, w->has_chosen, w->chosen_day, w->cursor_day};
  return true;
}
