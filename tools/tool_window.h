// What every tool window (a top-level window whose class name starts with
// "TCTool") shares: its creation with a configuration for its state (bound
// with ui_bind_state_from_config), and dialog-style keyboard handling (Tab,
// Enter, Escape) in the message loop.
#pragma once

#include <windows.h>

// What a tool window is made of.
struct ToolWindowClass {
  const wchar_t* name;  // "TCTool..."
  WNDPROC procedure;    // noexcept, through ui_procedure_boundary
  int client_width;     // at 96 DPI
  int client_height;
};

// Registers the class once (icon resource 1, arrow cursor, button-face
// background) and creates the window hidden, with a fixed-size caption, owned
// by `owner`, with a client area scaled from 96 DPI. `config` reaches
// WM_NCCREATE as lpCreateParams. Null when the class cannot be registered or
// the window refused to be created.
HWND tool_window_create(HINSTANCE instance, const ToolWindowClass& window_class, HWND owner,
                        const char* title_utf8, const void* config) noexcept;

// WM_GETMINMAXINFO: a tool window is as large as its texts make it, even
// beyond a small screen (whose work area then shows its top left part), so
// the system must not shrink it to the screen's size.
void tool_window_on_minmax_info(MINMAXINFO* info) noexcept;

// Shows a hidden tool window centred over `owner` (inside the work area),
// restores a minimised one and brings it to the front.
void tool_window_present(HWND window, HWND owner) noexcept;

// Hands `message` to the dialog-message processing of its tool window when it
// belongs to one; nonzero when the message was consumed. The message loop
// calls it for every message the main window's accelerators did not take.
int tool_window_dialog_message(MSG* message) noexcept;
