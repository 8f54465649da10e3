// The main window's menu bar with its check marks, the accelerator table and
// the dispatch of the commands that reach the main window from the menu, the
// accelerators and the buttons below the keyboard.
#pragma once

#include <windows.h>

enum MenuCommand : int {
  CmdShowHistory = 200,
  CmdShowWeakSpots = 201,
  CmdShowKeyboard = 202,
  CmdJisLayout = 203,
  CmdUsLayout = 204,
  CmdAddExercises = 205,
  CmdOpenMyExercises = 206,
  CmdExit = 207,
  CmdAbout = 208,
  CmdLanguageAuto = 209,
  CmdLanguageJapanese = 210,
  CmdLanguageEnglish = 211,
};

// Start-up step 14: builds the menu bar into g_shell.menu (the main window
// takes it and destroys it with itself) and the accelerator table into
// g_shell.accelerators (released at shut-down), and sets the language check
// marks. False when either could not be made.
bool menus_create() noexcept;

// Handles a command of the main window that belongs to the menus, the review,
// History and Weak Spots buttons or the accelerators; false for any other id
// (the main window handles Start, Stop, the category list and the keyboard
// toggle itself).
bool menus_command(int id, int notification) noexcept;

// Checks 209, 210 or 211 by the language preference.
void update_language_checks() noexcept;

// Commands 203 and 204: `layout_id` is LayoutJis or LayoutUs.
void switch_keyboard_layout(int layout_id) noexcept;

// Commands 209-211: stores "auto", "ja" or "en" as the preference and, when it
// changed, moves the check marks and tells the learner, in the chosen
// language, that it applies from the next start.
void change_language_preference(const char* code) noexcept;

// Commands 108 and 201: the weak spots window for the category of the run,
// else of the category list, else for all categories.
void open_weak_spots_for_current_category() noexcept;

// The message box of the language notice; replaceable so tests are not
// blocked by a modal box. Null restores MessageBoxW.
using MenusMessageBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
void menus_set_message_box_for_testing(MenusMessageBox message_box) noexcept;
