// Where top-level windows go: the place of a window read as a kept
// placement (its rectangle when not maximised, maximised or not, its DPI),
// and a kept placement or a first start's size brought onto the work area
// of a monitor.
#pragma once

#include <windows.h>

#include <optional>

#include "areas/window_placement.h"

// The work area of the monitor that holds most of `rect` (or is nearest).
AreaRect window_work_area_for(const AreaRect& rect) noexcept;

// The work area of the monitor `window` is on (or nearest to).
AreaRect window_work_area(HWND window) noexcept;

// The window's size for a client area of `client` with its frame and menu.
AreaSize window_size_for_client(HWND window, AreaSize client) noexcept;

// The window's place now: its rectangle in screen pixels when it is not
// maximised or minimised (the one it goes back to otherwise), and whether
// it is maximised.
WindowPlacement window_place_read(HWND window) noexcept;

// Puts `window` where `kept` says, fitted onto the work area of the monitor
// it was on (the nearest one when that is gone) and at least `least_client`
// large, or, without a kept place, with a client area of `usual_client`
// centred on that of `anchor` (null: the work area). Returns whether the
// window should be shown maximised.
bool window_place_apply(HWND window, const std::optional<WindowPlacement>& kept,
                        AreaSize least_client, AreaSize usual_client, HWND anchor) noexcept;
