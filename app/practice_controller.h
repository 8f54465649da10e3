// The practice flow wired to the main window: the commands, the input box's
// callbacks and the practice tick each hand their event to the portable flow
// and apply what it describes.
#pragma once

#include "app/main_window.h"
#include "app/practice_finish.h"

// Start (command 103): the chosen category, mode and error handling.
void practice_start(MainWindow& w) noexcept;

// Stop (command 104): stops the tick and finishes a run in progress.
void practice_stop(MainWindow& w) noexcept;

// Records the run in progress, shows its result and returns to idle; tool
// windows that are visible catch up. A run the time limit ended protects its
// end: Start waits kProtectMs, and the focus is not moved to it.
void practice_finish(MainWindow& w, FinishReason reason) noexcept;

// Timer 3: the protected moment is over; Start works again.
void practice_protect_over(MainWindow& w) noexcept;

// Esc during a run: the first pauses, a second one (while paused) stops.
void practice_escape(MainWindow& w) noexcept;

// The discard button: deletes the short run just recorded from the history.
void practice_discard(MainWindow& w) noexcept;

// The input box's callbacks; `context` is the MainWindow.
void practice_text_callback(void* context, const wchar_t* units, int count) noexcept;
void practice_backspace_callback(void* context) noexcept;

// One key of a romaji or kana run, from the input box.
void practice_key(MainWindow& w, std::uint32_t key) noexcept;

// Timer 1.
void practice_timer(MainWindow& w) noexcept;

// After a keyboard layout change: the next key of the run, else the finger
// colours.
void practice_layout_changed(MainWindow& w) noexcept;

// A new category was chosen while idle: measure it, empty the previous
// exercise and the review list, lay the window out again.
void practice_category_changed(MainWindow& w) noexcept;
