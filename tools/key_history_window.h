// The Key History tool window (class TCToolKeyHistory): how one character,
// key or kana unit of the Weak Spots window has gone, per day or per week:
// its speed and error rate beside the median of all, and how often it was
// typed as its usual wrong key, as a chart or as a table. Created hidden
// with what it needs, which it keeps in its own window state; it follows the
// Weak Spots window's choice while it is shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "analysis/key_history.h"

struct HistoryStore;

inline constexpr wchar_t kKeyHistoryWindowClassName[] = L"TCToolKeyHistory";

enum KeyHistoryWindowCommand : int {
  KeyHistoryCmdAsTable = 450,
};

// What the window works with; the store and the font stay the caller's and
// must outlive the window, which `owner` destroys with itself.
struct KeyHistoryWindowConfig {
  HINSTANCE instance;
  HWND owner;
  HistoryStore* store;  // may be null: the window then shows nothing to see
  HFONT ui_font;
};

// What to show: the sessions of the Weak Spots window's choices and the item
// chosen there, with the words the learner reads for it.
struct KeyHistoryRequest {
  std::string set_id;  // "" for every set
  bool every_set = true;
  std::string input_method;
  bool every_input = true;
  std::int32_t days = 0;  // as the weak-spot analysis: 0 for all time
  std::int64_t now = 0;
  KeyHistoryItem item;
  std::string item_text;
  std::string typed_as_text;  // "" without a confusion
};

// Registers the window's classes and creates it, hidden. Null when a class
// cannot be registered or a window cannot be created.
HWND key_history_window_create(const KeyHistoryWindowConfig& config) noexcept;

// Shows `request`'s item (placing the window over its owner when it was
// hidden) and brings the window to the front. The figures of a selection of
// sessions are summed once and kept for the next item of the same selection.
void key_history_window_show(HWND window, const KeyHistoryRequest& request) noexcept;

// Shows `request`'s item when the window is visible; nothing otherwise.
void key_history_window_follow(HWND window, const KeyHistoryRequest& request) noexcept;

// Drops the kept figures (a run was recorded, a session deleted): the next
// item shown is summed afresh.
void key_history_window_refresh(HWND window) noexcept;

// The window and its controls, for tests; all null for a window of another
// class.
struct KeyHistoryWindowControls {
  HWND window;
  HWND heading;
  HWND chart;
  HWND as_table;
  HWND table;
};
KeyHistoryWindowControls key_history_window_controls(HWND window) noexcept;
