// The main window's per-window state: the application it serves, its
// controls, the layout state and the practice run. The window's modules
// share it; main_window.h creates and finds it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/guide_controls.h"
#include "app/history_backups.h"
#include "app/key_input.h"
#include "app/main_window_ids.h"
#include "app/practice_flow.h"
#include "history/history_summary.h"

struct AppContext;

// The keyboard view's height while shown, unscaled.
inline constexpr int kKeyboardFullHeight = 210;

// A caption's measured width, kept while its text keeps its length.
struct TextWidth {
  HWND control;
  int length;
  int width;
};

// The latest content of each text panel, to show it again when the fonts or
// the colours change.
struct ShownPanels {
  FlowPanel exercise;
  FlowPanel input;
  FlowPanel previous;
  FlowPanel result;
};

// Per-window state: the application it serves, the controls and the layout
// state. Bound on WM_NCCREATE, freed on WM_NCDESTROY.
struct MainWindow {
  AppContext* app = nullptr;
  HWND hwnd = nullptr;
  HWND category_label = nullptr;
  HWND category_list = nullptr;
  HWND mode_label = nullptr;
  HWND mode_list = nullptr;
  HWND judge_label = nullptr;
  HWND judge_list = nullptr;
  HWND input_label = nullptr;  // shown for categories with Japanese exercises
  HWND input_list = nullptr;
  HWND start = nullptr;
  HWND stop = nullptr;
  HWND exercise_panel = nullptr;
  HWND input_box = nullptr;
  HWND previous_panel = nullptr;
  HWND status_line = nullptr;
  HWND keyboard_toggle = nullptr;
  HWND keyboard_view = nullptr;
  HWND result_area = nullptr;
  HWND review_button = nullptr;
  HWND history_button = nullptr;
  HWND weak_button = nullptr;
  HWND discard_button = nullptr;
  // The finished run's graph over the practice area (the exercise panel
  // below its message and the idle input box), a tab stop whose Space or
  // Enter shows its figures as a table; shown with the result until the
  // next Start.
  HWND run_graph = nullptr;
  bool run_graph_shown = false;

  int measured_index = -1;  // the category the layout was computed for
  int panel_height = 0;     // the exercise panel's, as laid out last
  int has_notes = 0;        // the selected category has notes
  int keyboard_height = 0;  // unscaled, 0 to kKeyboardFullHeight, animated
  int animation_start_height = 0;
  std::uint64_t animation_start_ms = 0;
  bool maximised = false;           // as the latest WM_SIZE said
  std::string kept_place;           // the placement setting as last written or read
  HBRUSH back_brush = nullptr;      // of the scheme in force: the window and its labels
  HBRUSH input_brush = nullptr;     // and the drop-down lists' entries
  bool end_protected = false;       // just after a timed end: Start waits (TimerProtect)
  bool first_start = false;         // no run recorded yet: the idle panel guides (show_idle_panel)
  std::int64_t discardable_id = 0;  // the short run just recorded, which the learner may discard

  std::vector<TextWidth> text_widths;  // of labels and buttons, for the layout
  PracticeFlow flow;                   // the run in progress, or the latest one's review list
  FlowView view;                       // reused for every event, so a keystroke allocates little
  ShownPanels shown;                   // what the text panels show now
  KeyInput key_input;                  // where the keys of a romaji or kana run go
  GuideControls guide;                 // guided mode's controls and the state they show
  // Where summarising older sessions stands between two idle steps.
  HistorySummaryWorkPtr summary_work;
  // The day's backup while it is copied, the status line it covers, and
  // the pages each step copies.
  DailyBackup daily_backup;
  std::wstring status_before_backup;
  int backup_step_pages = HISTORY_BACKUP_STEP_PAGES;
};
