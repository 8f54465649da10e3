// Reading and applying a window's place in screen pixels.
#include "widgets/window_place.h"

#include <algorithm>

#include "widgets/ui.h"

namespace {

AreaRect from_rect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

RECT to_rect(const AreaRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

AreaRect work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return from_rect(area);
  }
  return from_rect(info.rcWork);
}

}  // namespace

AreaRect window_work_area_for(const AreaRect& rect) noexcept {
  const RECT r = to_rect(rect);
  return work_area_of(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
}

AreaRect window_work_area(HWND window) noexcept {
  return work_area_of(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

AreaSize window_size_for_client(HWND window, AreaSize client) noexcept {
  RECT r{0, 0, client.width, client.height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                     GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  return {r.right - r.left, r.bottom - r.top};
}

WindowPlacement window_place_read(HWND window) noexcept {
  WindowPlacement kept;
  kept.dpi = ui_dpi();
  kept.maximised = IsZoomed(window) != FALSE;
  RECT now{};
  GetWindowRect(window, &now);
  if (!kept.maximised && !IsIconic(window)) {
    kept.normal = from_rect(now);
    return kept;
  }
  // The rectangle it goes back to is in workspace coordinates, which start
  // at the primary monitor's work area.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  const POINT origin{0, 0};
  const AreaRect primary = work_area_of(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
  const RECT& r = placement.rcNormalPosition;
  kept.normal = {r.left + primary.left, r.top + primary.top, r.right + primary.left,
                 r.bottom + primary.top};
  return kept;
}

bool window_place_apply(HWND window, const std::optional<WindowPlacement>& kept,
                        AreaSize least_client, AreaSize usual_client, HWND anchor) noexcept {
  const AreaSize least = window_size_for_client(window, least_client);
  AreaRect place;
  if (kept) {
    const AreaRect work = window_work_area_for(kept->normal);
    place = window_placement_fit(*kept, work, ui_dpi(), least);
  } else {
    const AreaRect work = window_work_area(anchor != nullptr ? anchor : window);
    RECT anchor_rect{};
    const bool beside = anchor != nullptr && IsWindowVisible(anchor) && !IsIconic(anchor) &&
                        GetWindowRect(anchor, &anchor_rect);
    AreaSize size = window_size_for_client(window, usual_client);
    size.width = std::min(std::max(size.width, least.width), std::max(work.width(), least.width));
    size.height =
        std::min(std::max(size.height, least.height), std::max(work.height(), least.height));
    place = window_placement_centre(size, beside ? from_rect(anchor_rect) : work, work);
  }
  SetWindowPos(window, nullptr, place.left, place.top, place.width(), place.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  return kept && kept->maximised;
}
