// A window's place kept in the settings ("left,top,width,height,maximised,dpi"
// in screen pixels, the size and place of the window when not maximised)
// and brought back onto a work area when it starts again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "areas/main_areas.h"

struct WindowPlacement {
  AreaRect normal;  // the window's rectangle when it is not maximised
  bool maximised = false;
  int dpi = 96;  // of the monitor it was on
  bool operator==(const WindowPlacement&) const = default;
};

// Settings keys of the windows that keep their place.
inline constexpr const char* kMainWindowPlacementKey = "main_window";
inline constexpr const char* kHistoryWindowPlacementKey = "history_window";
inline constexpr const char* kWeakWindowPlacementKey = "weak_window";
inline constexpr const char* kAddWindowPlacementKey = "add_window";

// The setting's text of a placement. Throws std::bad_alloc.
std::string window_placement_format(const WindowPlacement& placement);

// The placement a setting holds; none for anything malformed: not six
// numbers, a size of 0 or less or above 100000, a DPI outside 48-960.
std::optional<WindowPlacement> window_placement_parse(std::string_view text) noexcept;

// Where a saved rectangle goes on a monitor whose work area is `work` and
// whose DPI is `dpi`: its size scaled from the saved DPI, at least
// `minimum` (pixels at `dpi`) and at most the work area, then moved inside
// the work area (its top-left corner winning where it is larger).
AreaRect window_placement_fit(const WindowPlacement& saved, const AreaRect& work, int dpi,
                              AreaSize minimum) noexcept;

// A window of `size` centred on `anchor`, then moved inside `work`.
AreaRect window_placement_centre(AreaSize size, const AreaRect& anchor,
                                 const AreaRect& work) noexcept;
