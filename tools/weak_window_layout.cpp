// The Weak Spots window's controls: made with their texts, then sized and
// placed from those texts measured in the window's fonts, the window growing
// where its usual 860 x 660 is too small for them.
#include "tools/weak_window_state.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tools/tool_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

// At 96 DPI the keyboard row fills this width exactly: 20 + 580 + 16 + 230 + 14 = 860.
// client_width takes it as a floor, so wider texts push the window out and never squeeze a
// control.
constexpr int kClientWidth = 860;
// A floor as well. With the shortest note the content ends at 72 + 206 + 10 + 22 + 288 + 10 + 44 +
// 6 = 658, just inside it.
constexpr int kClientHeight = 660;
constexpr int kKeyboardWidth = 580;
constexpr int kKeyboardHeight = 206;
constexpr int kSummaryWidth = 230;
constexpr int kListWidth = 400;
constexpr int kListHeight = 288;
// The lists' columns at their narrowest (96 DPI).
constexpr int kCharWidths[kWeakCharColumns] = {76, 66, 50, 92, 94, 96};
constexpr int kCharRight[kWeakCharColumns] = {0, 1, 1, 0, 0, 1};
constexpr int kExerciseWidths[4] = {208, 66, 52, 52};
constexpr int kExerciseRight[4] = {0, 1, 1, 1};

// Every fixed distance here is written for 96 DPI and goes through this; measured text widths are
// already in device pixels and must not be scaled again.
int S(int value) noexcept {
  return ui_scale(value);
}

// Position and size are placeholders. A control made here is usable only after weak_window_layout
// has placed it.
HWND make(HWND w, const wchar_t* type, const char* text, DWORD style, int id, HFONT font) noexcept {
  return ui_create_control(w, type, text, style, id, font, 0, 0, 10, 10);
}

// A failed conversion still adds an entry, an empty one, so the entries after it keep their index.
// The period's index is its meaning in weak_window_period_days.
void add_item(HWND combo, const char* utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text.get() : L""));
}

// The widths the controls need, measured once.
struct Widths {
  int category_label, period_label, period, input_label, input;
  int keyboard_label, by_errors, by_speed;
  int chars, exercises;
  int chars_label, key_history;  // the row above the character list
};

// The character list's columns: their usual widths, their headers and, for
// the speed, the widest cell it shows.
int fit_char_columns(HWND list, HFONT font) noexcept {
  int minimum[kWeakCharColumns];
  for (int i = 0; i < kWeakCharColumns; ++i) minimum[i] = S(kCharWidths[i]);
  const std::string speed = message_format(MsgWeakSpeedCell, 8888.0, 888.0);
  minimum[5] = std::max(minimum[5], tool_column_width(list, font, speed.c_str()));
  // What was typed in a character's place and before it, as the list shows them.
  for (int column : {3, 4})
    minimum[column] = std::max(minimum[column], tool_column_content_width(list, font, column));
  return tool_fit_columns(list, font, minimum, kWeakCharColumns);
}

// No cell is measured here: the scaled minimums and whatever tool_fit_columns finds decide the
// widths.
int fit_exercise_columns(HWND list, HFONT font) noexcept {
  int minimum[4];
  for (int i = 0; i < 4; ++i) minimum[i] = S(kExerciseWidths[i]);
  return tool_fit_columns(list, font, minimum, 4);
}

// The keyboard label names the layout shown, either of the two.
int keyboard_label_width(HWND label, HFONT font) noexcept {
  int widest = 0;
  for (int id : {LayoutJis, LayoutUs}) {
    const KeyboardLayout* layout = keyboard_layout_get(id);
    const std::string text = message_format(MsgWeakKeyboard, layout != nullptr ? layout->name : "");
    widest = std::max(widest, ui_text_width(label, font, text.c_str(), false));
  }
  return std::max(S(100), widest + S(6));
}

Widths measure(const WeakWindowState& s) noexcept {
  const HFONT ui = s.config.ui_font;
  const HFONT small = s.config.small_ui_font;
  const WeakWindowControls& c = s.controls;
  const WeakWindowLabels& l = s.labels;
  Widths m{};
  m.category_label = tool_fit_label(l.category, ui, 64);
  m.period_label = tool_fit_label(l.period, ui, 40);
  m.period = tool_fit_combo(c.period, ui, 150);
  m.input_label = tool_fit_label(l.input, ui, 40);
  m.input = tool_fit_combo(c.input, ui, 150);
  m.keyboard_label = keyboard_label_width(c.keyboard_label, small);
  m.by_errors = tool_fit_check(c.by_errors, ui, 60);
  m.by_speed = tool_fit_check(c.by_speed, ui, 60);
  m.chars = std::max(S(kListWidth), tool_list_width(fit_char_columns(c.chars, ui)));
  m.exercises = std::max(S(kListWidth), tool_list_width(fit_exercise_columns(c.exercises, ui)));
  m.chars_label = tool_fit_label(l.chars, ui, 200);
  m.key_history = tool_fit_button(c.key_history_button, ui, 100);
  m.chars = std::max(m.chars, m.chars_label + S(8) + m.key_history);
  return m;
}

// The keyboard's row above it: its label, then the two heat-map switches.
int keyboard_width(const Widths& m) noexcept {
  // The row needs its label, a gap of 12, the first switch, a gap of 8 and the second switch. When
  // that exceeds 580 the keyboard view is widened with it, so the switches still end at its right
  // edge.
  return std::max(S(kKeyboardWidth), m.keyboard_label + S(12) + m.by_errors + S(8) + m.by_speed);
}

int choosers_width(const Widths& m) noexcept {
  return S(20) + m.category_label + S(260) + S(16) + m.period_label + m.period + S(16) +
         m.input_label + m.input + S(20);
}

// Side by side: the summary beside the keyboard, the two lists beside each
// other.
int wide_width(const Widths& m) noexcept {
  return std::max({S(kClientWidth), choosers_width(m),
                   S(20) + keyboard_width(m) + S(16) + S(kSummaryWidth) + S(14),
                   S(20) + m.chars + S(20) + m.exercises + S(20)});
}

// One above the other, for a screen too narrow for that: the summary under
// the keyboard, the exercises' list under the characters'.
int narrow_width(const Widths& m) noexcept {
  return std::max({choosers_width(m), S(20) + keyboard_width(m) + S(20),
                   S(20) + std::max(m.chars, m.exercises) + S(20)});
}

// The note's height at `width`.
int note_height(const WeakWindowState& s, int width) noexcept {
  const UiUtf8String note = ui_get_text_utf8(s.controls.note);
  return std::max(S(44), tool_text_height(s.controls.note, s.config.small_ui_font,
                                          note ? note.get() : "", width));
}

// The summary's height broken at `width`, at least two lines.
int summary_height(const WeakWindowState& s, int width) noexcept {
  const int line = std::max(S(16), tool_line_height(s.controls.window, s.config.ui_font));
  return std::max(2 * line + S(2), tool_text_height(s.controls.window, s.config.ui_font,
                                                    s.summary_text.c_str(), width));
}

void place_choosers(const WeakWindowState& s, const Widths& m) noexcept {
  const WeakWindowControls& c = s.controls;
  int x = S(20);
  tool_place(s.labels.category, x, S(20), m.category_label, S(20));
  x += m.category_label;
  tool_place(c.category, x, S(16), S(260), S(300));
  (void)tool_fit_combo(c.category, s.config.ui_font, 0);  // its dropped list as wide as its entries
  x += S(260) + S(16);
  tool_place(s.labels.period, x, S(20), m.period_label, S(20));
  x += m.period_label;
  tool_place(c.period, x, S(16), m.period, S(200));
  x += m.period + S(16);
  tool_place(s.labels.input, x, S(20), m.input_label, S(20));
  x += m.input_label;
  tool_place(c.input, x, S(16), m.input, S(200));
}

}  // namespace

bool weak_window_create_controls(HWND window, WeakWindowState& s) noexcept {
  WeakWindowControls& c = s.controls;
  WeakWindowLabels& l = s.labels;
  c.window = window;
  const HFONT ui = s.config.ui_font;
  const HFONT small = s.config.small_ui_font;
  const DWORD list = CBS_DROPDOWNLIST | WS_TABSTOP;
  l.category = make(window, L"STATIC", message_text(MsgCategoryKey), 0, 0, ui);
  c.category = make(window, L"ComboBox", nullptr, list | WS_VSCROLL, WeakCmdCategory, ui);
  l.period = make(window, L"STATIC", message_text(MsgPeriodKey), 0, 0, ui);
  c.period = make(window, L"ComboBox", nullptr, list, WeakCmdPeriod, ui);
  for (MessageId id : {MsgWeakLast14Days, MsgWeakLast30Days, MsgWeakAllTime})
    add_item(c.period, message_text(id));
  SendMessageW(c.period, CB_SETCURSEL, 1, 0);
  l.input = make(window, L"STATIC", message_text(MsgInputLabel), 0, 0, ui);
  c.input = make(window, L"ComboBox", nullptr, list, WeakCmdInput, ui);
  // Measured with every entry it can offer; filled when the history has them.
  add_item(c.input, message_text(MsgWeakAllInput));
  for (MessageId id : {MsgInputSystem, MsgInputRomaji, MsgInputKana}) {
    add_item(c.input, message_text(id));
  }
  c.keyboard_label = make(window, L"STATIC", nullptr, SS_NOPREFIX, 0, small);
  c.by_errors = make(window, L"BUTTON", message_text(MsgWeakByErrorRate),
                     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, WeakCmdByErrors, ui);
  c.by_speed =
      make(window, L"BUTTON", message_text(MsgWeakBySpeed), BS_AUTORADIOBUTTON, WeakCmdBySpeed, ui);
  SendMessageW(c.by_errors, BM_SETCHECK, BST_CHECKED, 0);
  c.keyboard = CreateWindowExW(0, kKeyboardViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               window, nullptr, s.config.instance, nullptr);
  if (c.keyboard) keyboard_view_set_layout(c.keyboard, s.config.layout);
  // Several lines: each is broken where its groups allow.
  c.summary = make(window, L"STATIC", nullptr, SS_NOPREFIX, 0, ui);
  l.chars = make(window, L"STATIC", message_text(MsgWeakCharsHeadingKey), 0, 0, ui);
  {
    const char* titles[kWeakCharColumns] = {
        message_text(MsgWeakColumnChar),     message_text(MsgWeakColumnRate),
        message_text(MsgWeakColumnTries),    message_text(MsgWeakColumnTypedAs),
        message_text(MsgWeakColumnPrevious), message_text(MsgWeakSpeedColumn)};
    c.chars = ui_create_list_view(window, ui, 0, 0, 10, 10, titles, kCharWidths, kCharRight,
                                  kWeakCharColumns);
    // One character at a time is the one whose history is shown.
    if (c.chars != nullptr) {
      SetWindowLongPtrW(c.chars, GWL_STYLE, GetWindowLongPtrW(c.chars, GWL_STYLE) | LVS_SINGLESEL);
    }
  }
  c.key_history_button = make(window, L"BUTTON", message_text(MsgKeyHistoryButton),
                              BS_PUSHBUTTON | WS_TABSTOP, WeakCmdKeyHistory, ui);
  if (c.key_history_button != nullptr) EnableWindow(c.key_history_button, FALSE);
  l.exercises = make(window, L"STATIC", message_text(MsgWeakExercisesHeadingKey), 0, 0, ui);
  {
    const char* titles[] = {message_text(MsgColumnExercise), message_text(MsgWeakColumnRate),
                            message_text(MsgWeakColumnTries), message_text(MsgColumnSeen)};
    c.exercises =
        ui_create_list_view(window, ui, 0, 0, 10, 10, titles, kExerciseWidths, kExerciseRight, 4);
  }
  c.note = make(
      window, L"STATIC",
      message_format(MsgWeakNote, static_cast<int>(kWeakMinTries), static_cast<int>(kWeakMinTries))
          .c_str(),
      SS_NOPREFIX, 0, small);
  for (HWND control : {l.category, l.period, l.input, l.chars, l.exercises, c.category, c.period,
                       c.input, c.keyboard_label, c.by_errors, c.by_speed, c.keyboard, c.summary,
                       c.chars, c.exercises, c.note, c.key_history_button}) {
    if (control == nullptr) return false;
  }
  return true;
}

namespace {

// The keyboard's row and the keyboard `keyboard_height` high, `keyboard`
// wide, from the top.
void place_keyboard(const WeakWindowState& s, const Widths& m, int keyboard,
                    int keyboard_height) noexcept {
  const WeakWindowControls& c = s.controls;
  tool_place(c.keyboard_label, S(20), S(50), m.keyboard_label, S(18));
  int x = S(20) + keyboard - m.by_speed;
  tool_place(c.by_speed, x, S(46), m.by_speed, S(22));
  x -= S(8) + m.by_errors;
  tool_place(c.by_errors, x, S(46), m.by_errors, S(22));
  tool_place(c.keyboard, S(20), S(72), keyboard, keyboard_height);
}

// A list with its heading (and, for the characters, the history button)
// at (x, y), `height` with the heading.
void place_chars(const WeakWindowState& s, const Widths& m, int x, int y, int width,
                 int height) noexcept {
  const WeakWindowControls& c = s.controls;
  const int button_x = x + width - m.key_history;
  tool_place(c.key_history_button, button_x, y - S(4), m.key_history, S(24));
  tool_place(s.labels.chars, x, y, button_x - S(8) - x, S(20));
  tool_place(c.chars, x, y + S(22), width, height - S(22));
}

void place_exercises(const WeakWindowState& s, int x, int y, int width, int height) noexcept {
  tool_place(s.labels.exercises, x, y, width, S(20));
  tool_place(s.controls.exercises, x, y + S(22), width, height - S(22));
}

}  // namespace

void weak_window_layout(HWND window, WeakWindowState& s) noexcept {
  const WeakWindowControls& c = s.controls;
  const Widths m = measure(s);
  const int keyboard = keyboard_width(m);
  const int wide = wide_width(m);
  const int narrow = narrow_width(m);
  const int lists_label = S(72) + S(kKeyboardHeight) + S(10);
  const int wide_note = note_height(s, wide - S(40));
  const int wide_height =
      std::max(S(kClientHeight), lists_label + S(22) + S(kListHeight) + S(10) + wide_note + S(6));
  // Narrow: a smaller keyboard, the summary's lines, two lists of a few
  // rows at least (they scroll).
  const int narrow_keyboard = S(130);
  const int narrow_summary = summary_height(s, narrow - S(40));
  const int least_list = S(22) + S(100);
  const int narrow_height = S(72) + narrow_keyboard + S(8) + narrow_summary + S(10) +
                            2 * least_list + S(10) + S(10) + note_height(s, narrow - S(40)) + S(6);
  const int wide_least_height = lists_label + least_list + S(10) + wide_note + S(6);
  // A first start at the wide size where the work area has room for it.
  const bool wide_fits = wide <= tool_work_area_client_width(window);
  s.frame.usual = wide_fits ? AreaSize{wide, std::max(wide_height, wide_least_height)}
                            : AreaSize{narrow, narrow_height};
  if (!s.frame.placed) tool_set_client_size(window, s.frame.usual.width, s.frame.usual.height);
  // The least height is that of the arrangement the window's width takes.
  RECT client{};
  GetClientRect(window, &client);
  const bool side_by_side = client.right >= wide;
  s.frame.least = {narrow, side_by_side ? wide_least_height : narrow_height};
  tool_window_keep_least(window, s.frame);
  const AreaSize size = tool_window_layout_size(window, s.frame);
  const int width = size.width;
  place_choosers(s, m);

  if (side_by_side) {
    place_keyboard(s, m, keyboard, S(kKeyboardHeight));
    const int summary_x = S(20) + keyboard + S(16);
    tool_place(c.summary, summary_x, S(46), width - S(14) - summary_x, lists_label - S(6) - S(46));
    const int note = note_height(s, width - S(40));
    const int lists_height = std::max(least_list, size.height - S(6) - note - S(10) - lists_label);
    const int exercises_x = width - S(20) - m.exercises;
    place_chars(s, m, S(20), lists_label, exercises_x - S(20) - S(20), lists_height);
    place_exercises(s, exercises_x, lists_label, m.exercises, lists_height);
    tool_place(c.note, S(20), lists_label + lists_height + S(10), width - S(40), note);
  } else {
    place_keyboard(s, m, keyboard, narrow_keyboard);
    const int summary_y = S(72) + narrow_keyboard + S(8);
    tool_place(c.summary, S(20), summary_y, width - S(40), narrow_summary);
    const int note = note_height(s, width - S(40));
    const int lists_y = summary_y + narrow_summary + S(10);
    const int each =
        std::max(least_list, (size.height - S(6) - note - S(10) - lists_y - S(10)) / 2);
    place_chars(s, m, S(20), lists_y, width - S(40), each);
    place_exercises(s, S(20), lists_y + each + S(10), width - S(40), each);
    tool_place(c.note, S(20), lists_y + 2 * each + S(20), width - S(40), note);
  }
  // The summary's lines are broken for the width it has now.
  tool_set_fitted_text(c.summary, s.config.ui_font, s.summary_text.c_str());
}

void weak_window_set_summary(WeakWindowState& s, const char* utf8) noexcept {
  try {
    s.summary_text = utf8 ? utf8 : "";
  } catch (const std::bad_alloc&) {
    s.summary_text.clear();
  }
  tool_set_fitted_text(s.controls.summary, s.config.ui_font, utf8);
}
