// The main window's rows and the places inside them (see the header).
#include "areas/main_areas.h"

#include <algorithm>
#include <cmath>

namespace {

// The keyboard layouts are 15 key units wide and 5 high.
constexpr int kKeyboardUnitsWide = 15;
constexpr int kKeyboardUnitsHigh = 5;

// 96-DPI numbers of the layout.
constexpr int kMargin = 20;          // left and right of the full-width rows
constexpr int kChoosersHeight = 46;  // the choosers' row
constexpr int kOptionsHeight = 34;   // the options row
constexpr int kGap = 6;              // between the rows of the middle
constexpr int kInputBoxLeast = 84;
constexpr int kPreviousLeast = 36;
constexpr int kResultHeight = 74;
constexpr int kBottomHeight = 124;  // from the result area's top to the window's bottom
constexpr int kKeyboardUsual = 210;
constexpr int kKeyboardLeast = 130;
constexpr int kHintBandLeast = 26;
constexpr int kClientWidthUsual = 800;
constexpr int kListLeast = 60;
constexpr int kStatusLeast = 160;
constexpr int kPanelLeastWidth = 420;

class Scale {
 public:
  explicit Scale(int dpi) : dpi_(dpi > 0 ? dpi : 96) {}
  int operator()(int value) const { return area_scale(value, dpi_); }

 private:
  int dpi_;
};

// The rows between the options row and the result area, top to bottom: the
// table a new row joins. The panel and the keyboard share what the other
// rows leave (their height here is 0); a row not shown takes no room.
enum RowHeight : std::uint8_t { RowFixed, RowPanel, RowKeyboard };

struct MiddleRow {
  MainArea area;
  RowHeight kind;
  int height;  // pixels, for RowFixed
  bool shown;
};

constexpr int kMiddleRowCount = 5;

std::array<MiddleRow, kMiddleRowCount> middle_rows(const MainAreaInput& in, const Scale& S) {
  const int input_box = std::max(S(kInputBoxLeast), 3 * in.input_line + 2 * S(kGap));
  const int previous = std::max(S(kPreviousLeast), 2 * in.previous_line + S(2));
  return {{
      {AreaGuide, RowFixed, in.guide_height, in.guide_height > 0},
      {AreaExercisePanel, RowPanel, 0, true},
      {AreaInputBox, RowFixed, input_box, true},
      {AreaPreviousPanel, RowFixed, previous, in.has_notes},
      {AreaKeyboardView, RowKeyboard, 0, true},
  }};
}

// The height of the rows the panel and the keyboard do not share: those
// above the middle, the fixed middle rows with the gap after each (those
// shown only sometimes, like the previous exercise, when `every_row`), the
// bottom.
int fixed_height(const MainAreaInput& in, const Scale& S, bool every_row) {
  int height = S(kChoosersHeight) + S(kOptionsHeight) + S(4) + S(kBottomHeight);
  for (const MiddleRow& row : middle_rows(in, S)) {
    if (row.kind == RowFixed && (row.shown || (every_row && row.height > 0)))
      height += row.height + S(kGap);
  }
  return height + S(kGap);  // after the panel
}

// The rows that are always shown, which fix the panel's height.
int always_fixed_height(const MainAreaInput& in, const Scale& S) {
  int height = S(kChoosersHeight) + S(kOptionsHeight) + S(4) + S(kBottomHeight) + S(kGap);
  for (const MiddleRow& row : middle_rows(in, S)) {
    if (row.kind == RowFixed && row.area != AreaPreviousPanel && row.shown)
      height += row.height + S(kGap);
  }
  return height;
}

// The panel holds the current exercise (two lines of its largest font) with
// its note, then the coming exercises: two of them usually, one at least.
int panel_usual(const MainAreaInput& in, const Scale& S) {
  return 2 * in.exercise_line + in.note_line + 2 * in.coming_line + S(8);
}

int panel_least(const MainAreaInput& in, const Scale& S) {
  return 2 * in.exercise_line + in.note_line + in.coming_line + S(8);
}

int hint_band(const MainAreaInput& in, const Scale& S) {
  return std::max(S(kHintBandLeast), in.hint_line + S(10));
}

// The choosers' row: labels as wide as their texts, Start and Stop at the
// right, the lists as wide as their widest entries where there is room, else
// sharing the room in proportion to those widths.
struct TopRow {
  int labels = 0;
  int lists = 0;  // the lists at their wanted widths
  int buttons = 0;
  int width() const { return labels + lists + buttons; }
};

constexpr MainArea kLabels[3] = {AreaCategoryLabel, AreaModeLabel, AreaJudgeLabel};
constexpr MainArea kLists[3] = {AreaCategoryList, AreaModeList, AreaJudgeList};
constexpr int kListDrops[3] = {400, 200, 200};  // with the dropped list

int wanted(const MainAreaInput& in, MainArea area, int least) {
  return std::max(in.text_width[area], least);
}

TopRow top_row(const MainAreaInput& in, const Scale& S) {
  TopRow t;
  for (int i = 0; i < 3; ++i) {
    t.labels += wanted(in, kLabels[i], S(36));
    t.lists += wanted(in, kLists[i], S(kListLeast));
  }
  // Margins, the gaps after the first two lists and before Start, Start, Stop.
  t.buttons = S(kMargin) + 2 * S(12) + S(10) + wanted(in, AreaStart, S(64)) + S(4) +
              wanted(in, AreaStop, S(64)) + S(10);
  return t;
}

void place_top_row(const MainAreaInput& in, const Scale& S, int width, MainAreas& out) {
  const int stop = wanted(in, AreaStop, S(64));
  const int start = wanted(in, AreaStart, S(64));
  const int stop_x = width - S(10) - stop;
  const int start_x = stop_x - S(4) - start;
  out.rect[AreaStart] = {start_x, S(12), start_x + start, S(12) + S(30)};
  out.rect[AreaStop] = {stop_x, S(12), stop_x + stop, S(12) + S(30)};
  const TopRow t = top_row(in, S);
  const int room = start_x - S(10) - 2 * S(12) - S(kMargin) - t.labels;
  int x = S(kMargin);
  for (int i = 0; i < 3; ++i) {
    const int label = wanted(in, kLabels[i], S(36));
    const int list_wanted = wanted(in, kLists[i], S(kListLeast));
    const int list =
        room >= t.lists ? list_wanted : std::max(S(kListLeast), room * list_wanted / t.lists);
    out.rect[kLabels[i]] = {x, S(19), x + label, S(19) + S(20)};
    x += label;
    out.rect[kLists[i]] = {x, S(14), x + list, S(14) + S(kListDrops[i])};
    x += list + (i < 2 ? S(12) : S(10));
  }
}

// The options row: the Input chooser at the left when shown, the status
// line in the middle, the keyboard toggle at the right.
int options_least(const MainAreaInput& in, const Scale& S) {
  const int chooser =
      in.text_width[AreaInputLabel] + wanted(in, AreaInputList, S(kListLeast)) + S(12);
  return 2 * S(kMargin) + chooser + S(kStatusLeast) + S(8) + wanted(in, AreaKeyboardToggle, S(124));
}

void place_options_row(const MainAreaInput& in, const Scale& S, int width, int top,
                       MainAreas& out) {
  int x = S(kMargin);
  if (in.input_row) {
    const int label = wanted(in, AreaInputLabel, S(36));
    const int list = wanted(in, AreaInputList, S(kListLeast));
    out.rect[AreaInputLabel] = {x, top + S(5), x + label, top + S(5) + S(20)};
    out.shown[AreaInputLabel] = true;
    x += label;
    out.rect[AreaInputList] = {x, top, x + list, top + S(200)};
    out.shown[AreaInputList] = true;
    x += list + S(12);
  }
  const int toggle = wanted(in, AreaKeyboardToggle, S(124));
  const int toggle_x = width - S(kMargin) - toggle;
  out.rect[AreaKeyboardToggle] = {toggle_x, top + S(1), toggle_x + toggle, top + S(1) + S(26)};
  const int line = std::max(S(22), in.ui_line + S(2));
  out.rect[AreaStatusLine] = {x, top + S(4), toggle_x - S(8), top + S(4) + line};
}

int bottom_row_least(const MainAreaInput& in, const Scale& S) {
  return S(14) + wanted(in, AreaReviewButton, S(180)) + S(6) +
         wanted(in, AreaDiscardButton, S(180)) + S(24) + wanted(in, AreaHistoryButton, S(120)) +
         S(6) + wanted(in, AreaWeakButton, S(126)) + S(12);
}

// The result area and the buttons under it, from `top` to the bottom.
void place_bottom(const MainAreaInput& in, const Scale& S, int width, int height, MainAreas& out) {
  out.rect[AreaResultArea] = {S(kMargin), height - S(kBottomHeight) + S(4), width - S(kMargin),
                              height - S(kBottomHeight) + S(4) + S(kResultHeight)};
  const int y = height - S(42);
  const int review = wanted(in, AreaReviewButton, S(180));
  const int discard = wanted(in, AreaDiscardButton, S(180));
  const int weak = wanted(in, AreaWeakButton, S(126));
  const int history = wanted(in, AreaHistoryButton, S(120));
  out.rect[AreaReviewButton] = {S(14), y, S(14) + review, y + S(32)};
  const bool review_shown = in.has_notes || in.has_replay;
  out.shown[AreaReviewButton] = review_shown;
  const int discard_x = S(14) + (review_shown ? review + S(6) : 0);
  out.rect[AreaDiscardButton] = {discard_x, y, discard_x + discard, y + S(32)};
  out.shown[AreaDiscardButton] = in.discard_shown;
  const int weak_x = width - S(12) - weak;
  out.rect[AreaWeakButton] = {weak_x, y, weak_x + weak, y + S(32)};
  const int history_x = weak_x - S(6) - history;
  out.rect[AreaHistoryButton] = {history_x, y, history_x + history, y + S(32)};
}

// The keyboard's height when fully shown, out of `room` shared with the
// panel: the usual heights first, the keyboard giving way down to its least
// and then the panel; beyond the usual heights both grow alike, the
// keyboard no further than keys as wide as the window.
int keyboard_share(const MainAreaInput& in, const Scale& S, int room, int width) {
  const int natural = main_areas_keyboard_natural(in, width);
  const int usual_panel = panel_usual(in, S);
  const int usual_keyboard = std::min(S(kKeyboardUsual), natural);
  int keyboard;
  if (room >= usual_panel + usual_keyboard) {
    keyboard = usual_keyboard + (room - usual_panel - usual_keyboard) / 2;
  } else {
    keyboard = std::max(S(kKeyboardLeast), room - usual_panel);
    keyboard = std::min(keyboard, room - panel_least(in, S));
  }
  return std::clamp(keyboard, 0, natural);
}

}  // namespace

int area_scale(int value, int dpi) noexcept {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

int main_areas_keyboard_natural(const MainAreaInput& in, int width) noexcept {
  const Scale S(in.dpi);
  const int keys = (std::max(width, 2) - 2) * kKeyboardUnitsHigh / kKeyboardUnitsWide;
  return keys + hint_band(in, S) + 2;
}

AreaSize main_areas_minimum(const MainAreaInput& in) noexcept {
  const Scale S(in.dpi);
  const int width = std::max({top_row(in, S).width(), options_least(in, S), bottom_row_least(in, S),
                              2 * S(kMargin) + std::max(S(kPanelLeastWidth), in.guide_width)});
  // Room is kept for the previous exercise even when it is hidden, so that
  // choosing a category with notes needs no taller window; guided mode's
  // rows take that room (its lessons carry no notes).
  const int height =
      fixed_height(in, S, in.guide_height == 0) + panel_least(in, S) + S(kKeyboardLeast);
  return {width, height};
}

AreaSize main_areas_default(const MainAreaInput& in) noexcept {
  const Scale S(in.dpi);
  const AreaSize least = main_areas_minimum(in);
  const int width = std::max(S(kClientWidthUsual), least.width);
  const int keyboard =
      std::min(S(kKeyboardUsual), main_areas_keyboard_natural(in, width - 2 * S(kMargin)));
  const int height = fixed_height(in, S, false) + panel_usual(in, S) + keyboard;
  return {width, std::max(height, least.height)};
}

MainAreas main_areas_compute(const MainAreaInput& in) noexcept {
  const Scale S(in.dpi);
  const AreaSize least = main_areas_minimum(in);
  const int width = std::max(in.client_width, least.width);
  const int height = std::max(in.client_height, least.height);
  MainAreas out;
  out.shown.fill(true);
  out.shown[AreaInputLabel] = out.shown[AreaInputList] = false;
  const int inner = width - 2 * S(kMargin);

  place_top_row(in, S, width, out);
  place_options_row(in, S, width, S(kChoosersHeight), out);

  // The panel's height is that of a window whose sometimes-shown rows are
  // all hidden, so that it stays the same for every category; those rows
  // take their room from the keyboard, down to its least height, and only
  // then from the panel.
  const int room = height - always_fixed_height(in, S);
  out.keyboard_height = keyboard_share(in, S, room, inner);
  const double shown = std::clamp(in.keyboard_shown, 0.0, 1.0);
  const int keyboard_room = static_cast<int>(std::lround(out.keyboard_height * shown));
  const int others = fixed_height(in, S, false) - always_fixed_height(in, S);
  const int keyboard_least =
      std::min(keyboard_room, static_cast<int>(std::lround(S(kKeyboardLeast) * shown)));
  const int keyboard = std::max(keyboard_room - others, keyboard_least);
  const int panel = room - others - keyboard;
  out.keyboard_height =
      std::max(out.keyboard_height - others, std::min(out.keyboard_height, S(kKeyboardLeast)));
  int y = S(kChoosersHeight) + S(kOptionsHeight) + S(4);
  for (const MiddleRow& row : middle_rows(in, S)) {
    const int h = row.kind == RowPanel ? panel : row.kind == RowKeyboard ? keyboard : row.height;
    out.shown[row.area] = row.shown && h > 0;
    if (!row.shown) continue;
    out.rect[row.area] = {S(kMargin), y, width - S(kMargin), y + h};
    if (row.kind != RowKeyboard) y += h + S(kGap);
  }
  place_bottom(in, S, width, height, out);
  return out;
}
