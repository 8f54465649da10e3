// The main window's layout: the panel height measured for the chosen
// category, the positions of the controls, and the keyboard's slide.
#pragma once

#include "app/main_window_state.h"

// Measures (once per category) the panel height and whether the category has
// notes, and makes them the window's; returns has-notes. An index outside
// the catalogue gives the short panel without notes.
int measure_category(MainWindow& w, int index) noexcept;

// Sizes the window to the panel and keyboard heights and places every control.
void layout_main_window(MainWindow& w) noexcept;

// Starts the 200 ms slide of the keyboard towards its shown or hidden height.
void start_keyboard_animation(MainWindow& w) noexcept;

// One step of the slide (TimerKeyboard).
void keyboard_animation_step(MainWindow& w) noexcept;

// The toggle button's text and the check marks of the keyboard menu items.
void update_keyboard_toggle(MainWindow& w) noexcept;

// Flips the keyboard's visibility (toggle button, menu, Ctrl+K) and stores it.
void toggle_keyboard(MainWindow& w) noexcept;
