// The Practice History window: its procedure, the rebuild from the history
// queries, goal editing, deleting a session and the export buttons.
#include "tools/history_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/practice_calendar.h"
#include "history/history_days.h"
#include "history/history_delete.h"
#include "history/history_goals.h"
#include "history/history_query.h"
#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/calendar_texts.h"
#include "tools/calendar_view.h"
#include "tools/chart.h"
#include "tools/export_command.h"
#include "tools/history_window_state.h"
#include "tools/history_window_text.h"
#include "tools/picture_text.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"
#include "widgets/ui_message_box.h"

namespace {

// A day's sessions are read at once, at most these.
constexpr std::uint32_t kDayListLimit = 500;
constexpr int kRememberedFilterMax = 510;
// The class is registered with the window's size, which the layout changes.
constexpr int kCreatedWidth = 840;
constexpr int kCreatedHeight = 640;

// The public functions reach the window through these, so that their work
// runs inside the window procedure's boundary.
enum : UINT {
  kMessageShow = WM_APP + 1,
  kMessageRefreshIfVisible = WM_APP + 2,
};

int system_confirm(HWND owner, const wchar_t* text, const wchar_t* caption) {
  return ui_message_box(owner, text, caption, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// Works on a copy, so the caller's struct is left alone and a missing confirm function is replaced
// by the message box.
HistoryWindowDialogs dialogs_of(const HistoryWindowDialogs* given) noexcept {
  HistoryWindowDialogs d = given != nullptr ? *given : HistoryWindowDialogs{};
  if (d.confirm == nullptr) d.confirm = system_confirm;
  return d;
}

HistoryWindowState* state_of(HWND window) noexcept {
  return ui_window_state_of_class<HistoryWindowState>(window, kHistoryWindowClassName);
}

// When the text cannot be converted an empty item is added rather than none, so the later items
// keep their positions against the conditions.
void add_combo_item(HWND combo, const std::string& utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8.c_str());
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text.get() : L""));
}

// The condition of the current filter item; null for item 0 or no selection.
const HistoryCondition* selected_condition(const HistoryWindowState& s) noexcept {
  // CB_ERR is -1, so one test covers both no selection and item 0. Item 1 gives conditions[0]. The
  // pointer returned leads into s.conditions and is dead once fill_filter replaces that array.
  const LRESULT item = SendMessageW(s.controls.filter, CB_GETCURSEL, 0, 0);
  if (item < 1 || static_cast<std::size_t>(item - 1) >= s.condition_count) return nullptr;
  return s.conditions.get() + (item - 1);
}

// Compares only the fields that tell conditions apart here; a changed genre, for example, does not
// prevent a match.
bool same_condition(const HistoryCondition& a, const HistoryCondition& b) noexcept {
  return std::strcmp(a.set_id, b.set_id) == 0 && std::strcmp(a.practice, b.practice) == 0 &&
         std::strcmp(a.judge, b.judge) == 0 && std::strcmp(a.input_method, b.input_method) == 0 &&
         a.time_limit_ms == b.time_limit_ms;
}

// Rebuilds the filter list. With `keep`, the item of that condition is
// selected again when it is still there (its count may have changed);
// otherwise the item whose text was selected, else the most recently used
// condition.
void history_window_fill_filter(HistoryWindowState& s, const HistoryCondition* keep = nullptr) {
  HWND combo = s.controls.filter;
  // Item 0 is only a choice the learner made when conditions were offered
  // beside it; otherwise it is the fallback, and the first recorded run should
  // bring its condition forward.
  wchar_t remembered[kRememberedFilterMax + 1] = {};
  bool has_remembered = false;
  const LRESULT current = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (current >= 0 && (current > 0 || s.condition_count > 0)) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, current, 0);
    if (length >= 0 && length <= kRememberedFilterMax) {
      has_remembered =
          SendMessageW(combo, CB_GETLBTEXT, current, reinterpret_cast<LPARAM>(remembered)) >= 0;
    }
  }

  s.conditions.reset();
  s.condition_count = 0;
  if (s.config.store != nullptr) {
    HistoryCondition* items = nullptr;
    std::size_t count = 0;
    if (history_list_conditions(s.config.store, &items, &count) == StatusOk) {
      s.conditions.reset(items);
      s.condition_count = count;
    }
  }

  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  add_combo_item(combo, message_text(MsgHistoryAllRecordsChart));
  LRESULT select = CB_ERR;
  for (std::size_t i = 0; i < s.condition_count; ++i) {
    const HistoryCondition& c = s.conditions.get()[i];
    add_combo_item(combo, history_condition_text(c));
    if (keep != nullptr && select == CB_ERR && same_condition(c, *keep)) {
      select = static_cast<LRESULT>(i) + 1;
    }
  }

  if (select == CB_ERR && has_remembered && keep == nullptr) {
    select = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(remembered));
  }
  if (select == CB_ERR) select = s.condition_count > 0 ? 1 : 0;
  SendMessageW(combo, CB_SETCURSEL, select, 0);
}

void history_window_load_goal(HistoryWindowState& s) noexcept {
  const HistoryWindowControls& c = s.controls;
  const HistoryCondition* condition = selected_condition(s);
  const bool enabled = condition != nullptr && s.config.store != nullptr;
  EnableWindow(c.goal_speed, enabled);
  EnableWindow(c.goal_accuracy, enabled);
  EnableWindow(c.set_goal, enabled);
  ui_set_text_utf8(c.goal_speed, "");
  ui_set_text_utf8(c.goal_accuracy, "");
  chart_set_goal(c.chart, -1, -1);
  if (!enabled) return;
  Goal goal;
  if (history_get_goal(s.config.store, condition->set_id, &goal) != StatusOk) return;
  if (goal.has_target_cpm) {
    ui_set_text_utf8(c.goal_speed, text_format("%g", goal.target_cpm).c_str());
  }
  if (goal.has_target_accuracy) {
    ui_set_text_utf8(c.goal_accuracy, text_format("%g", goal.target_accuracy).c_str());
  }
  chart_set_goal(c.chart, goal.has_target_cpm ? goal.target_cpm : -1,
                 goal.has_target_accuracy ? goal.target_accuracy : -1);
}

// The selected row of the session list, or -1, as its change notifications
// told it (asking the list for its selected item would look at every row
// of a list of thousands).
int selected_row(const HistoryWindowState& s) noexcept {
  return s.selected >= 0 && s.selected < s.pages.size() ? static_cast<int>(s.selected) : -1;
}

// A row's selection changed (row -1: every row's).
void on_selection_changed(HistoryWindowState& s, const NMLISTVIEW& change) noexcept {
  if ((change.uChanged & LVIF_STATE) == 0) return;
  const bool now = (change.uNewState & LVIS_SELECTED) != 0;
  const bool before = (change.uOldState & LVIS_SELECTED) != 0;
  if (now && change.iItem >= 0) {
    s.selected = change.iItem;
  } else if (!now && (change.iItem < 0 || (before && change.iItem == s.selected))) {
    s.selected = -1;
  }
}

// Only while a row is selected and there is a history to delete it from.
void update_delete_button(const HistoryWindowState& s) noexcept {
  const bool enabled = s.config.store != nullptr && selected_row(s) >= 0;
  HWND button = s.controls.delete_session;
  if (!enabled && GetFocus() == button) SetFocus(s.controls.sessions);
  EnableWindow(button, enabled);
}

// The sessions of the condition, or of the day chosen on the calendar, newest
// first: the list view is told how many there are and asks for the rows it
// shows (list_cell).
void fill_sessions(HistoryWindowState& s, const HistoryCondition* condition) {
  HWND list = s.controls.sessions;
  s.listed = condition != nullptr ? condition - s.conditions.get() : -1;
  if (s.has_day) {
    s.pages.reset_to_day(s.config.store, condition, s.day, kDayListLimit);
  } else {
    std::int64_t total = 0;
    if (condition != nullptr) {
      total = condition->session_count;
    } else {
      for (std::size_t i = 0; i < s.condition_count; ++i)
        total += s.conditions.get()[i].session_count;
    }
    s.pages.reset(s.config.store, condition, total);
  }
  // A new list: nothing of the old one stays chosen.
  LVITEMW cleared{};
  cleared.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&cleared));
  s.selected = -1;
  SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(s.pages.size()), 0);
  InvalidateRect(list, nullptr, TRUE);
  update_delete_button(s);
  // The columns take the width the new rows' categories need.
  history_window_layout(s.controls.window, s);
}

// The text of one cell of the session list.
std::string list_cell(const HistorySessionRow& r, int column) {
  switch (column) {
    case 0:
      return r.started_local;
    case 1:
      return r.genre;
    case 2:
      return practice_mode_label(r.practice, r.time_limit_ms);
    case 3:
      return judge_label(r.judge);
    case 4:
      return r.elapsed_ms == 0 ? "-"
                               : text_format("%.1f", r.correct_chars * 60000.0 / r.elapsed_ms);
    case 5:
      return r.attempts == 0 ? "-" : text_format("%.1f%%", r.correct_attempts * 100.0 / r.attempts);
    case 6:
      return history_seconds_text(r.elapsed_ms);
    case 7:
      return text_format("%u", r.completed);
    case 8:
      return text_format("%u", r.misses);
    default:
      return {};
  }
}

// The list view asks for the text of a cell it is about to draw.
void on_list_cell(HistoryWindowState& s, NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  const HistorySessionRow* row = s.pages.row(item.iItem);
  if (row == nullptr) return;
  const std::wstring text = ui_wide(list_cell(*row, item.iSubItem).c_str());
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
  std::wmemcpy(item.pszText, text.data(), n);
  item.pszText[n] = L'\0';
}

HistoryPeriod chosen_period(const HistoryWindowState& s) noexcept {
  const LRESULT period = SendMessageW(s.controls.period, CB_GETCURSEL, 0, 0);
  return period < 0 || period > PeriodMonthly ? PeriodEachSession
                                              : static_cast<HistoryPeriod>(period);
}

// All records: a line for each of the most recently used conditions that
// have points, as many as the chart has colours for.
void chart_all_records(HistoryWindowState& s) {
  std::vector<ProgressSeries> series;
  int more = 0;
  for (std::size_t i = 0; i < s.condition_count; ++i) {
    const HistoryCondition& condition = s.conditions.get()[i];
    if (series.size() == kPlotMaxSeries) {
      ++more;
      continue;
    }
    HistoryPoint* points = nullptr;
    std::size_t count = 0;
    if (history_aggregate(s.config.store, &condition, chosen_period(s), &points, &count) !=
        StatusOk) {
      continue;
    }
    const std::unique_ptr<HistoryPoint, HistoryFree> owned(points);
    if (count == 0) continue;
    ProgressSeries line;
    line.name = history_condition_name(condition);
    for (std::size_t k = 0; k < count; ++k) line.points.push_back(chart_clean_point(points[k]));
    series.push_back(std::move(line));
  }
  chart_set_plot(s.controls.chart,
                 progress_series_plot(series, more, message_text(MsgChartNoRecords)));
}

// The calendar of the last year for the condition (all sessions for all
// records), up to today.
void fill_calendar(HistoryWindowState& s, const HistoryCondition* condition) {
  std::vector<HistoryDay> days;
  std::int32_t today = 0;
  const std::int64_t now =
      s.config.clock ? s.config.clock() : static_cast<std::int64_t>(std::time(nullptr));
  // The calendar's weeks and a week before them; the whole history only for
  // a streak that goes back beyond them.
  const auto first_day = [&] { return today - kCalendarDays - 7; };
  if (history_local_day(s.config.store, now, &today) != StatusOk ||
      history_practice_days_from(s.config.store, condition, first_day(), &days) != StatusOk) {
    days.clear();
  }
  s.calendar_stale = false;
  PracticeCalendar calendar = practice_calendar_build(days, today);
  if (calendar.streak_days > 0 && today - calendar.streak_days <= first_day() &&
      history_practice_days(s.config.store, condition, &days) == StatusOk) {
    calendar = practice_calendar_build(days, today);
  }
  const CalendarTexts texts = calendar_texts(calendar);
  calendar_view_set(s.controls.calendar, calendar, texts);
  s.calendar_text = texts.text_alternative;
  // A chosen day the new calendar does not hold is let go.
  CalendarViewState shown{};
  if (calendar_view_state(s.controls.calendar, &shown) && !shown.has_chosen) s.has_day = false;
}

void history_window_refresh(HistoryWindowState& s) {
  const HistoryWindowControls& c = s.controls;
  const HistoryCondition* condition = selected_condition(s);
  if (s.config.store == nullptr) {
    history_window_set_totals(s, message_text(MsgHistoryNotOpen));
    chart_set_points(c.chart, nullptr, 0, nullptr);
    history_window_load_goal(s);  // disables the goal boxes: there is nowhere to store a goal
    return;
  }

  // The totals come with the conditions, counted in the condition index.
  HistoryTotals totals{};
  for (std::size_t i = 0; i < s.condition_count; ++i) {
    const HistoryCondition& c = s.conditions.get()[i];
    if (condition != nullptr && &c != condition) continue;
    totals.session_count += c.session_count;
    totals.total_elapsed_ms += c.total_elapsed_ms;
    totals.total_correct_chars += c.total_correct_chars;
    totals.total_attempts += c.total_attempts;
  }
  {
    const std::string time = history_practice_time_text(totals.total_elapsed_ms);
    const std::string chars = history_grouped_digits(totals.total_correct_chars);
    history_window_set_totals(
        s,
        message_format(
            MsgHistoryTotalsCounted, message_text(condition ? MsgTotalsOfFilter : MsgTotalsOfAll),
            message_count(MsgCountSession, MsgCountSessions, totals.session_count).c_str(),
            time.c_str(), chars.c_str())
            .c_str());
  }

  history_window_load_goal(s);

  if (condition != nullptr) {
    HistoryPoint* points = nullptr;
    std::size_t count = 0;
    const bool ok =
        history_aggregate(s.config.store, condition, chosen_period(s), &points, &count) == StatusOk;
    chart_set_points(c.chart, ok ? points : nullptr, ok ? count : 0,
                     message_text(MsgChartNoRecords));
    history_free(points);
  } else {
    chart_all_records(s);
  }
  ChartState chart;
  s.chart_text = chart_get_state(c.chart, &chart) ? chart_shown_plot(chart).text_alternative : "";
  // The calendar (a year of days counted) only while it is shown; it is
  // filled when it is shown next.
  if (s.calendar_shown) {
    fill_calendar(s, condition);
  } else {
    s.calendar_stale = true;
  }
  history_window_show_picture(s);

  fill_sessions(s, condition);
}

// The calendar's chosen day filters the list, and the status line says so.
void on_day_chosen(HistoryWindowState& s) {
  CalendarViewState shown{};
  if (!calendar_view_state(s.controls.calendar, &shown)) return;
  s.has_day = shown.has_chosen;
  s.day = shown.chosen_day;
  fill_sessions(s, selected_condition(s));
  ui_set_text_utf8(
      s.controls.status,
      s.has_day ? message_format(MsgHistoryDayChosen, picture_day_name(s.day).c_str()).c_str()
                : "");
}

// The chart or the calendar in the picture area; leaving the calendar lets
// its day go.
void show_calendar(HistoryWindowState& s, bool calendar) {
  if (calendar != s.calendar_shown) {
    s.calendar_shown = calendar;
    if (calendar && s.calendar_stale) fill_calendar(s, selected_condition(s));
    if (!calendar && s.has_day) {
      calendar_view_choose(s.controls.calendar, false, 0);
      on_day_chosen(s);
    }
  }
  history_window_show_picture(s);
}

std::wstring box_text(HWND box) {
  const int length = GetWindowTextLengthW(box);
  // One unit more than the length, for the NUL that GetWindowTextW writes. An empty box gives a
  // buffer of one unit and an empty string.
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int read = GetWindowTextW(box, text.data(), static_cast<int>(text.size()));
  // Cut to what was really copied, because GetWindowTextLengthW may report more than the text
  // holds.
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return text;
}

void set_goal(HistoryWindowState& s) {
  const HistoryCondition* condition = selected_condition(s);
  if (condition == nullptr || s.config.store == nullptr) return;
  const HistoryWindowControls& c = s.controls;
  double speed = 0;
  double accuracy = 0;
  const int has_speed = goal_input_parse(box_text(c.goal_speed).c_str(), &speed);
  const int has_accuracy = goal_input_parse(box_text(c.goal_accuracy).c_str(), &accuracy);
  const bool refused = has_speed < 0 || has_accuracy < 0 ||
                       (has_speed == 1 && !(speed > 0 && speed <= 2000)) ||
                       (has_accuracy == 1 && !(accuracy > 0 && accuracy <= 100));
  if (refused) {
    ui_set_text_utf8(c.status, message_format(MsgGoalInvalid).c_str());
    return;
  }
  Goal goal;
  goal.has_target_cpm = has_speed == 1;
  goal.target_cpm = has_speed == 1 ? speed : 0;
  goal.has_target_accuracy = has_accuracy == 1;
  goal.target_accuracy = has_accuracy == 1 ? accuracy : 0;
  if (history_set_goal(s.config.store, condition->set_id, &goal) == StatusOk) {
    ui_set_text_utf8(c.status, message_format(MsgGoalSaved, condition->genre).c_str());
  } else {
    ui_set_text_utf8(c.status, message_text(MsgGoalSaveFailed));
  }
  history_window_load_goal(s);
}

void rebuild(HistoryWindowState& s) {
  history_window_fill_filter(s);
  history_window_refresh(s);
}

void select_row(HWND list, int row) noexcept {
  LVITEMW item{};
  // The mask names the bits to change and the state gives their new values. The focus bit goes
  // along, so the arrow keys carry on from this row.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// Asks, deletes the selected row's session and rebuilds the views on the
// same condition, with the row after it selected; a busy or failing history
// leaves everything as it was and says why.
void delete_selected(HWND window, HistoryWindowState& s) {
  const int row = selected_row(s);
  if (row < 0 || s.config.store == nullptr) return;
  const HistorySessionRow* shown = s.pages.row(row);
  if (shown == nullptr) {
    // Its row could not be read again: nothing is deleted, and the cause said.
    const Status cause = s.pages.failure() != StatusOk ? s.pages.failure() : StatusNoData;
    ui_set_text_utf8(s.controls.status,
                     message_format(MsgDeleteFailed, status_text(cause)).c_str());
    return;
  }
  const std::int64_t session_id = shown->id;
  const std::wstring question = ui_wide(
      message_format(MsgDeleteSessionConfirm, history_session_description(*shown).c_str()).c_str());
  const std::wstring caption = ui_wide(message_text(MsgHistoryTitle));
  if (!s.dialogs.confirm(window, question.c_str(), caption.c_str())) return;

  const Status status = history_delete_session(s.config.store, session_id);
  // Already gone (another instance deleted it): the views catch up all the same.
  if (status != StatusOk && status != StatusNoData) {
    ui_set_text_utf8(s.controls.status,
                     message_format(MsgDeleteFailed, status_text(status)).c_str());
    return;
  }
  std::optional<HistoryCondition> kept;
  if (const HistoryCondition* condition = selected_condition(s)) kept = *condition;
  history_window_fill_filter(s, kept ? &*kept : nullptr);
  history_window_refresh(s);
  if (s.pages.size() > 0) {
    select_row(s.controls.sessions,
               static_cast<int>(std::min<std::int64_t>(row, s.pages.size() - 1)));
  }
  if (GetFocus() == nullptr || !IsWindowEnabled(GetFocus())) SetFocus(s.controls.sessions);
  ui_set_text_utf8(s.controls.status, message_text(MsgSessionDeleted));
  if (s.config.sessions_changed) s.config.sessions_changed(s.config.context);
}

void on_show(HWND window, HistoryWindowState& s) {
  rebuild(s);
  if (!IsWindowVisible(window)) ui_set_text_utf8(s.controls.status, "");
  tool_window_present(window, s.config.owner, s.frame);
  if (!s.shown_before) SetFocus(s.controls.filter);
  s.shown_before = true;
}

// Disabled and read-only edit boxes send WM_CTLCOLORSTATIC as well. This tells them from real
// labels, so the disabled goal boxes keep their default colours.
bool is_static_control(HWND control) noexcept {
  wchar_t name[16] = {};
  return GetClassNameW(control, name, 16) > 0 && _wcsicmp(name, L"Static") == 0;
}

LRESULT on_ctlcolor_static(HistoryWindowState& s, HDC dc, HWND control) noexcept {
  return tool_window_static_color(s.frame, dc,
                                  control == s.controls.status ? ColorDimText : ColorWindowText);
}

// The activation message: remembers the focused control on the way out and
// gives it back on the way in. True when the focus was given back.
bool on_activate(HWND window, HistoryWindowState& s, WPARAM wparam) noexcept {
  if (LOWORD(wparam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    s.focus = (focus != nullptr && IsChild(window, focus)) ? focus : nullptr;
    return false;
  }
  // The remembered control may have been destroyed or disabled while the window was inactive, so
  // it is checked before it gets the focus.
  if (s.focus == nullptr || !IsWindow(s.focus) || !IsWindowEnabled(s.focus)) return false;
  SetFocus(s.focus);
  // True makes the caller skip DefWindowProcW, which would put the focus on the window itself and
  // undo the line above.
  return true;
}

// WM_COMMAND; false when the command is not the window's.
bool on_command(HWND window, HistoryWindowState& s, int id, int code) {
  switch (id) {
    case IDOK:
    case HistoryCmdSetGoal:
      if (code == BN_CLICKED) set_goal(s);
      return true;
    case IDCANCEL:
      ShowWindow(window, SW_HIDE);
      return true;
    case HistoryCmdFilter:
    case HistoryCmdPeriod:
      if (code == CBN_SELCHANGE) {
        ui_set_text_utf8(s.controls.status, "");
        history_window_refresh(s);
      }
      return true;
    case HistoryCmdDeleteSession:
      if (code == BN_CLICKED) delete_selected(window, s);
      return true;
    case HistoryCmdShowProgress:
    case HistoryCmdShowCalendar:
      if (code == BN_CLICKED) show_calendar(s, id == HistoryCmdShowCalendar);
      return true;
    case HistoryCmdAsTable:
      if (code == BN_CLICKED) history_window_show_picture(s);
      return true;
    case HistoryCmdCalendar:
      if (code == kCalendarDayChosen) on_day_chosen(s);
      return true;
    case HistoryCmdExportCsv:
    case HistoryCmdExportJson:
      if (code == BN_CLICKED) {
        history_export_command(window, s.config.store, s.controls.status,
                               id == HistoryCmdExportCsv ? ExportCsv : ExportJson,
                               s.config.export_seams);
      }
      return true;
    default:
      return false;
  }
}

// The list has the focus: with no row focused yet, the first one takes the
// focus mark (not the selection), so that the learner sees where the arrow
// keys start; and the focus marks are shown even after a click.
void show_list_focus(HWND list) {
  SendMessageW(list, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) <= 0) return;
  if (SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) >= 0) return;
  LVITEMW item{};
  item.stateMask = LVIS_FOCUSED;
  item.state = LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
}

// The session list's notifications: the selection decides whether Delete
// Session can be pressed, the Delete key presses it, and the focus shows;
// the list asks for the cells it draws.
void on_list_notify(HWND window, HistoryWindowState& s, NMHDR& header) {
  if (header.hwndFrom != s.controls.sessions) return;
  if (header.code == LVN_GETDISPINFOW) {
    on_list_cell(s, reinterpret_cast<NMLVDISPINFOW&>(header));
  } else if (header.code == NM_SETFOCUS) {
    show_list_focus(s.controls.sessions);
  } else if (header.code == LVN_ITEMCHANGED) {
    on_selection_changed(s, reinterpret_cast<const NMLISTVIEW&>(header));
    update_delete_button(s);
  } else if (header.code == LVN_KEYDOWN &&
             reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE) {
    delete_selected(window, s);
  }
}

LRESULT history_window_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    if (!ui_bind_state_from_config<HistoryWindowState, HistoryWindowConfig>(window, lparam))
      return FALSE;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    ui_free_state<HistoryWindowState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  HistoryWindowState* s = ui_window_state<HistoryWindowState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT framed = 0;
  if (tool_window_frame_message(window, s->frame, message, wparam, lparam, &framed)) return framed;
  switch (message) {
    case WM_CREATE:
      if (!history_window_create_controls(window, *s)) return -1;
      history_window_layout(window, *s);
      return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED && s->controls.status) history_window_layout(window, *s);
      return 0;
    case WM_NOTIFY:
      on_list_notify(window, *s, *reinterpret_cast<NMHDR*>(lparam));
      break;
    case kMessageShow:
      on_show(window, *s);
      return 0;
    case kMessageRefreshIfVisible:
      if (IsWindowVisible(window)) rebuild(*s);
      return 0;
    case WM_ACTIVATE:
      if (on_activate(window, *s, wparam)) return 0;
      break;
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_CTLCOLORSTATIC:
      if (!is_static_control(reinterpret_cast<HWND>(lparam))) break;
      return on_ctlcolor_static(*s, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_COMMAND:
      if (on_command(window, *s, LOWORD(wparam), HIWORD(wparam))) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK history_window_procedure(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam, [&] {
    return history_window_handle(window, message, wparam, lparam);
  });
}

}  // namespace

HistoryWindowState::HistoryWindowState(const HistoryWindowConfig& c) noexcept
    : config(c), dialogs(dialogs_of(c.dialogs)) {
  frame.history = c.store;
  frame.place_key = kHistoryWindowPlaceKey;
  frame.scheme = c.scheme;
}

HWND history_window_create(const HistoryWindowConfig& config) noexcept {
  if (!chart_register(config.instance) || !calendar_view_register(config.instance)) return nullptr;
  const ToolWindowClass window_class{kHistoryWindowClassName, history_window_procedure,
                                     kCreatedWidth, kCreatedHeight};
  return tool_window_create(config.instance, window_class, config.owner,
                            message_text(MsgHistoryTitle), &config);
}

void history_window_show(HWND window) noexcept {
  // SendMessageW returns only after the message is handled, so the views are up to date when this
  // function ends.
  if (state_of(window) != nullptr) SendMessageW(window, kMessageShow, 0, 0);
}

void history_window_refresh_if_visible(HWND window) noexcept {
  if (state_of(window) != nullptr) SendMessageW(window, kMessageRefreshIfVisible, 0, 0);
}

HistoryWindowControls history_window_controls(HWND window) noexcept {
  const HistoryWindowState* s = state_of(window);
  // A handle that is not a history window gives a struct with default values instead of an error.
  return s != nullptr ? s->controls : HistoryWindowControls{};
}
