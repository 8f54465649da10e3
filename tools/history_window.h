// The Practice History tool window (class TCToolHistory): filter by practice
// condition, totals, the set's goal, the progress chart (a line per condition
// for all records) or the practice calendar of the last year with the
// figures of either as a table, the newest sessions (of one day when one is
// chosen on the calendar) and the export buttons. Created hidden with what it needs, which it keeps
// in its own window state; afterwards only hidden and shown.
#pragma once

#include <windows.h>

#include <cstdint>

#include "appearance/color_scheme.h"
#include "tools/export_command.h"

struct HistoryStore;

inline constexpr wchar_t kHistoryWindowClassName[] = L"TCToolHistory";

// Command ids of the window's controls.
enum HistoryWindowCommand : int {
  HistoryCmdFilter = 300,
  HistoryCmdPeriod = 301,
  HistoryCmdSetGoal = 302,
  HistoryCmdExportCsv = 303,
  HistoryCmdExportJson = 304,
  HistoryCmdDeleteSession = 305,
  HistoryCmdShowProgress = 306,  // the progress chart in the picture area
  HistoryCmdShowCalendar = 307,  // the practice calendar there
  HistoryCmdAsTable = 308,       // the picture's figures as a table instead
  HistoryCmdCalendar = 309,      // the calendar, which tells of a chosen day
};

// The confirmation before a session is deleted, replaceable for tests:
// nonzero for Yes.
struct HistoryWindowDialogs {
  int (*confirm)(HWND owner, const wchar_t* text, const wchar_t* caption);
};

// Called with the configuration's context after a session was deleted, so
// that views built on the history (the main window's comparisons, the Weak
// Spots window) can be brought up to date.
using HistoryWindowSessionsChanged = void (*)(void* context);

// What the window works with, copied into its state when it is created.
// `store` may be null (the history could not be opened); `ui_font` serves
// every control and `small_ui_font` the status line. The store and the fonts
// stay owned by the caller and must outlive the window; `owner` (the main
// window) destroys it with itself.
struct HistoryWindowConfig {
  HINSTANCE instance;
  HWND owner;
  HistoryStore* store;
  HFONT ui_font;
  HFONT small_ui_font;
  const HistoryWindowDialogs* dialogs = nullptr;  // copied; null: the system's message box
  HistoryWindowSessionsChanged sessions_changed = nullptr;  // may be null
  void* context = nullptr;                                  // handed to sessions_changed
  // The wall clock in seconds since 1970, which places today on the
  // calendar; null: the system's.
  std::int64_t (*clock)() = nullptr;
  ExportSeams export_seams = {};        // the export's dialog and progress window, for tests
  const ColorScheme* scheme = nullptr;  // the colours in force; null: the light scheme
};

// The settings key the History window's place is kept under.
inline constexpr const char* kHistoryWindowPlaceKey = "history_window";

// Registers the window's classes and creates it, hidden, with all its
// controls sized for their texts in the fonts given (the window grows when
// its texts need more room than its usual 840 x 640). Null when a class
// cannot be registered or the window or one of its controls cannot be
// created (memory ran out).
HWND history_window_create(const HistoryWindowConfig& config) noexcept;

// Rebuilds the window from the history, shows it (placed over its owner when
// it was hidden; the filter gets the focus the first time) and brings it to
// the front.
void history_window_show(HWND window) noexcept;

// After a run was recorded: rebuilds the filter list and the views when the
// window is visible.
void history_window_refresh_if_visible(HWND window) noexcept;

// The window and its controls, for tests; all null for a null handle or a
// window of another class.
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
  HWND delete_session;
  HWND status;
  HWND show_progress;
  HWND show_calendar;
  HWND as_table;
  HWND calendar;
  HWND table;  // the figures of the picture shown, as text
};
HistoryWindowControls history_window_controls(HWND window) noexcept;
