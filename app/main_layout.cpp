// The main window's layout: the areas of the portable layout applied to the
// controls, from the client size and the texts and fonts measured here; and
// the keyboard's slide.
#include "app/main_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/main_controls.h"
#include "areas/window_placement.h"
#include "core/exercise_set.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "widgets/diag_log.h"
#include "widgets/gdi_guard.h"
#include "widgets/key_set_row.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"
#include "widgets/window_place.h"

namespace {

int S(int value) {
  return ui_scale(value);
}

// Moves a control, unless it is already there: under Wine every move costs
// a round trip and a repaint even when nothing changes.
void place(HWND control, int x, int y, int width, int height) {
  if (!control) return;
  RECT now{};
  if (GetWindowRect(control, &now)) {
    // GetWindowRect answers in screen coordinates while x and y are relative to the parent, so
    // both corners are converted before they are compared.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
    if (now.left == x && now.top == y && now.right - now.left == width &&
        now.bottom - now.top == height)
      return;
  }
  SetWindowPos(control, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void show_without_activation(HWND control, bool show) {
  if (control) ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

// Room around a button's caption and after a label's text.
constexpr int kButtonPadding = 20;
constexpr int kLabelPadding = 6;

// The width a label or button needs for its own text in `font`, never less
// than the 96-DPI `minimum` (scaled).
int fitted_width(MainWindow& w, HWND control, HFONT font, int minimum, int padding) {
  if (!control) return S(minimum);
  // Captions rarely change: each is measured again only when its length does.
  const int length = GetWindowTextLengthW(control);
  auto cached = std::find_if(w.text_widths.begin(), w.text_widths.end(),
                             [control](const TextWidth& t) { return t.control == control; });
  if (cached == w.text_widths.end() || cached->length != length) {
    const UiUtf8String text = ui_get_text_utf8(control);
    const int measured = text ? ui_text_width(control, font, text.get(), true) : 0;
    // When the cache cannot grow, the width just measured is still returned and the next call
    // measures again.
    try {
      if (cached == w.text_widths.end()) {
        w.text_widths.push_back({control, length, measured});
      } else {
        *cached = {control, length, measured};
      }
    } catch (const std::bad_alloc&) {
    }
    return std::max(S(minimum), measured + S(padding));
  }
  return std::max(S(minimum), cached->width + S(padding));
}

// The width a drop-down list needs to show its widest entry beside its arrow
// (the entries change with the catalogue and the course's marks, so they are
// measured each time; there are few).
int list_width(HWND list, HDC dc) {
  if (!list || !dc) return 0;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  std::wstring item;
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, i, 0);
    if (length <= 0) continue;
    item.assign(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    SIZE size{};
    GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(length), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, previous);
  return widest + GetSystemMetrics(SM_CXVSCROLL) + S(10);
}

// Height of a line of `font`.
int line_height(HDC dc, HFONT font) {
  if (!dc || !font) return 0;
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  return metrics.tmHeight;
}

bool shown(HWND control) {
  return control && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The guided rows at 96 DPI: the row of settings, the gap after the key-set
// row, the line under it (two lines of the interface font).
constexpr int kSettingsRowHeight = 32;
constexpr int kRowGap = 2;
constexpr int kLineHeight = 36;

// The height in pixels the guided rows take above the panel when they are
// `width` pixels wide (0 when not guided).
int guided_rows_height(const MainWindow& w, int width) {
  if (!main_controls_guided(w)) return 0;
  // The key-set row's lines, as it wraps its cells at the panels' width.
  const int keys = static_cast<int>(w.guide.state.keys.size());
  const int row = keys == 0 ? 0 : key_set_row_height(keys, width);
  return S(kSettingsRowHeight) + row + S(kRowGap) + S(kLineHeight);
}

// The guided settings row from `left`: the target, the accuracy box, the
// focus chooser (as wide as `focus`, at least its widest entry) and the Next
// key button at `right`; a negative `right` only measures. Returns the least
// width of the row.
int place_settings_row(MainWindow& w, int left, int top, int right) {
  const GuideControls& g = w.guide;
  const HFONT font = w.app->fonts[FlowFontUi];
  const bool placing = right >= 0;
  int x = left;
  auto label = [&](HWND control) {
    const int width = fitted_width(w, control, font, 30, 6);
    if (placing) place(control, x, top + S(5), width, S(20));
    x += width;
  };
  label(g.target_label);
  if (placing) place(g.target_list, x, top, S(120), S(200));
  x += S(120) + S(12);
  const int check = fitted_width(w, g.accuracy_check, font, 120, 24);
  if (placing) place(g.accuracy_check, x, top + S(2), check, S(22));
  x += check + S(12);
  label(g.focus_label);
  const int button = fitted_width(w, g.next_key, font, 90, 20);
  WindowDc screen(w.hwnd);
  const int focus_least = std::max(S(80), list_width(g.focus_list, screen.dc));
  if (placing) {
    const int focus = std::max(focus_least, right - button - S(8) - x);
    place(g.focus_list, x, top, focus, S(200));
    place(g.next_key, right - button, top - S(2), button, S(28));
  }
  return x + focus_least + S(8) + button - left;
}

// The guided rows placed from `top` between `left` and `right`: the
// settings, the key-set row and the line under it.
void place_guided_rows(MainWindow& w, int left, int top, int right) {
  const GuideControls& g = w.guide;
  if (!main_controls_guided(w)) return;
  place_settings_row(w, left, top, right);
  const int row_top = top + S(kSettingsRowHeight);
  const int row = key_set_row_height(static_cast<int>(g.state.keys.size()), right - left);
  place(g.key_row, left, row_top, right - left, row);
  place(g.line, left, row_top + row + S(kRowGap), right - left, S(kLineHeight));
}

// What the layout is computed from: the client size, the texts' widths and
// the fonts' lines, what the category and the run show. Throws
// std::bad_alloc.
MainAreaInput layout_input(MainWindow& w) {
  const MainFonts& fonts = w.app->fonts;
  const HFONT ui = fonts[FlowFontUi];
  MainAreaInput in;
  RECT client{};
  GetClientRect(w.hwnd, &client);
  in.client_width = client.right;
  in.client_height = client.bottom;
  in.dpi = ui_dpi();
  auto& width = in.text_width;
  // Guided mode's Lessons chooser stands in the category's place.
  const bool guided = main_controls_guided(w);
  width[AreaCategoryLabel] =
      fitted_width(w, guided ? w.guide.lessons_label : w.category_label, ui, 60, kLabelPadding);
  width[AreaModeLabel] = fitted_width(w, w.mode_label, ui, 36, kLabelPadding);
  width[AreaJudgeLabel] = fitted_width(w, w.judge_label, ui, 36, kLabelPadding);
  width[AreaInputLabel] = fitted_width(w, w.input_label, ui, 36, kLabelPadding);
  width[AreaStart] = fitted_width(w, w.start, ui, 64, kButtonPadding);
  width[AreaStop] = fitted_width(w, w.stop, ui, 64, kButtonPadding);
  width[AreaKeyboardToggle] = fitted_width(w, w.keyboard_toggle, ui, 124, kButtonPadding);
  width[AreaReviewButton] = fitted_width(w, w.review_button, ui, 180, kButtonPadding);
  width[AreaDiscardButton] = fitted_width(w, w.discard_button, ui, 180, kButtonPadding);
  width[AreaHistoryButton] = fitted_width(w, w.history_button, ui, 120, kButtonPadding);
  width[AreaWeakButton] = fitted_width(w, w.weak_button, ui, 126, kButtonPadding);
  WindowDc screen(w.hwnd);
  width[AreaCategoryList] = list_width(guided ? w.guide.lessons_list : w.category_list, screen.dc);
  width[AreaModeList] = list_width(w.mode_list, screen.dc);
  width[AreaJudgeList] = list_width(w.judge_list, screen.dc);
  width[AreaInputList] = list_width(w.input_list, screen.dc);
  in.ui_line = line_height(screen.dc, ui);
  in.exercise_line = std::max(line_height(screen.dc, fonts[FlowFontExerciseLarge]),
                              line_height(screen.dc, fonts[FlowFontExerciseMono]));
  in.coming_line = line_height(screen.dc, fonts[FlowFontExerciseSmall]);
  in.input_line = std::max(line_height(screen.dc, fonts[FlowFontInput]),
                           line_height(screen.dc, fonts[FlowFontInputMono]));
  in.note_line = line_height(screen.dc, fonts[FlowFontNote]);
  in.previous_line = line_height(screen.dc, fonts[FlowFontPreviousBold]);
  in.hint_line = keyboard_view_hint_band(w.app->text_size) - S(10);
  in.input_row = shown(w.input_list);
  in.guide_height = guided_rows_height(w, std::max(in.client_width, S(800)) - 2 * S(20));
  if (guided) in.guide_width = place_settings_row(w, 0, 0, -1);
  in.has_notes = w.has_notes != 0;
  // The review holds the noted exercises, and the replay of a run with errors.
  in.has_replay = w.flow.replay.misses > 0;
  in.discard_shown = shown(w.discard_button);
  in.keyboard_shown = static_cast<double>(w.keyboard_height) / kKeyboardFullHeight;
  return in;
}

// Each control with its area: the table a new control joins.
constexpr std::pair<HWND MainWindow::*, MainArea> kControlAreas[] = {
    {&MainWindow::category_label, AreaCategoryLabel},
    {&MainWindow::category_list, AreaCategoryList},
    {&MainWindow::mode_label, AreaModeLabel},
    {&MainWindow::mode_list, AreaModeList},
    {&MainWindow::judge_label, AreaJudgeLabel},
    {&MainWindow::judge_list, AreaJudgeList},
    {&MainWindow::start, AreaStart},
    {&MainWindow::stop, AreaStop},
    {&MainWindow::input_label, AreaInputLabel},
    {&MainWindow::input_list, AreaInputList},
    {&MainWindow::status_line, AreaStatusLine},
    {&MainWindow::keyboard_toggle, AreaKeyboardToggle},
    {nullptr, AreaGuide},  // several controls, placed by the guide view
    {&MainWindow::exercise_panel, AreaExercisePanel},
    {&MainWindow::input_box, AreaInputBox},
    {&MainWindow::previous_panel, AreaPreviousPanel},
    {&MainWindow::keyboard_view, AreaKeyboardView},
    {&MainWindow::result_area, AreaResultArea},
    {&MainWindow::review_button, AreaReviewButton},
    {&MainWindow::discard_button, AreaDiscardButton},
    {&MainWindow::history_button, AreaHistoryButton},
    {&MainWindow::weak_button, AreaWeakButton},
};
static_assert(std::size(kControlAreas) == MainAreaCount);

// Controls the window shows and hides by itself (the Input chooser with the
// category, Discard after a short run, the category's chooser or guided
// mode's in its place): the layout only places them.
bool shown_by_the_window(MainArea area) {
  return area == AreaInputLabel || area == AreaInputList || area == AreaDiscardButton ||
         area == AreaCategoryLabel || area == AreaCategoryList;
}

// The control in `area`: guided mode's Lessons chooser in the category's.
HWND control_in(const MainWindow& w, HWND MainWindow::*member, MainArea area) {
  if (main_controls_guided(w)) {
    if (area == AreaCategoryLabel) return w.guide.lessons_label;
    if (area == AreaCategoryList) return w.guide.lessons_list;
  }
  return w.*member;
}

constexpr std::pair<HWND MainWindow::*, MainArea> kLists[] = {
    {&MainWindow::category_list, AreaCategoryList},
    {&MainWindow::mode_list, AreaModeList},
    {&MainWindow::judge_list, AreaJudgeList},
    {&MainWindow::input_list, AreaInputList},
};

// The run's graph over the practice area: the exercise panel below its
// message line down to the input box's bottom, which stand idle while it
// is shown.
void place_run_graph(MainWindow& w, const MainAreas& areas, const MainAreaInput& in) {
  if (!w.run_graph) return;
  const AreaRect& panel = areas.rect[AreaExercisePanel];
  const AreaRect& input = areas.rect[AreaInputBox];
  const int top = panel.top + in.ui_line + area_scale(14, in.dpi);
  place(w.run_graph, panel.left, top, panel.width(), std::max(0, input.bottom - top));
}

}  // namespace

int measure_category(MainWindow& w, int index) noexcept {
  auto& entries = w.app->catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    w.has_notes = 0;
    w.measured_index = index;
    return 0;
  }
  ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(index)];
  if (!entry.measured) {
    ExerciseSet set;
    if (exercise_set_load(&set, entry.path.c_str()) == StatusOk && set.count > 0) {
      entry.ascii_only = exercise_set_ascii_only(set);
      for (std::uint32_t i = 0; i < set.count && !entry.has_notes; ++i)
        entry.has_notes = set.items[i].note != nullptr ? 1 : 0;
    }
    exercise_set_free(&set);
    entry.measured = 1;
  }
  w.has_notes = entry.has_notes;
  w.measured_index = index;
  return entry.has_notes;
}

void measure_exercises(MainWindow& w, const ExerciseSet& set) noexcept {
  w.has_notes = 0;
  for (std::uint32_t i = 0; i < set.count && !w.has_notes; ++i)
    w.has_notes = set.items[i].note != nullptr ? 1 : 0;
  w.measured_index = -1;
}

MainAreaInput main_layout_input(MainWindow& w) noexcept {
  try {
    return layout_input(w);
  } catch (const std::bad_alloc&) {
    return MainAreaInput{};
  }
}

void layout_main_window(MainWindow& w) noexcept {
  const MainAreaInput in = main_layout_input(w);
  const MainAreas areas = main_areas_compute(in);
  for (const auto& [member, area] : kControlAreas) {
    if (!member) continue;
    HWND control = control_in(w, member, area);
    if (!control) continue;
    const AreaRect& r = areas.rect[area];
    if (!shown_by_the_window(area)) show_without_activation(control, areas.shown[area]);
    if (areas.shown[area] || shown_by_the_window(area))
      place(control, r.left, r.top, r.width(), r.height());
  }
  if (areas.shown[AreaGuide]) {
    const AreaRect& g = areas.rect[AreaGuide];
    place_guided_rows(w, g.left, g.top, g.right);
  }
  // A dropped list as wide as its widest entry, even when the closed box
  // has to be narrower.
  for (const auto& [member, area] : kLists)
    if (HWND list = control_in(w, member, area))
      SendMessageW(list, CB_SETDROPPEDWIDTH, in.text_width[area], 0);
  w.panel_height = areas.rect[AreaExercisePanel].height();
  place_run_graph(w, areas, in);
  diag_log("配置 中身=%dx%d 問題=%d キーボード=%d/%d", in.client_width, in.client_height,
           w.panel_height, areas.rect[AreaKeyboardView].height(), areas.keyboard_height);
  RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

AreaSize main_layout_least_client(MainWindow& w) noexcept {
  return main_areas_minimum(main_layout_input(w));
}

AreaSize main_layout_usual_client(MainWindow& w) noexcept {
  return main_areas_default(main_layout_input(w));
}

AreaSize main_layout_least_window(MainWindow& w) noexcept {
  const AreaSize least = window_size_for_client(w.hwnd, main_layout_least_client(w));
  const AreaRect area = window_work_area(w.hwnd);
  return {std::min(least.width, area.width()), std::min(least.height, area.height())};
}

void main_layout_keep_least_size(MainWindow& w) noexcept {
  if (!w.hwnd || IsZoomed(w.hwnd) || IsIconic(w.hwnd)) return;
  const AreaSize least = main_layout_least_window(w);
  RECT now{};
  GetWindowRect(w.hwnd, &now);
  if (now.right - now.left >= least.width && now.bottom - now.top >= least.height) return;
  WindowPlacement grown;
  grown.normal = {now.left, now.top, now.left + std::max<int>(least.width, now.right - now.left),
                  now.top + std::max<int>(least.height, now.bottom - now.top)};
  grown.dpi = ui_dpi();
  const AreaRect r = window_placement_fit(grown, window_work_area(w.hwnd), ui_dpi(), least);
  SetWindowPos(w.hwnd, nullptr, r.left, r.top, r.width(), r.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void start_keyboard_animation(MainWindow& w) noexcept {
  w.animation_start_height = w.keyboard_height;
  w.animation_start_ms = app_now_ms(*w.app);
  SetTimer(w.hwnd, TimerKeyboard, kKeyboardStepMs, nullptr);
}

void keyboard_animation_step(MainWindow& w) noexcept {
  const int target = w.app->keyboard_shown ? kKeyboardFullHeight : 0;
  const std::uint64_t now = app_now_ms(*w.app);
  double t = static_cast<double>(now - w.animation_start_ms) / 200.0;
  if (t > 1.0) t = 1.0;
  if (t >= 1.0) {
    w.keyboard_height = target;
    KillTimer(w.hwnd, TimerKeyboard);
  } else {
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    const double sign = w.animation_start_height < target ? 0.5 : -0.5;
    w.keyboard_height = w.animation_start_height +
                        static_cast<int>(eased * (target - w.animation_start_height) + sign);
  }
  layout_main_window(w);
  RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void update_keyboard_toggle(MainWindow& w) noexcept {
  const AppContext& app = *w.app;
  if (w.keyboard_toggle)
    ui_set_text_utf8(w.keyboard_toggle, message_text(app.keyboard_shown ? MsgKeyboardToggleHide
                                                                        : MsgKeyboardToggleShow));
  if (!app.menu) return;
  CheckMenuItem(app.menu, CmdShowKeyboard,
                MF_BYCOMMAND | (app.keyboard_shown ? MF_CHECKED : MF_UNCHECKED));
  const bool jis = app.layout == keyboard_layout_get(LayoutJis);
  const bool us = app.layout == keyboard_layout_get(LayoutUs);
  CheckMenuItem(app.menu, CmdJisLayout, MF_BYCOMMAND | (jis ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(app.menu, CmdUsLayout, MF_BYCOMMAND | (us ? MF_CHECKED : MF_UNCHECKED));
}

void toggle_keyboard(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  app.keyboard_shown = !app.keyboard_shown;
  if (app.history)
    (void)history_set_setting(app.history, "show_keyboard", app.keyboard_shown ? "1" : "0");
  update_keyboard_toggle(w);
  start_keyboard_animation(w);
  if (practice_in_progress(w.flow) && w.input_box) SetFocus(w.input_box);
}
