// The Getting Started window (class "TCToolGettingStarted"): where to start,
// the home position with a picture of the hands on the keys, the modes, the
// typos and Japanese input, a heading and a text each. Made on first use,
// then hidden and shown; it goes with its owner, the main window.
#pragma once

#include <windows.h>

struct AppContext;

inline constexpr wchar_t kGettingStartedClass[] = L"TCToolGettingStarted";

// CmdGettingStarted: makes the window on first use (app.getting_started_window),
// shows the keyboard of the current layout in its picture, and shows it over
// the main window. Close and Esc hide it again.
void getting_started_show(AppContext& app) noexcept;

// The window's picture of the hands; null for anything but a Getting
// Started window.
HWND getting_started_picture(HWND window) noexcept;
