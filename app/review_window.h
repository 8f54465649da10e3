// The session review window (class "TCReviewWindow"): a list of the exercises
// with notes completed in the latest run. Created on first use, then only
// hidden and shown; it goes with its owner, the main window.
#pragma once

#include <windows.h>

struct AppContext;
struct ReviewList;

inline constexpr wchar_t kReviewWindowClass[] = L"TCReviewWindow";

// IdReview: creates the window on first use (app.review_window), rebuilds its
// caption (with the run's `category_label`) and list from the run's review
// list, places it beside the main window, shows it and brings it to the
// foreground. Esc hides it again.
void review_window_show(AppContext& app, const ReviewList& review,
                        const char* category_label) noexcept;

// The window's list view; null for anything but a review window.
HWND review_window_list(HWND window) noexcept;
