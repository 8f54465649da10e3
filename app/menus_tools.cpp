// The tool windows behind the main window's commands: their start-up and the
// entry points the commands and the end of a run call.
#include "app/menus_tools.h"

#include <windows.h>

#include <new>
#include <string>

#include "app/app_shell.h"
#include "app/data_folder.h"
#include "app/startup.h"
#include "tools/add_window.h"
#include "tools/history_window.h"
#include "tools/weak_window.h"

namespace {

void show_history_window() {
  history_window_show();
}
void open_weak_spots_window(const char* set_id) {
  weak_window_open(set_id);
}
void open_add_exercises_window() {
  add_window_open();
}
void set_weak_window_layout(const KeyboardLayout* layout) {
  weak_window_set_layout(layout);
}
void refresh_visible_tool_windows() {
  history_window_refresh_if_visible();
  weak_window_refresh_if_visible();
}

// Handed to the Add Exercises window as a callback in tool_windows_init, as open_folder is.
// Neither is part of the hook table, so replacing the hooks does not affect them.
void refresh_catalog(int only_if_changed) {
  refresh_exercise_catalog(only_if_changed);
}
void open_folder() {
  open_my_exercises_folder();
}

// The entries are matched by position, so their order must follow the members of ToolWindowHooks.
constexpr ToolWindowHooks kToolWindows = {
    show_history_window,    open_weak_spots_window,       open_add_exercises_window,
    set_weak_window_layout, refresh_visible_tool_windows,
};

void ignore() {}
void ignore_weak_spots(const char*) {}
void ignore_layout(const KeyboardLayout*) {}

ToolWindowHooks g_hooks = kToolWindows;

}  // namespace

// Reads the instance, main window, history, fonts and layout from g_shell, so those must be set
// before this call.
void tool_windows_init() noexcept {
  const MainFonts& f = g_shell.fonts;
  history_window_init(g_shell.instance, g_shell.main_window, g_shell.history, f.ui_font,
                      f.small_ui_font);
  weak_window_init(g_shell.instance, g_shell.main_window, g_shell.history, f.ui_font,
                   f.small_ui_font);
  weak_window_set_layout(g_shell.layout);
  // This function is noexcept, so an exception leaving it would end the program. Running out of
  // memory is therefore turned into an empty folder, which is passed on below as null.
  std::wstring folder;
  try {
    folder = data_folder_path(L"problems");
  } catch (const std::bad_alloc&) {
    folder.clear();  // the window then works without a folder of its own
  }
  add_window_init(g_shell.instance, g_shell.main_window, f.ui_font, f.small_ui_font,
                  folder.empty() ? nullptr : folder.c_str(), refresh_catalog, open_folder);
}

const ToolWindowHooks& tool_window_hooks() noexcept {
  return g_hooks;
}

void tool_window_hooks_set_for_testing(const ToolWindowHooks* hooks) noexcept {
  if (!hooks) {
    g_hooks = kToolWindows;
    return;
  }
  // The table is copied, so the caller's structure need not outlive the call. Entries left null
  // are then replaced one by one; null for the whole table took the branch above and restored the
  // real windows.
  g_hooks = *hooks;
  if (!g_hooks.show_history) g_hooks.show_history = ignore;
  if (!g_hooks.open_weak_spots) g_hooks.open_weak_spots = ignore_weak_spots;
  if (!g_hooks.open_add_exercises) g_hooks.open_add_exercises = ignore;
  if (!g_hooks.set_weak_layout) g_hooks.set_weak_layout = ignore_layout;
  if (!g_hooks.refresh_visible) g_hooks.refresh_visible = ignore;
}
