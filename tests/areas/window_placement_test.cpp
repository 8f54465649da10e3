// A window's kept place: the setting's text both ways, malformed texts
// refused, and the place fitted onto a work area at another DPI.
#include <gtest/gtest.h>

#include "areas/window_placement.h"

namespace {

TEST(WindowPlacement, TheSettingReadsBackAsWritten) {
  const WindowPlacement p{{-1200, 40, -200, 840}, true, 144};
  const std::string text = window_placement_format(p);
  EXPECT_EQ(text, "-1200,40,1000,800,1,144");
  EXPECT_EQ(window_placement_parse(text), p);
}

TEST(WindowPlacement, MalformedSettingsAreRefused) {
  for (const char* text :
       {"", "1,2,3,4,0", "1,2,3,4,0,96,7", "1,2,0,4,0,96", "1,2,3,-4,0,96", "1,2,3,4,2,96",
        "1,2,3,4,0,20", "1,2,3,4,0,2000", " 1,2,3,4,0,96", "1,2,3,4,0,96 ", "1;2;3;4;0;96",
        "a,2,3,4,0,96", "1,2,300000,4,0,96", "99999999999,2,3,4,0,96"})
    EXPECT_FALSE(window_placement_parse(text).has_value()) << text;
}

TEST(WindowPlacement, FitsOntoTheWorkArea) {
  const AreaRect work{0, 0, 1920, 1040};
  const AreaSize least{800, 600};
  // Inside already: kept as it is.
  EXPECT_EQ(window_placement_fit({{100, 50, 1000, 750}, false, 96}, work, 96, least),
            (AreaRect{100, 50, 1000, 750}));
  // Off the right and bottom (a monitor that is gone): pulled back inside.
  EXPECT_EQ(window_placement_fit({{1500, 900, 2400, 1600}, false, 96}, work, 96, least),
            (AreaRect{1020, 340, 1920, 1040}));
  // Left of the work area, and smaller than the least size.
  EXPECT_EQ(window_placement_fit({{-3000, 10, -2700, 210}, false, 96}, work, 96, least),
            (AreaRect{0, 10, 800, 610}));
  // Larger than the work area: as large as it, at its corner.
  EXPECT_EQ(window_placement_fit({{10, 10, 3000, 3000}, false, 96}, work, 96, least), work);
  // Saved at 144 DPI, now at 96: two thirds of the size.
  EXPECT_EQ(window_placement_fit({{0, 0, 1500, 1200}, false, 144}, work, 96, least),
            (AreaRect{0, 0, 1000, 800}));
  // A work area smaller than the least size: the least size, at its corner.
  const AreaRect small{0, 0, 640, 480};
  EXPECT_EQ(window_placement_fit({{50, 50, 900, 700}, false, 96}, small, 96, least),
            (AreaRect{0, 0, 800, 600}));
}

TEST(WindowPlacement, CentresOnTheAnchorInsideTheWorkArea) {
  const AreaRect work{0, 0, 1366, 728};
  EXPECT_EQ(window_placement_centre({400, 300}, {100, 100, 700, 500}, work),
            (AreaRect{200, 150, 600, 450}));
  // An anchor near the corner: the window stays on the screen.
  EXPECT_EQ(window_placement_centre({600, 400}, {1200, 600, 1366, 728}, work),
            (AreaRect{766, 328, 1366, 728}));
  // Wider than the work area (Weak Spots at 144 DPI on a small screen).
  EXPECT_EQ(window_placement_centre({1575, 900}, work, work), (AreaRect{0, 0, 1575, 900}));
}

}  // namespace
