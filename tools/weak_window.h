// The Weak Spots tool window (class TCToolWeak): the weak-spot analysis of one
// category or all of them over 14 days, 30 days or all time, as a summary, a
// character list, an exercise list and a keyboard heat map. One window per
// process, created on first use and afterwards only hidden and shown.
#pragma once

#include <windows.h>

struct HistoryStore;
struct KeyboardLayout;

inline constexpr wchar_t kWeakWindowClassName[] = L"TCToolWeak";

enum WeakWindowCommand : int {
  WeakCmdCategory = 400,
  WeakCmdPeriod = 401,
};

// Called once at start-up before any other call. `store` may be null (the
// history could not be opened). Fonts stay owned by the caller. The keyboard
// view class (TCKeyboard) must be registered.
void weak_window_init(HINSTANCE instance, HWND owner, HistoryStore* store, HFONT ui_font,
                      HFONT small_ui_font) noexcept;

// Remembers the layout; an existing window shows it at once (recoloured from
// the current analysis, without running it again).
void weak_window_set_layout(const KeyboardLayout* layout) noexcept;

// Copies `count` set ids and display names (UTF-8; the arrays are borrowed for
// the call only) and rebuilds the category list, keeping the chosen category
// when its set id is still there; refreshes a visible window.
void weak_window_set_categories(const char* const* set_ids, const char* const* names,
                                int count) noexcept;

// Creates the window on first use. A hidden window first selects `set_id`
// (null or unknown: all categories) and is placed over its owner. Then it is
// recomputed, shown (restored when minimised) and brought to the front.
void weak_window_open(const char* set_id) noexcept;

// Reruns the analysis when the window is visible (after a recorded run).
void weak_window_refresh_if_visible() noexcept;

// The window and its controls, null until the window exists; for tests.
struct WeakWindowControls {
  HWND window;
  HWND category;
  HWND period;
  HWND keyboard_label;
  HWND keyboard;
  HWND summary;
  HWND chars;
  HWND exercises;
  HWND note;
};
WeakWindowControls weak_window_controls() noexcept;
