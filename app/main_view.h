// Applies what the practice flow describes to the main window's controls:
// panel contents with their fonts and colours, the status line, the result
// area, the keyboard view, the control states, the focus and the timer.
#pragma once

#include "app/main_window_state.h"

// Applies every marked part of `view` and writes its diagnostic lines.
void main_view_apply(MainWindow& w, const FlowView& view) noexcept;

// Enables the choosers and Start while idle, Stop while practising, greys
// the Add Exercises menu item and hides that window during a run.
void set_practice_controls(MainWindow& w, bool practising) noexcept;

// The exercise panel showing a message (MsgPressStart, MsgNoExercises ...).
void show_panel_message(MainWindow& w, const char* utf8) noexcept;

// The idle exercise panel: MsgNoExercises without a category, guided mode's
// next lesson, the first-start guide while the learner has not finished a
// run (w.first_start), else MsgPressStart; under it the chosen category's
// pass mark, when it has one.
void show_idle_panel(MainWindow& w) noexcept;

// The empty previous-exercise panel.
void clear_previous_panel(MainWindow& w) noexcept;

// The result area showing a plain message (a notice, the history's state).
void show_result_message(MainWindow& w, const char* utf8) noexcept;

// Shows every text panel's content again, in the fonts and colours in force
// now (the text size or the appearance changed).
void main_view_show_again(MainWindow& w) noexcept;

// What screen readers read of the exercise panel (the exercise, without the
// coming ones) and of the input box (what is typed, described by the next
// key and its finger).
void main_view_connect_access(MainWindow& w) noexcept;

// The keyboard's finger colours with MsgFingerColours.
void show_neutral_keyboard(MainWindow& w) noexcept;
