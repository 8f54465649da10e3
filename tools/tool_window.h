// What every tool window (a top-level window whose class name starts with
// "TCTool") shares: its creation with a configuration for its state, the state
// bound on WM_NCCREATE and freed on WM_NCDESTROY, and dialog-style keyboard
// handling (Tab, Enter, Escape) in the message loop.
#pragma once

#include <windows.h>

#include <cwchar>
#include <memory>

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

// On WM_NCCREATE: a new State made from the Config that tool_window_create
// passed, bound to the window. False for a window created without a Config,
// which is then refused; throws std::bad_alloc when there is no memory, which
// the procedure's boundary turns into a refusal too.
template <class State, class Config>
bool tool_window_bind_state(HWND window, LPARAM nccreate_lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(nccreate_lparam);
  const auto* config = static_cast<const Config*>(create->lpCreateParams);
  if (config == nullptr) return false;
  auto state = std::make_unique<State>(*config);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  return true;
}

// The state bound to `window`; null before WM_NCCREATE and after WM_NCDESTROY.
template <class State>
State* tool_window_state(HWND window) noexcept {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The state of `window` when it is of class `class_name`, else null: what the
// public functions use, so that a wrong or stale handle does nothing.
template <class State>
State* tool_window_state_of_class(HWND window, const wchar_t* class_name) noexcept {
  if (window == nullptr) return nullptr;
  wchar_t name[32] = {};
  if (GetClassNameW(window, name, 32) == 0 || std::wcscmp(name, class_name) != 0) return nullptr;
  return tool_window_state<State>(window);
}

// On WM_NCDESTROY: frees the state and unbinds it.
template <class State>
void tool_window_free_state(HWND window) noexcept {
  std::unique_ptr<State> state(tool_window_state<State>(window));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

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
