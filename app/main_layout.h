// The main window's layout: whether the chosen category has notes, the
// positions of the controls for the window's size, the least and the usual
// client size, and the keyboard's slide.
#pragma once

#include "app/main_window_state.h"
#include "areas/main_areas.h"
#include "core/exercise_set.h"

// Finds out (once per category) whether the category has notes and makes it
// the window's; returns has-notes. An index outside the catalogue has none.
int measure_category(MainWindow& w, int index) noexcept;

// Places every control for the window's client size (main_areas_compute).
void layout_main_window(MainWindow& w) noexcept;

// Makes the notes those of `set` (a guided lesson, which no category file
// holds).
void measure_exercises(MainWindow& w, const ExerciseSet& set) noexcept;

// What the layout is computed from, as the window measures it now.
MainAreaInput main_layout_input(MainWindow& w) noexcept;

// The client area the window may not be made smaller than, and the one it
// starts with when no place is kept.
AreaSize main_layout_least_client(MainWindow& w) noexcept;
AreaSize main_layout_usual_client(MainWindow& w) noexcept;

// The least size of the window, never larger than the work area: on a
// small screen the window can still be made to fit, and the layout then
// keeps its least arrangement, clipped.
AreaSize main_layout_least_window(MainWindow& w) noexcept;

// A window smaller than its least size (its texts grew: the lists came or
// changed, the language, the text size or the DPI changed) grows to it,
// inside the work area. Nothing for a maximised or minimised window.
void main_layout_keep_least_size(MainWindow& w) noexcept;

// Starts the 200 ms slide of the keyboard towards its shown or hidden height.
void start_keyboard_animation(MainWindow& w) noexcept;

// One step of the slide (TimerKeyboard).
void keyboard_animation_step(MainWindow& w) noexcept;

// The toggle button's text and the check marks of the keyboard menu items.
void update_keyboard_toggle(MainWindow& w) noexcept;

// Flips the keyboard's visibility (toggle button, menu, Ctrl+K) and stores it.
void toggle_keyboard(MainWindow& w) noexcept;
