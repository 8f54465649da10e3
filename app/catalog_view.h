// The exercise catalogue in the main window: the category list, the refresh
// that finds new or removed exercise files, and the learner's folder.
#pragma once

#include "app/main_window_state.h"

struct AppContext;

// Refills the category list from the catalogue, a passed course category
// with its mark, and selects `select` (0 when outside the catalogue);
// MsgNoCategories alone when the catalogue is empty.
void fill_category_list(MainWindow& w, int select) noexcept;

// Rebuilds the catalogue (only when its files changed, if asked) while idle,
// keeping the chosen category when its set is still there, and puts the
// window's controls and panel into the idle state for it. True when the
// catalogue was replaced: the caller then takes the chosen category as newly
// chosen (on_category_changed).
bool refresh_exercise_catalog(MainWindow& w, int only_if_changed) noexcept;

// Opens the learner's exercise folder in the shell.
void open_my_exercises_folder(AppContext& app) noexcept;
