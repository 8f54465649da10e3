// The main window (class "TCMainWindow"): its controls, the layout that sizes
// it to the chosen category, the keyboard slide and the control states.
#pragma once

#include <windows.h>

#include <cstdint>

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
  IdMenuAddExercises = 205,
};

// Timers of the main window.
inline constexpr UINT_PTR kPracticeTimer = 1;
inline constexpr UINT_PTR kKeyboardTimer = 2;

inline constexpr int kKeyboardFullHeight = 210;

// Per-window state: the controls and the layout state.
struct MainWindow {
  HWND hwnd = nullptr;
  HWND category_label = nullptr;
  HWND category_list = nullptr;
  HWND mode_label = nullptr;
  HWND mode_list = nullptr;
  HWND judge_label = nullptr;
  HWND judge_list = nullptr;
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

  int measured_index = -1;  // the category the layout was computed for
  int panel_height = 0;     // scaled pixels
  int has_notes = 0;        // the selected category has notes
  int keyboard_height = 0;  // unscaled, 0 to kKeyboardFullHeight, animated
  int animation_start_height = 0;
  std::uint64_t animation_start_ms = 0;
};

// The main window's state while it exists, else null.
MainWindow* main_window() noexcept;

// Registers "TCMainWindow" (start-up step 7).
void main_window_register_class(HINSTANCE instance) noexcept;

// Creates the main window with its controls and puts it into its initial
// state (start-up step 15). Null on failure.
HWND main_window_create(HINSTANCE instance) noexcept;

// Refills the category list from the catalogue and selects `select` (0 when
// outside the catalogue); message 40 alone when the catalogue is empty.
void main_window_fill_category_list(int select) noexcept;

int measure_category(int index) noexcept;
void layout_main_window() noexcept;
void set_practice_controls(int practising) noexcept;
void show_panel_message(const char* utf8) noexcept;
void on_category_changed() noexcept;
void start_keyboard_animation() noexcept;
void update_keyboard_toggle() noexcept;
// Flips the keyboard's visibility (toggle button, menu, Ctrl+K).
void toggle_keyboard() noexcept;
// The window-text message style content for the empty previous-exercise panel.
void clear_previous_panel() noexcept;
