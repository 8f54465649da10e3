// The Add Exercises tool window (class TCToolAdd): adds one exercise to a
// custom category or a new one, imports a TXT file into a category and opens
// the learner's exercise folder. One window per process, created on first use
// and afterwards only hidden and shown.
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t kAddWindowClassName[] = L"TCToolAdd";

enum AddWindowCommand : int {
  AddCmdAdd = 1,  // IDOK: the Add button, or Enter
  AddCmdCategory = 500,
  AddCmdOpenFolder = 501,
  AddCmdImport = 502,
};

// Called after every successful change with only_if_changed 0 (the shell
// passes refresh_exercise_catalog), and to open the exercise folder.
using AddWindowCatalogueChanged = void (*)(int only_if_changed);
using AddWindowOpenFolder = void (*)();

// Called once at start-up. `exercise_folder` (copied; null or empty when
// there is no per-user data folder) is where custom category files live.
// Fonts stay owned by the caller.
void add_window_init(HINSTANCE instance, HWND owner, HFONT ui_font, HFONT small_ui_font,
                     const wchar_t* exercise_folder, AddWindowCatalogueChanged catalogue_changed,
                     AddWindowOpenFolder open_folder) noexcept;

// Creates the window on first use; then relists the categories, clears the
// result line, shows the window (placed over its owner when it was hidden),
// brings it to the front and focuses the Name field (or the Text field when
// the Name field is disabled).
void add_window_open() noexcept;

// The window, null until it exists: the main window hides it while a run is
// in progress.
HWND add_window_handle() noexcept;

// The Add button: adds the Text and Note fields to the chosen category.
void add_window_add_exercise() noexcept;

// The Import button: asks for a file and merges it into the chosen category.
void add_window_import_file() noexcept;

// The modal dialogs, replaceable for tests. choose_file fills *path and
// returns nonzero, or returns 0 for a cancel; confirm returns nonzero for Yes.
struct AddWindowDialogs {
  int (*choose_file)(HWND owner, std::wstring* path);
  int (*confirm)(HWND owner, const wchar_t* text, const wchar_t* caption);
};
// Null restores the system's Open dialog and message box.
void add_window_set_dialogs(const AddWindowDialogs* dialogs) noexcept;

// The window and its controls, null until the window exists; for tests.
struct AddWindowControls {
  HWND window;
  HWND category;
  HWND name;
  HWND text;
  HWND note;
  HWND hint;
  HWND result;
  HWND add;
  HWND help;
  HWND import;
  HWND open_folder;
};
AddWindowControls add_window_controls() noexcept;

// 1 when the result line shows a failure (red), 0 for success (green).
int add_window_result_failed() noexcept;
