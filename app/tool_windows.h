// The tool windows as the application reaches them: created on first use
// with what they need from the context, then shown, refreshed and told of
// layout and category changes through the hooks in force.
#pragma once

#include "app/app_context.h"

// The hooks that reach the real tool windows, with `app` as their context.
ToolWindowHooks tool_windows_default_hooks(AppContext& app) noexcept;

// Through the hooks in force (app.tool_hooks).
void tool_windows_show_history(AppContext& app) noexcept;
void tool_windows_open_weak_spots(AppContext& app, const char* set_id) noexcept;
void tool_windows_open_add_exercises(AppContext& app) noexcept;
void tool_windows_set_layout(AppContext& app) noexcept;
void tool_windows_refresh_visible(AppContext& app) noexcept;

// The scheme in force changed: the tool windows that exist draw in it.
void tool_windows_scheme_changed(AppContext& app) noexcept;

// Hands the catalogue's categories to the weak spots window, when it exists.
void publish_categories(AppContext& app) noexcept;
