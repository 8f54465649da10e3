// The practice flow wired to the main window: the commands, the input box's
// callbacks and the practice timer each hand their event to the portable
// flow and apply what it describes.
#pragma once

#include <cstdint>

#include "app/main_window_state.h"
#include "app/practice_finish.h"

// Start (IdStart, CmdStartPractice, Enter): a run of the chosen category,
// mode and error handling.
void start_practice(MainWindow& w) noexcept;

// Stop (IdStop, CmdStopPractice, a second Esc): stops the practice tick and
// finishes a run in progress.
void stop_practice(MainWindow& w) noexcept;

// Records the run in progress, shows its result and returns to idle: the
// course's verdict in the category list, the discard offer, tool windows
// that are visible catch up. A run the time limit ended protects its end:
// Start waits kProtectMs, and the focus is not moved to it. Nothing while
// idle.
void finish_practice(MainWindow& w, FinishReason reason) noexcept;

// TimerPractice: the practice tick.
void on_practice_timer(MainWindow& w) noexcept;

// TimerProtect: the protected moment is over; Start works again.
void practice_protect_over(MainWindow& w) noexcept;

// Esc during a run: the first pauses, a second one (while paused) stops.
void practice_escape(MainWindow& w) noexcept;

// IdDiscard: deletes the short run just recorded from the history.
void practice_discard(MainWindow& w) noexcept;

// The input box's callbacks and the key input's receiver; `context` is the
// MainWindow.
void practice_text_callback(void* context, const wchar_t* units, int count) noexcept;
void practice_backspace_callback(void* context) noexcept;
void practice_key_callback(void* context, std::uint32_t key) noexcept;

// After a keyboard layout change: the next key of the run, else the finger
// colours.
void practice_layout_changed(MainWindow& w) noexcept;

// A new category was chosen while idle: measure it, offer the input choice
// it takes, empty the previous exercise and (with `clear_review`) the review
// list, lay the window out again.
void on_category_changed(MainWindow& w, bool clear_review = true) noexcept;
