// The main window's menu bar with its check marks, the accelerator table and
// the dispatch of the commands that reach the main window from the menu, the
// accelerators and the buttons below the keyboard.
#pragma once

#include <windows.h>

#include "app/main_window_ids.h"

struct AppContext;
struct MainWindow;

// Builds the menu bar into app.menu (the main window takes it and destroys
// it with itself) and the accelerator table into app.accelerators (released
// with the context), and sets the language check marks. False when either
// could not be made.
bool menus_create(AppContext& app) noexcept;

// Handles a command of the main window that belongs to the menus, the review,
// History and Weak Spots buttons or the accelerators; false for any other id
// (the main window handles Start, Stop, the choosers and the keyboard toggle
// itself).
bool menus_command(MainWindow& w, int id, int notification) noexcept;

// Checks CmdLanguageAuto, CmdLanguageJapanese or CmdLanguageEnglish by the
// language preference.
void update_language_checks(AppContext& app) noexcept;

// CmdErrorSound: the error sound on or off, stored as the "error_sound" setting.
void toggle_error_sound(MainWindow& w) noexcept;
void update_error_sound_check(AppContext& app) noexcept;

// CmdJisLayout and CmdUsLayout: `layout_id` is LayoutJis or LayoutUs.
void switch_keyboard_layout(MainWindow& w, int layout_id) noexcept;

// The Language submenu: stores "auto", "ja" or "en" as the preference and, when it
// changed, moves the check marks and tells the learner, in the chosen
// language, that it applies from the next start.
void change_language_preference(MainWindow& w, const char* code) noexcept;

// IdWeakSpots and CmdShowWeakSpots: the weak spots window for the category of the run,
// else of the category list, else for all categories.
void open_weak_spots_for_current_category(MainWindow& w) noexcept;
