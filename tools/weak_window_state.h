// The Weak Spots window's own state, shared by the files of the window: the
// procedure with its refresh, and the creation and layout of its controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "tools/weak_window.h"
#include "tools/weak_window_logic.h"

// The labels in front of the choosers and above the lists, placed with them.
struct WeakWindowLabels {
  HWND category;
  HWND period;
  HWND input;
  HWND chars;
  HWND exercises;
};

struct WeakWindowState {
  explicit WeakWindowState(const WeakWindowConfig& c) noexcept : config(c) {}
  WeakWindowState(const WeakWindowState&) = delete;
  WeakWindowState& operator=(const WeakWindowState&) = delete;
  ~WeakWindowState() { weak_analysis_free(&analysis); }

  WeakWindowConfig config;  // config.layout is the learner's layout
  std::vector<std::string> set_ids;
  std::vector<std::string> names;
  WeakAnalysis analysis{};
  std::vector<WeakRow> rows;  // the character list's rows
  int days = kWeakWindowDefaultDays;
  WeakInputChoice input = WeakInputAll;
  std::vector<WeakInputChoice> input_items;  // the input list's entries; empty while hidden
  bool has_kana_runs = false;
  WeakHeatMode heat_mode = WeakHeatErrors;
  WeakWindowControls controls{};
  WeakWindowLabels labels{};
};

// Creates every control with its text; false when one could not be made.
bool weak_window_create_controls(HWND window, WeakWindowState& s) noexcept;

// Sizes the window and places the controls so that every label, button and
// column header has room for its text in its font.
void weak_window_layout(HWND window, WeakWindowState& s) noexcept;

// Puts the summary into its control, each line broken where it allows so
// that it fits the control's width.
void weak_window_set_summary(const WeakWindowState& s, const char* utf8) noexcept;
