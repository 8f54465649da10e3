// The Input chooser of the main window: the system input method, romaji or
// kana (JIS layout only), offered for categories with Japanese exercises and
// kept in the "input_method" setting.
#pragma once

#include "app/main_window_state.h"

struct ExerciseCatalogEntry;

// Refills the list for the current layout and selects the learner's choice
// (the system input method when kana is chosen but the layout is not JIS).
void input_chooser_fill(MainWindow& w) noexcept;

// Shows the chooser for a category with Japanese exercises, hides it for an
// ASCII-only one (or none).
void input_chooser_show_for(MainWindow& w, const ExerciseCatalogEntry* entry) noexcept;

// The method of list item `item`; the system input method for anything else.
InputMethod input_method_of_item(const MainWindow& w, int item) noexcept;

// The learner picked an item: remembered and stored.
void input_chooser_changed(MainWindow& w) noexcept;

// The first time a category with Japanese exercises is chosen or started
// while the learner has not chosen an input yet: asks how they type, once
// (an unanswered question keeps the current way); the answer becomes the
// Input setting and the chooser's item. Kana switches the keyboard to JIS.
void input_chooser_ask_once(MainWindow& w, const ExerciseCatalogEntry* entry) noexcept;
