// The main window's layout as a table of areas: where each control goes for
// a client size, a DPI, the fonts' line heights at the learner's text size
// and the few things that change what is shown. Portable; the window
// measures its texts and fonts, asks for the areas and only applies them.
//
// Top to bottom the window holds rows: the choosers with Start and Stop;
// the options row (the Input chooser, the status line, the keyboard
// toggle); then the middle rows (middle_rows in main_areas.cpp): the
// exercise panel, the input box, the previous exercise (categories with
// notes) and the keyboard; at the bottom the result area and the buttons.
// The exercise panel and the keyboard share what the others leave. Nothing
// depends on whether a run is going, and the panel's height not on the
// category, so the text and the input box stay in place from Start to the
// result, for every category and input method.
//
// To add something: give it an area below, and either a middle row of its
// own (with its height and when it is shown) or a place in a row's placer.
#pragma once

#include <array>
#include <cstdint>

struct AreaRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const noexcept { return right - left; }
  int height() const noexcept { return bottom - top; }
  bool operator==(const AreaRect&) const = default;
};

enum MainArea : std::uint8_t {
  AreaCategoryLabel,
  AreaCategoryList,
  AreaModeLabel,
  AreaModeList,
  AreaJudgeLabel,
  AreaJudgeList,
  AreaStart,
  AreaStop,
  AreaInputLabel,
  AreaInputList,
  AreaStatusLine,
  AreaKeyboardToggle,
  AreaGuide,  // guided mode's rows (settings, key set, line), placed by the guide
  AreaExercisePanel,
  AreaInputBox,
  AreaPreviousPanel,
  AreaKeyboardView,
  AreaResultArea,
  AreaReviewButton,
  AreaDiscardButton,
  AreaHistoryButton,
  AreaWeakButton,
  MainAreaCount,
};

struct MainAreaInput {
  int client_width = 0;  // pixels
  int client_height = 0;
  int dpi = 96;  // of the window's monitor; every 96-DPI number is scaled by it
  // The width each label and button needs for its own text, and each list
  // for its widest entry beside its arrow, in pixels (0 for the others).
  std::array<int, MainAreaCount> text_width{};
  // Line heights in pixels of the fonts in use, at the learner's text size.
  int ui_line = 0;
  int exercise_line = 0;  // the largest exercise font
  int coming_line = 0;    // the coming exercises' font
  int input_line = 0;
  int note_line = 0;
  int previous_line = 0;
  int hint_line = 0;           // the keyboard's hint line
  int guide_height = 0;        // guided mode's rows above the panel; 0 outside it
  int guide_width = 0;         // the least width of guided mode's rows
  bool input_row = false;      // the Input chooser is shown (Japanese exercises)
  bool has_notes = false;      // the previous exercise and the review button are shown
  bool has_replay = false;     // the review button is shown: the last run had errors
  bool discard_shown = false;  // a short run may be discarded
  double keyboard_shown = 1;   // 0 hidden to 1 shown, in between while it slides
};

struct MainAreas {
  std::array<AreaRect, MainAreaCount> rect{};
  std::array<bool, MainAreaCount> shown{};
  int keyboard_height = 0;  // pixels the keyboard has when fully shown
};

struct AreaSize {
  int width = 0;
  int height = 0;
  bool operator==(const AreaSize&) const = default;
};

// `value` at 96 DPI scaled to `dpi`, rounded as MulDiv rounds.
int area_scale(int value, int dpi) noexcept;

// Every area for the input's client size. A client smaller than
// main_areas_minimum gets the minimum's layout (the window then clips it).
MainAreas main_areas_compute(const MainAreaInput& input) noexcept;

// The smallest client area in which nothing overlaps and every text fits
// (the client size of the input is ignored). The keyboard counts as shown.
AreaSize main_areas_minimum(const MainAreaInput& input) noexcept;

// The client size of a first start: 800 pixels wide at 96 DPI (wider when
// the texts need it) and tall enough for the usual panel and keyboard.
AreaSize main_areas_default(const MainAreaInput& input) noexcept;

// Height of the keyboard view that shows keys of a 15 x 5 layout as wide as
// `width` with its hint band below.
int main_areas_keyboard_natural(const MainAreaInput& input, int width) noexcept;
