// The Add Exercises tool window (class TCToolAdd): adds one exercise to a
// custom category or a new one, imports a TXT file into a category and opens
// the learner's exercise folder. Created hidden with what it needs, which it
// keeps in its own window state; afterwards only hidden and shown.
#pragma once

#include <windows.h>

#include <string>

#include "appearance/color_scheme.h"

struct HistoryStore;

inline constexpr wchar_t kAddWindowClassName[] = L"TCToolAdd";

enum AddWindowCommand : int {
  AddCmdAdd = 1,  // IDOK: the Add button, or Enter
  AddCmdCategory = 500,
  AddCmdOpenFolder = 501,
  AddCmdImport = 502,
};

// Called with the configuration's context after every successful change,
// with only_if_changed 0 (the shell rebuilds its catalogue), and to open the
// exercise folder.
using AddWindowCatalogueChanged = void (*)(void* context, int only_if_changed);
using AddWindowOpenFolder = void (*)(void* context);

// The modal dialogs, replaceable for tests. choose_file fills *path and
// returns nonzero, or returns 0 for a cancel; confirm returns nonzero for Yes.
struct AddWindowDialogs {
  int (*choose_file)(HWND owner, std::wstring* path);
  int (*confirm)(HWND owner, const wchar_t* text, const wchar_t* caption);
};

// What the window works with, copied into its state when it is created. The
// fonts stay owned by the caller and must outlive the window; `owner` (the
// main window) destroys it with itself.
struct AddWindowConfig {
  HINSTANCE instance;
  HWND owner;
  HFONT ui_font;
  HFONT small_ui_font;
  const wchar_t* exercise_folder;               // copied; null or empty: no folder of the learner's
  AddWindowCatalogueChanged catalogue_changed;  // may be null
  AddWindowOpenFolder open_folder;              // may be null
  void* context;                                // handed to both callbacks
  const AddWindowDialogs* dialogs;      // copied; null: the system's Open dialog and message box
  HistoryStore* history = nullptr;      // where the window's place is kept; null: not kept
  const ColorScheme* scheme = nullptr;  // the colours in force; null: the light scheme
};

// The settings key the Add Exercises window's place is kept under.
inline constexpr const char* kAddWindowPlaceKey = "add_window";

// Registers the window's class and creates it, hidden, with all its controls
// sized for their texts in the fonts given (the window grows beyond its usual
// 600 x 350 as they need). Null when the class cannot be registered or the
// window or one of its controls cannot be created (memory ran out).
HWND add_window_create(const AddWindowConfig& config) noexcept;

// Relists the categories, clears the result line, shows the window (placed
// over its owner when it was hidden), brings it to the front and focuses the
// Name field (or the Text field when the Name field is disabled).
void add_window_open(HWND window) noexcept;

// The Add button: adds the Text, Note and Reading fields to the chosen
// category.
void add_window_add_exercise(HWND window) noexcept;

// The window and its controls, for tests; all null for a null handle or a
// window of another class.
struct AddWindowControls {
  HWND window;
  HWND category;
  HWND name;
  HWND text;
  HWND note;
  HWND hint;
  HWND reading;  // the kana of the text, for romaji and kana input; optional
  HWND reading_hint;
  HWND result;
  HWND add;
  HWND help;
  HWND import;
  HWND open_folder;
};
AddWindowControls add_window_controls(HWND window) noexcept;

// 1 when the result line shows a failure (red), 0 for success (green) or a
// window of another class.
int add_window_result_failed(HWND window) noexcept;
