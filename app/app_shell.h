// Process-wide values of the application shell: instance, history store and
// notice, exercise catalogue, keyboard layout and preference, fonts, and the
// test seams that redirect the folders the shell reads and writes.
#pragma once

#include <windows.h>

#include <string>

#include "app/exercise_catalog.h"

struct HistoryStore;
struct KeyboardLayout;

// Fonts of the main window; created at start-up and kept until exit.
struct MainFonts {
  HFONT ui_font = nullptr;
  HFONT exercise_font_large = nullptr;
  HFONT exercise_font_small = nullptr;
  HFONT exercise_font_mono = nullptr;
  HFONT note_font = nullptr;
  HFONT input_font_mono = nullptr;
  HFONT input_font = nullptr;
  HFONT small_ui_font = nullptr;
  HFONT previous_font_mono = nullptr;
  HFONT previous_font_bold = nullptr;
  HFONT previous_note_font = nullptr;
};

struct AppShell {
  HINSTANCE instance = nullptr;
  HistoryStore* history = nullptr;  // none when the history could not be opened
  int has_history_notice = 0;
  std::string history_notice;  // composed in the settled display language
  ExerciseCatalog catalog;
  const KeyboardLayout* layout = nullptr;
  int keyboard_shown = 1;
  MainFonts fonts;
  HWND main_window = nullptr;
  HMENU menu = nullptr;
  HACCEL accelerators = nullptr;
};

extern AppShell g_shell;

// Creates the main window's fonts for the display language (start-up step 12);
// app_delete_fonts releases them.
void app_create_fonts() noexcept;
void app_delete_fonts() noexcept;

// Test seams: when set, the data folder lives in `root` instead of the roaming
// application-data folder, and the built-in exercises are looked for in
// `folder` instead of the executable's folder. Null restores the default.
void app_set_data_root_for_testing(const wchar_t* root);
void app_set_exe_folder_for_testing(const char* utf8_folder);

// The folder of the executable (or its test replacement), UTF-8.
std::string app_exe_folder();
const wchar_t* app_data_root_override();
