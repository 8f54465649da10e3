// The Weak Spots tool window (class TCToolWeak): the weak-spot analysis of one
// category or all of them over 14 days, 30 days or all time, and of all runs
// or those of one input method (offered when the history holds more than
// one), as a summary, a list of characters and kana with their speeds, an
// exercise list and a keyboard heat map of error rates or typing times. A
// character chosen in the list or on the heat map (by mouse, or with the
// keyboard: Enter in the list, the arrow keys and Enter on the heat map)
// shows its history in the Key History window, which follows the choice.
// Created hidden with what it needs, which it keeps in its own window state;
// afterwards only hidden and shown.
#pragma once

#include <windows.h>

#include "appearance/color_scheme.h"

struct HistoryStore;
struct KeyboardLayout;

inline constexpr wchar_t kWeakWindowClassName[] = L"TCToolWeak";

enum WeakWindowCommand : int {
  WeakCmdCategory = 400,
  WeakCmdPeriod = 401,
  WeakCmdInput = 402,
  WeakCmdByErrors = 403,    // the heat map by error rate
  WeakCmdBySpeed = 404,     // the heat map by typing time
  WeakCmdKeyHistory = 405,  // the chosen character's history, in the Key History window
};

// What the window works with, copied into its state when it is created.
// `store` may be null (the history could not be opened); `layout` may be null
// until weak_window_set_layout. The store, the fonts and the layout stay owned
// by the caller and must outlive the window; `owner` (the main window)
// destroys it with itself.
struct WeakWindowConfig {
  HINSTANCE instance;
  HWND owner;
  HistoryStore* store;
  HFONT ui_font;
  HFONT small_ui_font;
  const KeyboardLayout* layout;
  const ColorScheme* scheme = nullptr;  // the colours in force; null: the light scheme
};

// The settings key the Weak Spots window's place is kept under.
inline constexpr const char* kWeakWindowPlaceKey = "weak_window";

// Registers the window's classes (the keyboard view's too) and creates it,
// hidden, with all its controls sized for their texts in the fonts given (the
// window grows beyond its usual 860 x 660 when they need it) and the period
// set to 30 days. Null when a class cannot be registered or the window or one
// of its controls cannot be created (memory ran out).
HWND weak_window_create(const WeakWindowConfig& config) noexcept;

// Takes the layout; the window shows it at once (recoloured from the current
// analysis, without running it again when visible).
void weak_window_set_layout(HWND window, const KeyboardLayout* layout) noexcept;

// Copies `count` set ids and display names (UTF-8; the arrays are borrowed for
// the call only) and rebuilds the category list, keeping the chosen category
// when its set id is still there; refreshes a visible window.
void weak_window_set_categories(HWND window, const char* const* set_ids, const char* const* names,
                                int count) noexcept;

// A hidden window first selects `set_id` (null or unknown: all categories)
// and is placed over its owner. Then it is recomputed, shown (restored when
// minimised) and brought to the front.
void weak_window_open(HWND window, const char* set_id) noexcept;

// Reruns the analysis when the window is visible (after a recorded run).
void weak_window_refresh_if_visible(HWND window) noexcept;

// The window and its controls, for tests; all null for a null handle or a
// window of another class.
struct WeakWindowControls {
  HWND window;
  HWND category;
  HWND period;
  HWND input;  // hidden while the history holds runs of one input method only
  HWND by_errors;
  HWND by_speed;
  HWND keyboard_label;
  HWND keyboard;
  HWND summary;
  HWND chars;
  HWND exercises;
  HWND note;
  HWND key_history_button;
};
WeakWindowControls weak_window_controls(HWND window) noexcept;

// The Key History window, made the first time a character was chosen; null
// before that (and for a window of another class).
HWND weak_window_key_history(HWND window) noexcept;
