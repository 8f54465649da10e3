// The session review window (class "TCReviewWindow"): a list of the exercises
// with notes completed in the latest run. Created on first use, then only
// hidden and shown; it goes with its owner, the main window.
#pragma once

#include <windows.h>

inline constexpr wchar_t kReviewWindowClass[] = L"TCReviewWindow";

// Command 106: creates the window on first use, rebuilds its caption and list
// from the review list, shows it and brings it to the foreground.
void review_window_show() noexcept;

// The window and its list view, null until the window exists; for tests.
struct ReviewWindowControls {
  HWND window;
  HWND list;
};
ReviewWindowControls review_window_controls() noexcept;
