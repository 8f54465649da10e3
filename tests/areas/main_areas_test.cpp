// The main window's areas at 96 and 144 DPI and at three sizes: nothing
// overlaps or leaves the client area, every text gets the width it asked
// for, the panel and the keyboard grow with the window, and the text and
// the input box stay in place whatever the category shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/main_areas.h"

namespace {

// Lays out the main window from fixed text measurements and checks the resulting rectangles.
// english() builds the input, three_sizes() derives the client sizes from that same input, and
// main_areas_compute() turns both into the areas that the tests compare or hand to faults(). The
// least and usual sizes depend on the input's flags and text widths, so a test sets those first,
// then asks for a size, then copies it into client_width and client_height. The table below is
// indexed by area number, so its order has to follow the MainArea enumeration; it only serves the
// failure messages.
const char* const kNames[MainAreaCount] = {
    "category label", "category list",   "mode label",  "mode list",      "judge label",
    "judge list",     "Start",           "Stop",        "input label",    "input list",
    "status line",    "keyboard toggle", "guided rows", "exercise panel", "input box",
    "previous panel", "keyboard view",   "result area", "review",         "discard",
    "history",        "weak spots"};

// closed() trims just these areas. A drop-down list missing here would be judged with its opened
// part and reported as overlapping whatever lies below it.
bool is_list(int area) {
  return area == AreaCategoryList || area == AreaModeList || area == AreaJudgeList ||
         area == AreaInputList;
}

// What the window measures for English texts, at 96 DPI, scaled.
MainAreaInput english(int dpi) {
  MainAreaInput in;
  in.dpi = dpi;
  // Every measure goes through the same rounding as the layout: 19 at 144 DPI is 28.5 and becomes
  // 29.
  auto S = [dpi](int v) { return area_scale(v, dpi); };
  const std::pair<MainArea, int> widths[] = {{AreaCategoryLabel, 62},   {AreaCategoryList, 206},
                                             {AreaModeLabel, 40},       {AreaModeList, 118},
                                             {AreaJudgeLabel, 44},      {AreaJudgeList, 126},
                                             {AreaStart, 64},           {AreaStop, 64},
                                             {AreaInputLabel, 42},      {AreaInputList, 168},
                                             {AreaKeyboardToggle, 112}, {AreaReviewButton, 168},
                                             {AreaDiscardButton, 150},  {AreaHistoryButton, 90},
                                             {AreaWeakButton, 116}};
  for (const auto& [area, width] : widths) in.text_width[area] = S(width);
  in.ui_line = S(19);
  in.exercise_line = S(35);
  in.coming_line = S(24);
  in.input_line = S(24);
  in.note_line = S(19);
  in.previous_line = S(17);
  in.hint_line = S(17);
  return in;
}

// The closed height of a drop-down list: its rectangle includes the list.
AreaRect closed(const MainAreas& a, int area, int dpi) {
  AreaRect r = a.rect[area];
  // 24 at 96 DPI and 36 at 144 DPI, counted from the top, which the opened part does not move.
  if (is_list(area)) r.bottom = r.top + area_scale(24, dpi);
  return r;
}

// Returns one message per broken rule, so an empty vector means a good layout. Hidden areas are
// skipped both as the first and as the second of a pair.
std::vector<std::string> faults(const MainAreaInput& in, const MainAreas& a) {
  std::vector<std::string> out;
  // A client below the minimum is laid out at the minimum, so the bounds are the larger of the two
  // in each direction.
  const int width = std::max(in.client_width, main_areas_minimum(in).width);
  const int height = std::max(in.client_height, main_areas_minimum(in).height);
  for (int i = 0; i < MainAreaCount; ++i) {
    if (!a.shown[i]) continue;
    const AreaRect r = closed(a, i, in.dpi);
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.width() <= 0 ||
        r.height() <= 0)
      out.push_back(std::string(kNames[i]) + " outside the client area or empty");
    if (r.width() < in.text_width[i])
      out.push_back(std::string(kNames[i]) + " narrower than its text");
    // Starting at i + 1 tests each pair once and never an area against itself.
    for (int j = i + 1; j < MainAreaCount; ++j) {
      if (!a.shown[j]) continue;
      const AreaRect s = closed(a, j, in.dpi);
      // The comparisons are strict, so touching edges are no overlap: an area ending at 100 and
      // the next starting at 100 give 100 < 100, which is false.
      if (r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom)
        out.push_back(std::string(kNames[i]) + " overlaps " + kNames[j]);
    }
  }
  return out;
}

// The name is more than a label for messages: two tests compare it with "maximised" and "minimum"
// to choose what they check, so a new name has to be changed there too.
struct Sized {
  const char* name;
  AreaSize size;
};

// The order runs from small to large, and the growth test compares each size with the one before
// it.
std::vector<Sized> three_sizes(const MainAreaInput& in) {
  // At 96 DPI this is 1900 and at 144 DPI 2850, both under the cap of 2880, which only takes
  // effect at a higher DPI.
  const int large = area_scale(1900, in.dpi) > 2880 ? 2880 : area_scale(1900, in.dpi);
  return {{"minimum", main_areas_minimum(in)},
          {"default", main_areas_default(in)},
          {"maximised", {large, area_scale(1000, in.dpi)}}};
}

TEST(MainAreas, NothingOverlapsOrLeavesTheWindowAtThreeSizes) {
  for (int dpi : {96, 144}) {
    // The four low bits switch one feature each, which covers all 16 combinations. Variant 10 is 8
    // + 2: guided rows together with the input row.
    for (int variant = 0; variant < 16; ++variant) {
      MainAreaInput in = english(dpi);
      in.has_notes = variant & 1;
      in.input_row = variant & 2;
      in.discard_shown = variant & 4;
      in.guide_height = variant & 8 ? area_scale(120, dpi) : 0;  // guided mode's rows
      // Called inside the variant loop because the least and usual sizes change with the flags
      // just set.
      for (const Sized& s : three_sizes(in)) {
        in.client_width = s.size.width;
        in.client_height = s.size.height;
        const std::vector<std::string> found = faults(in, main_areas_compute(in));
        // All faults of one layout go into one message, so a single failure shows the whole
        // picture.
        std::string all;
        for (const std::string& f : found) all += "\n  " + f;
        EXPECT_TRUE(found.empty()) << dpi << " DPI, " << s.name << ", variant " << variant << all;
      }
    }
  }
}

TEST(MainAreas, PanelAndKeyboardGrowWithTheWindowAndTheKeysKeepTheirShape) {
  for (int dpi : {96, 144}) {
    MainAreaInput in = english(dpi);
    // Both heights start at 0, so the first size already has to give the panel and the keyboard
    // some height. After that they hold the values of the previous size.
    int panel = 0;
    int keyboard = 0;
    for (const Sized& s : three_sizes(in)) {
      in.client_width = s.size.width;
      in.client_height = s.size.height;
      const MainAreas a = main_areas_compute(in);
      const AreaRect kb = a.rect[AreaKeyboardView];
      // From the least size to the usual one the keyboard gives way first.
      if (std::string(s.name) == "maximised") {
        EXPECT_GT(a.rect[AreaExercisePanel].height(), panel) << dpi << " " << s.name;
      } else {
        EXPECT_GE(a.rect[AreaExercisePanel].height(), panel) << dpi << " " << s.name;
      }
      EXPECT_GT(kb.height(), keyboard) << dpi << " " << s.name;
      // Keys never wider than the view: the height is at most what the width gives.
      EXPECT_LE(kb.height(), main_areas_keyboard_natural(in, kb.width())) << s.name;
      panel = a.rect[AreaExercisePanel].height();
      keyboard = kb.height();
    }
  }
}

TEST(MainAreas, TextAndInputBoxStayWhateverTheCategoryShows) {
  for (int dpi : {96, 144}) {
    MainAreaInput in = english(dpi);
    // The sizes are computed once, before the loop changes any flag, so all variants are compared
    // in the same client area.
    for (const Sized& s : three_sizes(in)) {
      if (std::string(s.name) == "minimum") continue;  // there the keyboard has nothing to give
      in.client_width = s.size.width;
      in.client_height = s.size.height;
      // The previous size ended with variant 7, which left all three flags on, so they are cleared
      // before the plain layout is taken.
      in.has_notes = in.input_row = in.discard_shown = false;
      const MainAreas plain = main_areas_compute(in);
      for (int variant = 1; variant < 8; ++variant) {
        in.has_notes = variant & 1;
        in.input_row = variant & 2;
        in.discard_shown = variant & 4;
        const MainAreas other = main_areas_compute(in);
        EXPECT_EQ(other.rect[AreaExercisePanel], plain.rect[AreaExercisePanel]) << s.name;
        EXPECT_EQ(other.rect[AreaInputBox], plain.rect[AreaInputBox]) << s.name;
        // Only the top is compared; the other edges of the status line are not held to the plain
        // layout.
        EXPECT_EQ(other.rect[AreaStatusLine].top, plain.rect[AreaStatusLine].top);
      }
    }
  }
}

// Guided mode's rows stand where the hidden previous exercise keeps its
// room, so that the least window fits a smaller screen, and they widen it.
TEST(MainAreas, GuidedRowsTakeTheRoomOfTheHiddenNotesAndWidenTheLeastWindow) {
  for (int dpi : {96, 144}) {
    auto S = [dpi](int v) { return area_scale(v, dpi); };
    MainAreaInput in = english(dpi);
    const AreaSize plain = main_areas_minimum(in);
    // At 96 DPI this is max(36, 2 * 17 + 2) + 6 = 42. At 144 DPI the line of 17 rounds to 26, so
    // it is max(54, 55) + 9 = 64.
    const int previous_row = std::max(S(36), 2 * in.previous_line + S(2)) + S(6);
    in.guide_height = S(120);
    // At 96 DPI the least height grows by 120 + 6 - 42 = 84, not by the full 126, because the
    // plain minimum already holds the previous exercise's row.
    EXPECT_EQ(main_areas_minimum(in).height, plain.height + S(120) + S(6) - previous_row);
    in.has_notes = true;  // shown notes still have their row
    EXPECT_EQ(main_areas_minimum(in).height, plain.height + S(120) + S(6));
    EXPECT_EQ(main_areas_minimum(in).width, plain.width);
    in.guide_width = plain.width;
    // Guided rows as wide as the whole plain window need a margin of 20 on both sides, so at 96
    // DPI the window becomes 40 wider.
    EXPECT_EQ(main_areas_minimum(in).width, plain.width + 2 * S(20));
  }
}

TEST(MainAreas, TheUsualWindowIs800WideWithTheUsualKeyboard) {
  MainAreaInput in = english(96);
  const AreaSize usual = main_areas_default(in);
  EXPECT_EQ(usual.width, 800);
  in.client_width = usual.width;
  in.client_height = usual.height;
  const MainAreas a = main_areas_compute(in);
  EXPECT_EQ(a.rect[AreaKeyboardView].height(), 210);
  EXPECT_EQ(a.keyboard_height, 210);
  // 70 + 19 + 48 + 8 = 145: two lines of 35, one of 19, two of 24, and 8 more.
  EXPECT_EQ(a.rect[AreaExercisePanel].height(), 2 * 35 + 19 + 2 * 24 + 8);
  // Wider texts widen the usual window rather than cut them.
  in.text_width[AreaCategoryList] = 400;
  EXPECT_GT(main_areas_default(in).width, 800);
  // Once the texts need more than 800, the usual width is the least width and nothing is added to
  // it.
  EXPECT_EQ(main_areas_default(in).width, main_areas_minimum(in).width);
}

TEST(MainAreas, ASmallerClientGetsTheMinimumLayout) {
  MainAreaInput in = english(96);
  const AreaSize least = main_areas_minimum(in);
  in.client_width = least.width;
  in.client_height = least.height;
  const MainAreas at_least = main_areas_compute(in);
  in.client_width = least.width / 2;
  in.client_height = 10;
  const MainAreas smaller = main_areas_compute(in);
  // Hidden areas are compared as well, since there is no check of shown[] here.
  for (int i = 0; i < MainAreaCount; ++i) EXPECT_EQ(smaller.rect[i], at_least.rect[i]) << kNames[i];
}

TEST(MainAreas, TheKeyboardSlidesAndThePanelTakesItsRoom) {
  MainAreaInput in = english(96);
  const AreaSize usual = main_areas_default(in);
  in.client_width = usual.width;
  in.client_height = usual.height;
  const MainAreas shown = main_areas_compute(in);
  // The value is the fraction of the keyboard that is out: 0.5 of the usual 210 gives the 105
  // expected below, and 0 hides the area altogether.
  in.keyboard_shown = 0.5;
  const MainAreas half = main_areas_compute(in);
  in.keyboard_shown = 0;
  const MainAreas hidden = main_areas_compute(in);
  EXPECT_EQ(half.rect[AreaKeyboardView].height(), 105);
  EXPECT_FALSE(hidden.shown[AreaKeyboardView]);
  // The panel takes exactly what the keyboard gives up: 145 + 210 = 355.
  EXPECT_EQ(hidden.rect[AreaExercisePanel].height(),
            shown.rect[AreaExercisePanel].height() + shown.rect[AreaKeyboardView].height());
  EXPECT_EQ(hidden.keyboard_height, shown.keyboard_height);  // what it slides back to
  EXPECT_EQ(hidden.rect[AreaResultArea], shown.rect[AreaResultArea]);
}

TEST(MainAreas, ListsAreAsWideAsTheirWidestEntry) {
  MainAreaInput in = english(96);
  in.client_width = 800;
  in.client_height = main_areas_default(in).height;
  const MainAreas a = main_areas_compute(in);
  for (MainArea list : {AreaCategoryList, AreaModeList, AreaJudgeList})
    EXPECT_EQ(a.rect[list].width(), in.text_width[list]) << kNames[list];
  EXPECT_LT(a.rect[AreaJudgeList].right, a.rect[AreaStart].left);
  // Stop ends 10 pixels before the right edge of the 800-pixel client.
  EXPECT_EQ(a.rect[AreaStop].right, 790);
}

// The review button comes with notes, and with the replay of a run with
// errors; Discard moves over for it.
TEST(MainAreas, TheReviewButtonShowsForNotesOrAReplay) {
  for (const bool notes : {false, true}) {
    for (const bool replay : {false, true}) {
      MainAreaInput in = english(96);
      in.has_notes = notes;
      in.has_replay = replay;
      in.discard_shown = true;
      // Taken after the flags are set, so that the window is the usual one for this combination.
      const AreaSize size = main_areas_default(in);
      in.client_width = size.width;
      in.client_height = size.height;
      const MainAreas a = main_areas_compute(in);
      EXPECT_EQ(a.shown[AreaReviewButton], notes || replay) << notes << replay;
      EXPECT_EQ(a.shown[AreaPreviousPanel], notes);
      // Both sides are booleans: Discard lies to the right of the review button exactly when that
      // button is shown.
      EXPECT_EQ(a.rect[AreaDiscardButton].left > a.rect[AreaReviewButton].right, notes || replay);
    }
  }
}

TEST(AreaScale, RoundsAsMulDiv) {
  EXPECT_EQ(area_scale(100, 144), 150);
  EXPECT_EQ(area_scale(1, 144), 2);  // 1.5 rounds away from zero
  // -1.5 also goes away from zero; adding a half and truncating would give -1.
  EXPECT_EQ(area_scale(-1, 144), -2);
  EXPECT_EQ(area_scale(7, 120), 9);  // 8.75
  EXPECT_EQ(area_scale(800, 96), 800);
}

}  // namespace
