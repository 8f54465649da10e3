// The main window (class "TCMainWindow"): its command ids, timers and
// per-window state, and its creation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/practice_flow.h"

struct AppContext;

inline constexpr const wchar_t* kMainWindowClass = L"TCMainWindow";

// Control and command ids.
enum MainCommand : int {
  IdCategoryList = 100,
  IdModeList = 101,
  IdJudgeList = 102,
  IdStart = 103,
  IdStop = 104,
  IdKeyboardToggle = 105,
  IdReview = 106,
  IdHistory = 107,
  IdWeakSpots = 108,
  IdDiscard = 109,
  IdInputList = 110,
  IdMenuAddExercises = 205,
};

// Timers of the main window.
inline constexpr UINT_PTR kPracticeTimer = 1;
inline constexpr UINT_PTR kKeyboardTimer = 2;
// Ends the protected moment after a run the time limit ended.
inline constexpr UINT_PTR kProtectTimer = 3;
inline constexpr UINT kProtectMs = 1000;
// Timer 4 retries saving the runs that wait (app/pending_view.h).
// Summarises sessions an older version recorded, a step at a time, while idle.
inline constexpr UINT_PTR kSummaryTimer = 5;

inline constexpr int kKeyboardFullHeight = 210;

// A caption's measured width, kept while its text keeps its length.
struct TextWidth {
  HWND control;
  int length;
  int width;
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

  int measured_index = -1;  // the category the layout was computed for
  int panel_height = 0;     // scaled pixels
  int has_notes = 0;        // the selected category has notes
  int keyboard_height = 0;  // unscaled, 0 to kKeyboardFullHeight, animated
  int animation_start_height = 0;
  std::uint64_t animation_start_ms = 0;
  bool end_protected = false;       // just after a timed end: Start waits (kProtectTimer)
  std::int64_t discardable_id = 0;  // the short run just recorded, which the learner may discard

  std::vector<TextWidth> text_widths;  // of labels and buttons, for the layout
  FlowView view;                       // reused for every event, so a keystroke allocates little
};

// Registers "TCMainWindow"; false when the class could not be registered.
bool main_window_register_class(HINSTANCE instance) noexcept;

// Creates the main window for `app` with its controls and puts it into its
// initial state. Null on failure.
HWND main_window_create(AppContext& app) noexcept;

// The four drop-down lists, made after the window's first paint: each is a
// top-level popup window under the hood, the dearest part of the window to
// create. Start-up calls it before it returns; nothing is done twice. False
// when a list could not be made; throws std::bad_alloc when memory runs out
// (start-up then gives up, and the context's release destroys the window).
bool main_window_create_choosers(MainWindow& w);

// The history is open (at start-up, or later when it was busy then): sessions
// an older version recorded are summarised from now on, a step at a time.
void main_window_history_opened(MainWindow& w) noexcept;

// The message loop's hook for the main window's own keys: while idle,
// dialog-style keyboard handling (Tab, access keys, Enter for Start); during
// a run, Esc pauses and a second Esc stops. True when `msg` was consumed.
bool main_window_take_message(HWND main, MSG* msg) noexcept;

// The state of a main window (null for any other window); tests read the
// controls through it.
MainWindow* main_window_state(HWND hwnd) noexcept;
