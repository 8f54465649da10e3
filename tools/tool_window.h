// Dialog-style keyboard handling (Tab, Enter, Escape) shared by every tool
// window, i.e. every top-level window whose class name starts with "TCTool".
#pragma once

#include <windows.h>

// Hands `message` to the dialog-message processing of its tool window when it
// belongs to one; nonzero when the message was consumed. The message loop
// calls it for every message the main window's accelerators did not take.
int tool_window_dialog_message(MSG* message) noexcept;
