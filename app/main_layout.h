// The main window's layout: the panel height measured for the chosen
// category, the positions of the controls, and the keyboard's slide.
#pragma once

#include "app/main_window_state.h"
#include "core/exercise_set.h"

// Measures (once per category) the panel height and whether the category has
// notes, and makes them the window's; returns has-notes. An index outside
// the catalogue gives the short panel without notes.
int measure_category(MainWindow& w, int index) noexcept;

// Sizes the window to the panel and keyboard heights and places every control.
void layout_main_window(MainWindow& w) noexcept;

// Makes the panel height and notes those of `set` (a guided lesson, which
// no category file holds).
void measure_exercises(MainWindow& w, const ExerciseSet& set) noexcept;

// Moves a control unless it is already there; the width a label or button
// needs for its text in `font`, at least `minimum` (unscaled) plus `padding`.
void main_layout_place(HWND control, int x, int y, int width, int height) noexcept;
int main_layout_fitted_width(MainWindow& w, HWND control, HFONT font, int minimum,
                             int padding) noexcept;

// Starts the 200 ms slide of the keyboard towards its shown or hidden height.
void start_keyboard_animation(MainWindow& w) noexcept;

// One step of the slide (TimerKeyboard).
void keyboard_animation_step(MainWindow& w) noexcept;

// The toggle button's text and the check marks of the keyboard menu items.
void update_keyboard_toggle(MainWindow& w) noexcept;

// Flips the keyboard's visibility (toggle button, menu, Ctrl+K) and stores it.
void toggle_keyboard(MainWindow& w) noexcept;
