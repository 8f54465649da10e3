// The main window (class "TCMainWindow"): its class, its creation and the
// message loop's hook for its keys.
#pragma once

#include <windows.h>

#include "app/main_window_state.h"

struct AppContext;

inline constexpr const wchar_t* kMainWindowClass = L"TCMainWindow";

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

// Puts the window where its kept place says (on the work area of its
// monitor), or, on a first start, at its usual size in the middle of the
// work area. Returns whether it was kept maximised.
bool main_window_restore_place(MainWindow& w) noexcept;

// The history that was busy at start-up is open now: the preferences it
// stores apply, and sessions an older version recorded are summarised from
// now on, a step at a time.
void main_window_history_opened(MainWindow& w) noexcept;

// The message loop's hook for the main window's own keys: while idle,
// dialog-style keyboard handling (Tab, access keys, Enter for Start); during
// a run, Esc pauses and a second Esc stops. True when `msg` was consumed.
bool main_window_take_message(HWND main, MSG* msg) noexcept;

// The state of a main window (null for any other window); tests read the
// controls through it.
MainWindow* main_window_state(HWND hwnd) noexcept;
