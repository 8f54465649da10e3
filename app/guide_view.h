// Guided training in the main window: the Lessons chooser in the category's
// place, the row of settings (target, accuracy, focus, next key), the
// key-set row with the line under it and the included keys marked on the
// keyboard; the lesson a Start makes and the report after it.
#pragma once

#include "app/main_window_state.h"

struct GuidePlan;

// Makes the controls (hidden); false when one could not be made. The
// drop-down lists come with the other choosers.
bool guide_view_create_controls(MainWindow& w) noexcept;
bool guide_view_create_choosers(MainWindow& w) noexcept;

// The mode was chosen: the guided controls shown or hidden in place of the
// category and input choosers, the state read, the controls made idle. The
// caller then takes the category as newly chosen (on_category_changed),
// which lays the window out.
void guide_view_mode_changed(MainWindow& w) noexcept;

// Reads the state of the chosen input from the history and shows it (row,
// line, focus list, keyboard marks); nothing while a run lasts or when the
// mode is not Guided.
void guide_view_refresh(MainWindow& w) noexcept;

// The panel height of a lesson of the chosen input (a lesson made for the
// current state and measured), for the layout.
void guide_view_measure(MainWindow& w) noexcept;

// A command of one of the guided controls; false for any other id.
bool guide_view_command(MainWindow& w, int id, int code) noexcept;

// The keyboard layout changed: kana lessons only on the JIS layout, the
// marks for the new layout.
void guide_view_layout_changed(MainWindow& w) noexcept;

// Start in guided mode: the next lesson for the chosen input into *plan and
// the run's fields into *start. False (with the reason in the result area)
// when no lesson could be made.
bool guide_view_prepare(MainWindow& w, GuidePlan* plan, FlowStart* start) noexcept;

// After a guided lesson was recorded: the report (its focus key before and
// after, the progress, a key added) and the new state.
void guide_view_lesson_done(MainWindow& w, const GuideState& before) noexcept;
