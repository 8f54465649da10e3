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

// The empty previous-exercise panel.
void clear_previous_panel(MainWindow& w) noexcept;

// The result area showing a plain message (a notice, the history's state).
void show_result_message(MainWindow& w, const char* utf8) noexcept;

// The keyboard's finger colours with MsgFingerColours.
void show_neutral_keyboard(MainWindow& w) noexcept;
