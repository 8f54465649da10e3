// The tool-window entry points of the main window's commands. The history,
// weak spots and Add Exercises windows are not linked into the application
// yet, so the default entries do nothing until they are.
#include "app/menus_tools.h"

namespace {

void show_history_window() {}
void open_weak_spots_window(const char*) {}
void open_add_exercises_window() {}
void set_weak_window_layout(const KeyboardLayout*) {}
void refresh_visible_tool_windows() {}

constexpr ToolWindowHooks kToolWindows = {
    show_history_window,    open_weak_spots_window,       open_add_exercises_window,
    set_weak_window_layout, refresh_visible_tool_windows,
};

void ignore() {}
void ignore_weak_spots(const char*) {}
void ignore_layout(const KeyboardLayout*) {}

ToolWindowHooks g_hooks = kToolWindows;

}  // namespace

const ToolWindowHooks& tool_window_hooks() noexcept {
  return g_hooks;
}

void tool_window_hooks_set_for_testing(const ToolWindowHooks* hooks) noexcept {
  if (!hooks) {
    g_hooks = kToolWindows;
    return;
  }
  g_hooks = *hooks;
  if (!g_hooks.show_history) g_hooks.show_history = ignore;
  if (!g_hooks.open_weak_spots) g_hooks.open_weak_spots = ignore_weak_spots;
  if (!g_hooks.open_add_exercises) g_hooks.open_add_exercises = ignore;
  if (!g_hooks.set_weak_layout) g_hooks.set_weak_layout = ignore_layout;
  if (!g_hooks.refresh_visible) g_hooks.refresh_visible = ignore;
}
