// Start-up sequence, the exercise catalogue of the running process, the
// message loop and shut-down.
#pragma once

#include <windows.h>

// Start-up steps 1 to 18: returns the shown main window, or null when it
// could not be created (everything opened so far is then closed again).
HWND app_startup(HINSTANCE instance, const wchar_t* command_line, int show_command) noexcept;

// Runs the message loop until the quit message; returns its exit code.
int app_message_loop() noexcept;

// Step 20 and the release of the process-wide values.
void app_shutdown() noexcept;

void build_exercise_catalog() noexcept;
void refresh_exercise_catalog(int only_if_changed) noexcept;
void open_my_exercises_folder() noexcept;
void publish_categories() noexcept;
