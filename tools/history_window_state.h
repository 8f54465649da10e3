// The Practice History window's own state, shared by the files of the window:
// the procedure and its commands, and the creation and layout of its controls.
#pragma once

#include "tools/tool_window.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history_query.h"
#include "history/history_session_pages.h"
#include "tools/history_window.h"

struct HistoryFree {
  void operator()(void* items) const noexcept { history_free(items); }
};

// The labels in front of the boxes, placed with them.
struct HistoryWindowLabels {
  HWND filter;
  HWND period;
  HWND goal_speed;
  HWND goal_accuracy;
};

struct HistoryWindowState {
  explicit HistoryWindowState(const HistoryWindowConfig& c) noexcept;
  HistoryWindowConfig config;
  HistoryWindowDialogs dialogs;  // the configuration's, with the system's for any left null
  ToolWindowFrame frame;         // its least size, kept place and colours
  std::unique_ptr<HistoryCondition, HistoryFree> conditions;
  std::size_t condition_count = 0;
  HistoryWindowControls controls{};
  HistoryWindowLabels labels{};
  // The session list's rows, which the list view asks for as it shows them.
  HistorySessionPages pages;
  std::int64_t selected = -1;  // the list's selected row
  // The condition whose sessions the list holds (an index into conditions),
  // -1 for every condition's: the categories its rows can name.
  std::ptrdiff_t listed = -1;
  HWND focus = nullptr;  // the control that had the focus when the window was deactivated
  bool shown_before = false;
  bool calendar_shown = false;  // the calendar, not the chart, in the picture area
  bool calendar_stale = true;   // the calendar holds an older history: filled when shown
  bool has_day = false;         // the list holds the sessions of one day
  std::int32_t day = 0;
  // The text alternatives of the chart and the calendar, for the table.
  std::string chart_text;
  std::string calendar_text;
};

// Shows the chart, the calendar or the table in the picture area as the
// switches ask.
void history_window_show_picture(const HistoryWindowState& s) noexcept;

// Creates every control with its text; false when one could not be made.
bool history_window_create_controls(HWND window, HistoryWindowState& s) noexcept;

// Sizes the window and places the controls so that every label, button and
// column header has room for its text in its font.
void history_window_layout(HWND window, HistoryWindowState& s) noexcept;

// Puts the totals text into the totals line, broken into lines that fit it.
void history_window_set_totals(const HistoryWindowState& s, const char* utf8) noexcept;
