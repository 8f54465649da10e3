// The tool windows as the main window's commands and the end of a run reach
// them: their start-up, and one table of entry points that tests can replace
// to see what was asked.
#pragma once

struct KeyboardLayout;

struct ToolWindowHooks {
  void (*show_history)();                                 // commands 107, 200
  void (*open_weak_spots)(const char* set_id);            // commands 108, 201; null: all categories
  void (*open_add_exercises)();                           // command 205
  void (*set_weak_layout)(const KeyboardLayout* layout);  // after a layout switch
  void (*refresh_visible)();                              // after a recorded run
};

// Start-up: initialises the history, weak spots and Add Exercises windows
// with the instance, the main window as owner, the history store, the fonts,
// the current layout and the learner's exercise folder.
void tool_windows_init() noexcept;

// The hooks in force: the tool windows themselves unless a test replaced them.
const ToolWindowHooks& tool_window_hooks() noexcept;

// Replaces the hooks (entries that are null do nothing); null restores the
// tool windows.
void tool_window_hooks_set_for_testing(const ToolWindowHooks* hooks) noexcept;
