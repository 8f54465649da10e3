// The main window's layout and the keyboard slide.
#include "app/main_layout.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "app/app_context.h"
#include "app/guide_view.h"
#include "core/exercise_set.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "widgets/diag_log.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

constexpr int kClientWidth = 800;

int S(int value) {
  return ui_scale(value);
}

// Height of `text` wrapped to `width` in one font, as the panels would draw it.
int measure_text(HDC dc, const std::uint32_t* code_points, std::uint32_t count, HFONT font,
                 int width) {
  const std::wstring text = ui_wide_from_code_points(code_points, count);
  const std::vector<unsigned char> indices(text.size() + 1, 0);
  TextStyle style{};
  style.font = font;
  style.text_color = GetSysColor(COLOR_WINDOWTEXT);
  return styled_text_draw(dc, text.c_str(), indices.data(), static_cast<int>(text.size()), &style,
                          1, 0, 0, width, 0, nullptr, nullptr);
}

// A wrapped text in one font grows with its length, so only the longest
// texts of each font decide the panel height. Measuring every line of a file
// of a million lines froze the window for many seconds; files up to this
// many texts per font are still measured in full.
constexpr std::size_t kMeasuredPerFont = 1024;

std::size_t utf8_length(const char* s) {
  std::size_t n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

// Keeps the kMeasuredPerFont indices with the largest lengths.
void keep_longest(std::vector<std::uint32_t>& indices, const std::vector<std::size_t>& lengths) {
  if (indices.size() <= kMeasuredPerFont) return;
  std::nth_element(
      indices.begin(), indices.begin() + (kMeasuredPerFont - 1), indices.end(),
      [&lengths](std::uint32_t a, std::uint32_t b) { return lengths[a] > lengths[b]; });
  indices.resize(kMeasuredPerFont);
}

// The tallest exercise text and note of `set`; what was measured before
// memory ran out is kept.
void measure_set(HDC dc, const ExerciseSet& set, const MainFonts& fonts, int width,
                 int& text_height, int& note_height, int& notes) {
  const int ascii = exercise_set_ascii_only(set);
  try {
    std::vector<std::uint32_t> small, large, noted;
    std::vector<std::size_t> text_lengths(set.count), note_lengths(set.count);
    for (std::uint32_t i = 0; i < set.count; ++i) {
      const Exercise& ex = set.items[i];
      text_lengths[i] = ex.length;
      (!ascii && ex.length > 60 ? small : large).push_back(i);
      if (ex.note) {
        note_lengths[i] = utf8_length(ex.note);
        noted.push_back(i);
      }
    }
    keep_longest(small, text_lengths);
    keep_longest(large, text_lengths);
    keep_longest(noted, note_lengths);
    for (const std::vector<std::uint32_t>* group : {&small, &large}) {
      for (const std::uint32_t i : *group) {
        const Exercise& ex = set.items[i];
        HFONT font = fonts[ascii            ? FlowFontExerciseMono
                           : ex.length > 60 ? FlowFontExerciseSmall
                                            : FlowFontExerciseLarge];
        int th = measure_text(dc, ex.code_points, ex.length, font, width);
        // Key input shows the reading under the text.
        if (ex.reading) {
          const std::vector<std::uint32_t> reading = text_code_points(ex.reading);
          th += measure_text(dc, reading.data(), static_cast<std::uint32_t>(reading.size()), font,
                             width);
        }
        text_height = std::max(text_height, th);
      }
    }
    for (const std::uint32_t i : noted) {
      const std::vector<std::uint32_t> note = text_code_points(set.items[i].note);
      notes = 1;
      note_height = std::max(note_height,
                             measure_text(dc, note.data(), static_cast<std::uint32_t>(note.size()),
                                          fonts[FlowFontNote], width));
    }
  } catch (const std::bad_alloc&) {
    // Measured so far is kept; the panel may be a little short.
  }
}

// Moves a control, unless it is already there: under Wine every move costs
// a round trip and a repaint even when nothing changes.
void place(HWND control, int x, int y, int width, int height) {
  if (!control) return;
  RECT now{};
  if (GetWindowRect(control, &now)) {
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
// The extra row of the Input chooser.
constexpr int kInputRowHeight = 34;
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

// The choosers and Start/Stop in one row: each label as wide as its text,
// the buttons as wide as theirs at the right, the three lists sharing what
// is left in the proportions of their usual widths.
void place_top_row(MainWindow& w) {
  const HFONT font = w.app->fonts[FlowFontUi];
  // Guided mode's Lessons chooser stands in the category's place.
  const bool guided = guide_view_active(w);
  const HWND label_of[3] = {guided ? w.guide.lessons_label : w.category_label, w.mode_label,
                            w.judge_label};
  const HWND list_of[3] = {guided ? w.guide.lessons_list : w.category_list, w.mode_list,
                           w.judge_list};
  constexpr int kMinimum[3] = {60, 36, 36};
  constexpr int kShares[3] = {184, 134, 154};
  constexpr int kHeights[3] = {400, 200, 200};
  int labels[3] = {};
  for (int i = 0; i < 3; ++i)
    labels[i] = fitted_width(w, label_of[i], font, kMinimum[i], kLabelPadding);
  const int stop = fitted_width(w, w.stop, font, 64, kButtonPadding);
  const int start = fitted_width(w, w.start, font, 64, kButtonPadding);
  const int stop_x = S(790) - stop;
  const int start_x = stop_x - S(4) - start;
  const int gaps = S(10) + 2 * S(12);
  const int room = start_x - S(20) - gaps - labels[0] - labels[1] - labels[2];
  int x = S(20);
  for (int i = 0; i < 3; ++i) {
    const int list = std::max(S(60), room * kShares[i] / (184 + 134 + 154));
    place(label_of[i], x, S(19), labels[i], S(20));
    x += labels[i];
    place(list_of[i], x, S(14), list, S(kHeights[i]));
    x += list + (i < 2 ? S(12) : S(10));
  }
  // The Input chooser, for categories with Japanese exercises, on a row of
  // its own under the category.
  const int input_label = fitted_width(w, w.input_label, font, 36, kLabelPadding);
  const int input_list = fitted_width(w, w.input_list, font, 184, 30);
  place(w.input_label, S(20), S(19) + S(kInputRowHeight), input_label, S(20));
  place(w.input_list, S(20) + input_label, S(14) + S(kInputRowHeight), input_list, S(200));
  place(w.start, start_x, S(12), start, S(30));
  place(w.stop, stop_x, S(12), stop, S(30));
}

struct PanelMeasure {
  int height;
  int notes;
};

// The panel height of `set` (null: the short panel) at the panel's width,
// its notes at most two lines.
PanelMeasure measure_panel(MainWindow& w, const ExerciseSet* set) {
  int text_height = S(28);
  int note_height = 0;
  int notes = 0;
  HDC dc = GetDC(w.hwnd);
  if (set && dc) measure_set(dc, *set, w.app->fonts, S(760), text_height, note_height, notes);
  if (text_height > S(136)) text_height = S(136);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, w.app->fonts[FlowFontNote]);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm) && note_height > 2 * tm.tmHeight) note_height = 2 * tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(w.hwnd, dc);
  }
  if (notes) text_height += note_height + S(4);
  return {text_height + S(4), notes};
}

}  // namespace

void main_layout_place(HWND control, int x, int y, int width, int height) noexcept {
  place(control, x, y, width, height);
}

int main_layout_fitted_width(MainWindow& w, HWND control, HFONT font, int minimum,
                             int padding) noexcept {
  return fitted_width(w, control, font, minimum, padding);
}

void measure_exercises(MainWindow& w, const ExerciseSet& set) noexcept {
  const PanelMeasure m = measure_panel(w, &set);
  w.panel_height = m.height;
  w.has_notes = m.notes;
  w.measured_index = -1;
}

int measure_category(MainWindow& w, int index) noexcept {
  auto& entries = w.app->catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    w.panel_height = S(40);
    w.has_notes = 0;
    w.measured_index = index;
    return 0;
  }
  ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(index)];
  if (!entry.measured) {
    ExerciseSet set;
    const bool loaded = exercise_set_load(&set, entry.path.c_str()) == StatusOk && set.count > 0;
    if (loaded) entry.ascii_only = exercise_set_ascii_only(set);
    const PanelMeasure m = measure_panel(w, loaded ? &set : nullptr);
    exercise_set_free(&set);
    entry.panel_height = m.height;
    entry.has_notes = m.notes;
    entry.measured = 1;
  }
  w.panel_height = entry.panel_height;
  w.has_notes = entry.has_notes;
  w.measured_index = index;
  return entry.has_notes;
}

void layout_main_window(MainWindow& w) noexcept {
  const int keyboard = w.keyboard_height;
  const bool notes = w.has_notes != 0;
  const bool input_row =
      w.input_list && (GetWindowLongPtrW(w.input_list, GWL_STYLE) & WS_VISIBLE) != 0;
  // Guided mode's rows take the place of the Input chooser's row.
  const int guide_height = guide_view_height(w);
  const int input_row_height = guide_height > 0 ? guide_height : input_row ? kInputRowHeight : 0;
  // Everything but the exercise panel, unscaled: 124 for the result area and
  // the buttons, 188 (224 with notes) for the rows around the panel.
  const int fixed_height = (notes ? 348 : 312) + keyboard + input_row_height;
  RECT wr{};
  RECT cr{};
  RECT area{};
  GetWindowRect(w.hwnd, &wr);
  GetClientRect(w.hwnd, &cr);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int frame_height = (wr.bottom - wr.top) - cr.bottom;
  const int area_height = area.bottom - area.top;
  int panel = w.panel_height;
  if (S(fixed_height) + panel + frame_height > area_height) {
    panel = area_height - frame_height - S(fixed_height);
    if (panel < S(60)) panel = S(60);
    w.panel_height = panel;
  }
  const int client_height = S(fixed_height) + panel;
  if (cr.bottom != client_height || cr.right != S(kClientWidth)) {
    const int window_height = frame_height + client_height;
    int top = wr.top;
    if (top + window_height > area.bottom) top = area.bottom - window_height;
    if (top < area.top) top = area.top;
    const int window_width = S(kClientWidth) + ((wr.right - wr.left) - cr.right);
    SetWindowPos(w.hwnd, nullptr, wr.left, top, window_width, window_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  place_top_row(w);
  guide_view_place(w, S(48));
  const int below_panel = panel + S(68 + input_row_height);
  place(w.exercise_panel, S(20), S(58 + input_row_height), S(760), panel);
  place(w.input_box, S(20), below_panel, S(760), S(84));
  show_without_activation(w.previous_panel, notes);
  place(w.previous_panel, S(20), below_panel + S(90), S(760), S(36));
  const int status_y = below_panel + S(90) + (notes ? S(36) : 0);
  const HFONT font = w.app->fonts[FlowFontUi];
  const int toggle = fitted_width(w, w.keyboard_toggle, font, 124, kButtonPadding);
  place(w.status_line, S(20), status_y + S(5), S(780) - toggle - S(8) - S(20), S(22));
  place(w.keyboard_toggle, S(780) - toggle, status_y + S(1), toggle, S(26));
  place(w.keyboard_view, S(20), status_y + S(30), S(760), S(keyboard));
  show_without_activation(w.keyboard_view, keyboard >= 1);
  place(w.result_area, S(20), client_height - S(124) + S(4), S(760), S(74));
  show_without_activation(w.review_button, notes);
  const int review = fitted_width(w, w.review_button, font, 180, kButtonPadding);
  const int discard = fitted_width(w, w.discard_button, font, 180, kButtonPadding);
  const int weak = fitted_width(w, w.weak_button, font, 126, kButtonPadding);
  const int history = fitted_width(w, w.history_button, font, 120, kButtonPadding);
  const int buttons_y = client_height - S(42);
  place(w.review_button, S(14), buttons_y, review, S(32));
  place(w.discard_button, S(14) + (notes ? review + S(6) : 0), buttons_y, discard, S(32));
  place(w.weak_button, S(788) - weak, buttons_y, weak, S(32));
  place(w.history_button, S(788) - weak - S(6) - history, buttons_y, history, S(32));

  RECT after{};
  RECT client{};
  RECT button{};
  GetWindowRect(w.hwnd, &after);
  GetClientRect(w.hwnd, &client);
  if (w.weak_button) {
    GetWindowRect(w.weak_button, &button);
    MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&button), 2);
  }
  diag_log(
      "配置 kb=%d 作業領域=%ld-%ld 枠=%d R=%d H=%d 窓=%ld-%ld 中身=%ldx%ld ボタン=%ld-%ld 表示=%d",
      keyboard, static_cast<long>(area.top), static_cast<long>(area.bottom), frame_height, panel,
      client_height, static_cast<long>(after.top), static_cast<long>(after.bottom),
      static_cast<long>(client.right), static_cast<long>(client.bottom),
      static_cast<long>(button.top), static_cast<long>(button.bottom),
      w.weak_button && IsWindowVisible(w.weak_button) ? 1 : 0);
  RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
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
