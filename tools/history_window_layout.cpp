// The Practice History window's controls: made with their texts, then sized
// and placed from those texts measured in the window's fonts, the window
// growing where its usual 840 x 640 is too small for them.
#include "tools/history_window_state.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>

#include "messages/messages.h"
#include "tools/calendar_view.h"
#include "tools/chart.h"
#include "tools/history_window_text.h"
#include "tools/tool_layout.h"
#include "widgets/ui.h"

namespace {

constexpr int kClientWidth = 840;
constexpr int kClientHeight = 640;
// The least width of the filter list and of the totals beside the goal boxes.
constexpr int kTotalsLeast = 450;
constexpr int kColumnCount = 9;
// The session list's columns at their narrowest (96 DPI).
constexpr int kColumnWidths[kColumnCount] = {136, 104, 88, 106, 92, 64, 56, 44, 56};
constexpr int kColumnRight[kColumnCount] = {0, 0, 0, 0, 1, 1, 1, 1, 1};

int S(int value) noexcept {
  return ui_scale(value);
}

// The position and the 10 x 10 size only fill the arguments; history_window_layout gives each
// control its real place once the texts can be measured. An id of 0 goes to the controls that have
// no command of their own.
HWND make(HWND w, const wchar_t* type, const char* text, DWORD style, int id, HFONT font) noexcept {
  return ui_create_control(w, type, text, style, id, font, 0, 0, 10, 10);
}

// The session list's columns: at least their usual widths and their headers;
// `with_cells` also the widest of the date and the catalog texts a column
// shows, and of the categories its rows can name (those of the conditions
// listed, not the rows themselves: asking a virtual list for every row's
// text would read every session of the history), for a screen with room
// for them.
int fit_columns(const HistoryWindowState& s, HFONT font, bool with_cells) noexcept {
  HWND list = s.controls.sessions;
  int minimum[kColumnCount];
  for (int i = 0; i < kColumnCount; ++i) minimum[i] = S(kColumnWidths[i]);
  auto widen = [&](int column, const std::string& text) {
    minimum[column] = std::max(minimum[column], tool_column_width(list, font, text.c_str()));
  };
  try {
    if (with_cells) {
      widen(0, "2027-12-31 23:59");
      for (const std::string& mode :
           {practice_mode_label("free", 0), practice_mode_label("weak", 0),
            practice_mode_label("timed", 60000), practice_mode_label("guided", 0)}) {
        widen(2, mode);
      }
      widen(3, judge_label("strict"));
      widen(3, judge_label("free"));
      // The categories the list shows now, whole (a cell's text stands
      // further in than the header's).
      const bool one = s.listed >= 0 && static_cast<std::size_t>(s.listed) < s.condition_count;
      const std::size_t first = one ? static_cast<std::size_t>(s.listed) : 0;
      const std::size_t end = one ? first + 1 : s.condition_count;
      for (std::size_t i = first; i < end; ++i) {
        minimum[1] =
            std::max(minimum[1], tool_column_width(list, font, s.conditions.get()[i].genre) + S(6));
      }
    }
  } catch (const std::bad_alloc&) {
    // The headers are still measured below.
  }
  return tool_fit_columns(list, font, minimum, kColumnCount);
}

// The widths the controls need, measured once.
struct Widths {
  int filter_label, period_label, period;
  int speed_label, accuracy_label, set_goal;
  int list;
  int csv, json, delete_session;
  int show_progress, show_calendar, as_table;
};

Widths measure(const HistoryWindowState& s, bool with_cells) noexcept {
  const HFONT font = s.config.ui_font;
  const HistoryWindowControls& c = s.controls;
  const HistoryWindowLabels& l = s.labels;
  Widths m{};
  m.filter_label = tool_fit_label(l.filter, font, 40);
  m.period_label = tool_fit_label(l.period, font, 40);
  m.period = tool_fit_combo(c.period, font, 230);
  m.speed_label = tool_fit_label(l.goal_speed, font, 116);
  m.accuracy_label = tool_fit_label(l.goal_accuracy, font, 58);
  m.set_goal = tool_fit_button(c.set_goal, font, 50);
  m.list = tool_list_width(fit_columns(s, font, with_cells));
  m.csv = tool_fit_button(c.export_csv, font, 160);
  m.json = tool_fit_button(c.export_json, font, 160);
  m.delete_session = tool_fit_button(c.delete_session, font, 120);
  m.show_progress = tool_fit_check(c.show_progress, font, 60);
  m.show_calendar = tool_fit_check(c.show_calendar, font, 60);
  m.as_table = tool_fit_button(c.as_table, font, 90);
  return m;
}

// From the speed label's left edge to the Set button's right edge.
int goal_group_width(const Widths& m) noexcept {
  // Must add up the same gaps and box widths as place_goal_row, or the goal boxes run into the
  // totals. With labels of 116 and 58 and a button of 50 at 96 DPI this gives 330.
  return m.speed_label + S(4) + S(52) + S(2) + m.accuracy_label + S(4) + S(40) + S(4) + m.set_goal;
}

// The width the texts need; the window opens at least kClientWidth wide
// where the screen has room.
int least_width(const Widths& m) noexcept {
  return std::max(
      {S(20) + m.filter_label + S(kTotalsLeast) + S(20) + m.period_label + m.period + S(20),
       S(20) + S(kTotalsLeast) + S(4) + goal_group_width(m) + S(16), S(20) + m.list + S(20),
       S(20) + m.csv + S(8) + m.json + S(20) + m.delete_session + S(20),
       S(20) + m.show_progress + S(12) + m.show_calendar + S(20) + m.as_table + S(20)});
}

// The goal boxes from the right edge; returns the speed label's left edge.
int place_goal_row(const HistoryWindowState& s, const Widths& m, int width) noexcept {
  const HistoryWindowControls& c = s.controls;
  // Working leftward from the right edge leaves all spare width to the totals. At 840 wide with a
  // 330 group, x goes 774, 730, 668, 614 and ends at 494.
  int x = width - S(16) - m.set_goal;
  tool_place(c.set_goal, x, S(49), m.set_goal, S(26));
  x -= S(4) + S(40);
  tool_place(c.goal_accuracy, x, S(50), S(40), S(24));
  x -= S(4) + m.accuracy_label;
  tool_place(s.labels.goal_accuracy, x, S(54), m.accuracy_label, S(20));
  x -= S(2) + S(52);
  tool_place(c.goal_speed, x, S(50), S(52), S(24));
  x -= S(4) + m.speed_label;
  tool_place(s.labels.goal_speed, x, S(54), m.speed_label, S(20));
  return x;
}

}  // namespace

bool history_window_create_controls(HWND w, HistoryWindowState& s) noexcept {
  const HFONT font = s.config.ui_font;
  HistoryWindowControls& c = s.controls;
  HistoryWindowLabels& l = s.labels;
  c.window = w;
  const DWORD label = 0;  // the labels' access keys reach the controls after them
  const DWORD edit = ES_AUTOHSCROLL | WS_TABSTOP;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
  l.filter = make(w, L"STATIC", message_text(MsgHistoryFilterKey), label, 0, font);
  c.filter =
      make(w, L"COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, HistoryCmdFilter, font);
  l.period = make(w, L"STATIC", message_text(MsgPeriodKey), label, 0, font);
  c.period = make(w, L"COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, HistoryCmdPeriod, font);
  // Several lines: the totals are broken where their groups allow.
  c.totals = make(w, L"STATIC", "", SS_NOPREFIX, 0, font);
  l.goal_speed = make(w, L"STATIC", message_text(MsgGoalSpeedKey), label | SS_RIGHT, 0, font);
  c.goal_speed = make(w, L"EDIT", "", edit, 0, font);
  l.goal_accuracy = make(w, L"STATIC", message_text(MsgGoalAccuracyKey), label | SS_RIGHT, 0, font);
  c.goal_accuracy = make(w, L"EDIT", "", edit, 0, font);
  c.set_goal = make(w, L"BUTTON", message_text(MsgGoalSetKey), button, HistoryCmdSetGoal, font);
  // The picture area: the chart or the calendar, or their figures as a table.
  c.show_progress = make(w, L"BUTTON", message_text(MsgHistoryShowProgress),
                         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, HistoryCmdShowProgress, font);
  c.show_calendar = make(w, L"BUTTON", message_text(MsgHistoryShowCalendar), BS_AUTORADIOBUTTON,
                         HistoryCmdShowCalendar, font);
  c.as_table = make(w, L"BUTTON", message_text(MsgPictureAsTable),
                    BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, HistoryCmdAsTable, font);
  c.chart = make(w, kChartClassName, "", 0, 0, nullptr);
  c.calendar = make(w, kCalendarViewClass, "", WS_TABSTOP, HistoryCmdCalendar, nullptr);
  chart_set_scheme(c.chart, s.config.scheme);
  calendar_view_set_scheme(c.calendar, s.config.scheme);
  c.table = make(w, L"EDIT", "",
                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                 0, font);
  if (c.show_progress != nullptr) SendMessageW(c.show_progress, BM_SETCHECK, BST_CHECKED, 0);
  if (c.table != nullptr) {
    // The tables' columns line up at tab stops a few words wide.
    const int stop = 64;
    SendMessageW(c.table, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }

  const char* titles[kColumnCount] = {
      message_text(MsgColumnDate), message_text(MsgCategory),    message_text(MsgMode),
      message_text(MsgJudge),      message_text(MsgColumnSpeed), message_text(MsgAccuracy),
      message_text(MsgColumnTime), message_text(MsgColumnDone),  message_text(MsgColumnErrors)};
  c.sessions = ui_create_list_view(w, font, 0, 0, 10, 10, titles, kColumnWidths, kColumnRight,
                                   kColumnCount, LVS_OWNERDATA);
  if (c.sessions != nullptr) {
    // One session at a time is what the Delete Session button acts on.
    const LONG_PTR style = GetWindowLongPtrW(c.sessions, GWL_STYLE);
    SetWindowLongPtrW(c.sessions, GWL_STYLE, style | LVS_SINGLESEL);
  }

  c.export_csv =
      make(w, L"BUTTON", message_text(MsgExportCsvKey), button, HistoryCmdExportCsv, font);
  c.export_json =
      make(w, L"BUTTON", message_text(MsgExportJsonKey), button, HistoryCmdExportJson, font);
  c.delete_session = make(w, L"BUTTON", message_text(MsgDeleteSessionButton), button,
                          HistoryCmdDeleteSession, font);
  c.status = make(w, L"STATIC", "", SS_NOPREFIX | SS_PATHELLIPSIS, 0, s.config.small_ui_font);
  if (c.delete_session != nullptr) EnableWindow(c.delete_session, FALSE);

  for (MessageId id : {MsgPeriodEachSession, MsgPeriodDaily, MsgPeriodWeekly, MsgPeriodMonthly}) {
    const UiWideString text = ui_utf16_from_utf8(message_text(id));
    SendMessageW(c.period, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text.get() : L""));
  }
  SendMessageW(c.period, CB_SETCURSEL, 0, 0);
  for (HWND control :
       {l.filter, l.period,        l.goal_speed,    l.goal_accuracy, c.filter,
        c.period, c.totals,        c.goal_speed,    c.goal_accuracy, c.set_goal,
        c.chart,  c.sessions,      c.export_csv,    c.export_json,   c.delete_session,
        c.status, c.show_progress, c.show_calendar, c.as_table,      c.calendar,
        c.table}) {
    if (control == nullptr) return false;
  }
  history_window_show_picture(s);
  return true;
}

void history_window_layout(HWND w, HistoryWindowState& s) noexcept {
  const HistoryWindowControls& c = s.controls;
  const int room = tool_work_area_client_width(w);
  Widths m = measure(s, true);
  if (least_width(m) > room) m = measure(s, false);
  // What the texts need is the least size; a larger window gives the chart
  // and the session list the room beyond it, half each.
  s.frame.least = {least_width(m), S(kClientHeight)};
  s.frame.usual = {std::max(s.frame.least.width, std::min(S(kClientWidth), room)),
                   s.frame.least.height};
  if (!s.frame.placed) tool_set_client_size(w, s.frame.usual.width, s.frame.usual.height);
  tool_window_keep_least(w, s.frame);
  const AreaSize size = tool_window_layout_size(w, s.frame);
  const int width = size.width;
  const int height = size.height;
  const int taller = height - S(kClientHeight);
  const int right = width - S(20);

  tool_place(s.labels.filter, S(20), S(20), m.filter_label, S(20));
  const int period_x = right - m.period;
  tool_place(c.period, period_x, S(16), m.period, S(200));
  tool_place(s.labels.period, period_x - m.period_label, S(20), m.period_label, S(20));
  const int filter_x = S(20) + m.filter_label;
  tool_place(c.filter, filter_x, S(16), period_x - m.period_label - S(20) - filter_x, S(300));
  (void)tool_fit_combo(c.filter, s.config.ui_font, 0);  // its dropped list as wide as its entries

  const int goal_left = place_goal_row(s, m, width);
  const int line = std::max(S(16), tool_line_height(w, s.config.ui_font));
  const int totals_height = 2 * line + S(2);
  tool_place(c.totals, S(20), S(52), goal_left - S(4) - S(20), totals_height);

  const int status_height = std::max(S(18), tool_line_height(w, s.config.small_ui_font) + S(2));
  const int status_y = height - S(10) - status_height;
  const int buttons_y = status_y - S(6) - S(28);
  const int list_top = S(344) + taller / 2;
  const int switches_top = std::max(S(84), S(52) + totals_height + S(6));
  tool_place(c.show_progress, S(20), switches_top, m.show_progress, S(22));
  tool_place(c.show_calendar, S(20) + m.show_progress + S(12), switches_top, m.show_calendar,
             S(22));
  tool_place(c.as_table, right - m.as_table, switches_top - S(1), m.as_table, S(24));
  const int chart_top = switches_top + S(26);
  for (HWND picture : {c.chart, c.calendar, c.table}) {
    tool_place(picture, S(20), chart_top, width - S(40), list_top - S(8) - chart_top);
  }
  tool_place(c.sessions, S(20), list_top, width - S(40), buttons_y - S(10) - list_top);

  tool_place(c.export_csv, S(20), buttons_y, m.csv, S(28));
  tool_place(c.export_json, S(20) + m.csv + S(8), buttons_y, m.json, S(28));
  tool_place(c.delete_session, right - m.delete_session, buttons_y, m.delete_session, S(28));
  tool_place(c.status, S(20), status_y, width - S(40), status_height);
}

void history_window_show_picture(const HistoryWindowState& s) noexcept {
  const HistoryWindowControls& c = s.controls;
  const bool table = SendMessageW(c.as_table, BM_GETCHECK, 0, 0) == BST_CHECKED;
  ShowWindow(c.chart, !table && !s.calendar_shown ? SW_SHOWNA : SW_HIDE);
  ShowWindow(c.calendar, !table && s.calendar_shown ? SW_SHOWNA : SW_HIDE);
  ShowWindow(c.table, table ? SW_SHOWNA : SW_HIDE);
  // The table holds its text only while it is shown: an edit control lays
  // out every line of what it is given, years of runs included.
  if (!table) {
    SetWindowTextW(c.table, L"");
    return;
  }
  const std::string& text = s.calendar_shown ? s.calendar_text : s.chart_text;
  const UiWideString wide = ui_utf16_from_utf8(text.c_str());
  SetWindowTextW(c.table, wide ? wide.get() : L"");
}

void history_window_set_totals(const HistoryWindowState& s, const char* utf8) noexcept {
  // Fitted in the font the control was created with, so the measured line breaks match what it
  // draws.
  tool_set_fitted_text(s.controls.totals, s.config.ui_font, utf8);
}
