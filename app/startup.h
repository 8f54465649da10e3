// Start-up of the application, its message loop and its end.
#pragma once

#include <windows.h>

#include <memory>

#include "app/app_context.h"

// Builds the application's context and shows its main window: the language
// override, the random seed, the common controls, the screen DPI, the window
// classes, the diagnostic log, the history, the display language, the
// keyboard preferences, the fonts, the exercise catalogue, the menus, the
// main window. Null when the main window could not be created (everything
// opened so far is closed again).
std::unique_ptr<AppContext> app_startup(HINSTANCE instance, const AppOptions& options) noexcept;

// Runs the message loop until the quit message; returns its exit code.
int app_message_loop(AppContext& app) noexcept;
