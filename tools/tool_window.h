// What every tool window (a top-level window whose class name starts with
// "TCTool") shares: its creation with a configuration for its state (bound
// with ui_bind_state_from_config), and dialog-style keyboard handling (Tab,
// Enter, Escape) in the message loop.
#pragma once

#include <windows.h>

#include <string>

#include "appearance/color_scheme.h"
#include "areas/main_areas.h"

struct HistoryStore;

// What a tool window is made of.
struct ToolWindowClass {
  const wchar_t* name;  // "TCTool..."
  WNDPROC procedure;    // noexcept, through ui_procedure_boundary
  int client_width;     // at 96 DPI
  int client_height;
};

// Registers the class once (icon resource 1, arrow cursor) and creates the
// window hidden, resizable and maximisable, owned by `owner`, with a client
// area scaled from 96 DPI. `config` reaches WM_NCCREATE as lpCreateParams.
// Null when the class cannot be registered or the window refused to be
// created.
HWND tool_window_create(HINSTANCE instance, const ToolWindowClass& window_class, HWND owner,
                        const char* title_utf8, const void* config) noexcept;

// WM_GETMINMAXINFO of a window without a frame: as large as its texts make
// it, even beyond a small screen, so the system must not shrink it.
void tool_window_on_minmax_info(MINMAXINFO* info) noexcept;

// What a tool window's frame keeps beside its controls: the client size its
// texts need (its least size, which its layout sets), where its place is
// kept (the history's settings under `place_key`; without a history it is
// not kept), and the colours it is drawn in.
struct ToolWindowFrame {
  HistoryStore* history = nullptr;
  const char* place_key = nullptr;
  const ColorScheme* scheme = nullptr;  // null: the light scheme
  AreaSize least{};                     // pixels
  AreaSize usual{};                     // of a first start; 0: the least size
  std::string kept;                     // the place's setting as last read or written
  bool placed = false;                  // shown at its kept or first place already
  bool maximised = false;               // as the latest WM_SIZE said
  HBRUSH back_brush = nullptr;          // of back_color, made when first needed
  COLORREF back_color = 0;
  ToolWindowFrame() = default;
  ToolWindowFrame(const ToolWindowFrame&) = delete;
  ToolWindowFrame& operator=(const ToolWindowFrame&) = delete;
  ~ToolWindowFrame();
};

// The frame's share of the window procedure: the least size
// (WM_GETMINMAXINFO), the window's background in the scheme's colour
// (WM_ERASEBKGND), the kept place (when sizing or moving ends, on
// maximising and restoring, when the window is hidden). True, with the
// answer in *result, when the message is the frame's alone.
bool tool_window_frame_message(HWND window, ToolWindowFrame& frame, UINT message, WPARAM wparam,
                               LPARAM lparam, LRESULT* result) noexcept;

// A placed window smaller than its least size (its texts grew) grows to it;
// a maximised one keeps its size.
void tool_window_keep_least(HWND window, const ToolWindowFrame& frame) noexcept;

// The client size to lay the controls out in: the window's, but at least the
// least size (a window held smaller shows the top left part).
AreaSize tool_window_layout_size(HWND window, const ToolWindowFrame& frame) noexcept;

// WM_CTLCOLORSTATIC: `text` from the frame's scheme on its background; the
// brush to answer with.
LRESULT tool_window_static_color(ToolWindowFrame& frame, HDC dc, ColorRole text) noexcept;

// Shows a hidden tool window: the first time where its place was kept (on the
// work area of the monitor it was on) or at its usual size (the least when
// none is set) centred over `owner`, always inside the work area; restores a minimised one and
// brings it to the front.
void tool_window_present(HWND window, HWND owner, ToolWindowFrame& frame) noexcept;

// The same for a window without a frame: centred over `owner` each time it
// is shown.
void tool_window_present(HWND window, HWND owner) noexcept;

// Hands `message` to the dialog-message processing of its tool window when it
// belongs to one; nonzero when the message was consumed. The message loop
// calls it for every message the main window's accelerators did not take.
int tool_window_dialog_message(MSG* message) noexcept;
