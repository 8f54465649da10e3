// The Practice History tool window (class TCToolHistory): filter by practice
// condition, totals, the set's goal, the progress chart, the newest sessions
// and the export buttons. One window per process, created on first use and
// afterwards only hidden and shown.
#pragma once

#include <windows.h>

struct HistoryStore;

inline constexpr wchar_t kHistoryWindowClassName[] = L"TCToolHistory";

// Command ids of the window's controls.
enum HistoryWindowCommand : int {
  HistoryCmdFilter = 300,
  HistoryCmdPeriod = 301,
  HistoryCmdSetGoal = 302,
  HistoryCmdExportCsv = 303,
  HistoryCmdExportJson = 304,
};

// Called once at start-up, before the window is first shown. `store` may be
// null (the history could not be opened); `ui_font` serves every control and
// `small_ui_font` the status line. Fonts stay owned by the caller.
void history_window_init(HINSTANCE instance, HWND owner, HistoryStore* store, HFONT ui_font,
                         HFONT small_ui_font) noexcept;

// Creates the window on first use, rebuilds it from the history, shows it and
// brings it to the front.
void history_window_show() noexcept;

// After a run was recorded: rebuilds the filter list and the views when the
// window exists and is visible.
void history_window_refresh_if_visible() noexcept;

// The window and its controls, null until the window exists; for tests.
struct HistoryWindowControls {
  HWND window;
  HWND filter;
  HWND period;
  HWND totals;
  HWND goal_speed;
  HWND goal_accuracy;
  HWND set_goal;
  HWND chart;
  HWND sessions;
  HWND export_csv;
  HWND export_json;
  HWND status;
};
HistoryWindowControls history_window_controls() noexcept;
