// The Weak Spots window's own state, shared by the files of the window: the
// procedure with its refresh, and the creation and layout of its controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "tools/key_history_window.h"
#include "tools/tool_window.h"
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
  explicit WeakWindowState(const WeakWindowConfig& c) noexcept : config(c) {
    frame.history = c.store;
    frame.place_key = kWeakWindowPlaceKey;
    frame.scheme = c.scheme;
  }
  WeakWindowState(const WeakWindowState&) = delete;
  WeakWindowState& operator=(const WeakWindowState&) = delete;
  ~WeakWindowState() { weak_analysis_free(&analysis); }

  WeakWindowConfig config;   // config.layout is the learner's layout
  ToolWindowFrame frame;     // its least and usual size, kept place and colours
  std::string summary_text;  // as given, broken into lines for the summary's width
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
  // The sessions the analysis shown read, for the Key History window.
  std::string query_set;  // "" with query_every_set
  bool query_every_set = true;
  std::int64_t query_now = 0;
  int heat_key = -1;           // the heat map's key the arrow keys are on
  HWND key_history = nullptr;  // the Key History window, made on first use
  bool has_chosen = false;     // a character was chosen for it
  KeyHistoryRequest chosen;
};

// The layout the heat map shows: the JIS keyboard for kana runs, else the
// learner's.
const KeyboardLayout* weak_window_shown_layout(const WeakWindowState& s) noexcept;

// Choosing a character for its history: the list's selected row, or a key
// of the heat map (its row selected when it has one). `open` shows the Key
// History window, made on first use; otherwise a window already shown
// follows the choice.
void weak_window_key_chosen_in_list(WeakWindowState& s, bool open) noexcept;
void weak_window_key_chosen_on_map(WeakWindowState& s, int key_index, bool open) noexcept;

// Lets the heat map take clicks and, as a tab stop, the arrow keys, Enter
// and Space, for weak_window_key_chosen_on_map.
void weak_window_attach_heat_map(WeakWindowState& s) noexcept;

// The analysis was run again: a shown Key History window drops its figures
// and shows the chosen character over the new selection of sessions.
void weak_window_keys_refreshed(WeakWindowState& s) noexcept;

// Creates every control with its text; false when one could not be made.
bool weak_window_create_controls(HWND window, WeakWindowState& s) noexcept;

// Sizes the window and places the controls so that every label, button and
// column header has room for its text in its font.
void weak_window_layout(HWND window, WeakWindowState& s) noexcept;

// Puts the summary into its control, each line broken where it allows so
// that it fits the control's width.
void weak_window_set_summary(WeakWindowState& s, const char* utf8) noexcept;
