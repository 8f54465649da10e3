// The session review window (class "TCReviewWindow"): the replay of the
// latest run (every exercise typed, its wrong characters marked and what
// was typed instead) and the exercises with notes completed in it. Created
// on first use, then only hidden and shown; it goes with its owner, the
// main window.
#pragma once

#include <windows.h>

struct AppContext;
struct ReviewList;
struct PracticeReplay;

inline constexpr wchar_t kReviewWindowClass[] = L"TCReviewWindow";

// IdReview: creates the window on first use (app.review_window), rebuilds its
// caption (with the run's `category_label`), its replay from `replay` (shown
// when the run had errors) and its list from the run's review list (shown
// when it holds exercises), places it beside the main window, shows it and
// brings it to the foreground. Esc hides it again.
void review_window_show(AppContext& app, const ReviewList& review, const PracticeReplay& replay,
                        const char* category_label) noexcept;

// The window's list view and its replay (a read-only rich edit control);
// null for anything but a review window.
HWND review_window_list(HWND window) noexcept;
HWND review_window_replay(HWND window) noexcept;
