// The window a long export shows over the History window: how many sessions
// are written, a progress bar and a Cancel button. Modeless; the export pumps
// the messages while it runs.
#pragma once

#include <windows.h>

#include <cstdint>

// Creates the window (class "TCExportProgress") owned by `owner` with `font`
// for its controls, and shows it centred over the owner. Null when it cannot
// be created; the export then runs on without it.
HWND export_progress_create(HWND owner, HFONT font) noexcept;

// Shows `done` of `total` sessions written, in the text and the bar.
void export_progress_update(HWND window, std::int64_t done, std::int64_t total) noexcept;

// True once the learner pressed Cancel (or Esc) or closed the window.
bool export_progress_cancelled(HWND window) noexcept;

// Destroys the window; accepts null and a window that is already gone.
void export_progress_destroy(HWND window) noexcept;
