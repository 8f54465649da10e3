// Applying the practice flow's descriptions to the main window.
#include "app/main_view.h"

#include <new>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/course.h"
#include "app/first_start.h"
#include "app/main_controls.h"
#include "keyboard/kana_layout.h"
#include "tools/chart.h"
#include "widgets/diag_log.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// Where the last content shown in `window` is kept.
FlowPanel* shown_in(MainWindow& w, HWND window) {
  // Four windows have a slot in w.shown. For another window the result is null, and show_panel
  // then draws the content without keeping it.
  if (window == w.exercise_panel) return &w.shown.exercise;
  if (window == w.input_box) return &w.shown.input;
  if (window == w.previous_panel) return &w.shown.previous;
  if (window == w.result_area) return &w.shown.result;
  return nullptr;
}

// The panel as UTF-16 with one style index per unit (both units of a
// surrogate pair get their code point's index), in the fonts and colours
// in force; kept to be shown again when they change. Throws std::bad_alloc.
void show_panel(MainWindow& w, HWND window, const FlowPanel& panel) {
  if (!window) return;
  // main_view_show_again passes the slot itself as `panel`. The address test skips copying it onto
  // itself.
  if (FlowPanel* kept = shown_in(w, window); kept && kept != &panel) {
    try {
      *kept = panel;
    } catch (const std::bad_alloc&) {
      kept->clear();  // a copy cut short would pair texts with the wrong styles
      throw;
    }
  }
  const AppContext& app = *w.app;
  const MainFonts& fonts = app.fonts;
  // The text can have more units than the panel has code points, so the panel's style_index can't
  // be handed to the widget as it is.
  const std::wstring text =
      ui_wide_from_code_points(panel.code_points.data(), panel.code_points.size());
  std::vector<std::uint8_t> indices;
  // The extra place is for the single index pushed below when the text is empty.
  indices.reserve(text.size() + 1);
  std::size_t unit = 0;
  // Walks code points and UTF-16 units side by side. Code points A, U+20BB7, B with styles 0, 1, 2
  // become four units with indices 0, 1, 1, 2. With one index per code point, B would be drawn in
  // style 1 and the last unit would have no index.
  for (std::size_t i = 0; i < panel.code_points.size() && unit < text.size(); ++i) {
    const std::size_t units =
        unit + 1 < text.size() && IS_SURROGATE_PAIR(text[unit], text[unit + 1]) ? 2 : 1;
    indices.insert(indices.end(), units, panel.style_index[i]);
    unit += units;
  }
  TextStyle styles[kStyledTextMaxStyles] = {};
  // Styles past kStyledTextMaxStyles are left out, which keeps the loop below inside the fixed
  // array.
  const int count =
      static_cast<int>(std::min<std::size_t>(panel.styles.size(), kStyledTextMaxStyles));
  for (int i = 0; i < count; ++i) {
    const FlowTextStyle& s = panel.styles[static_cast<std::size_t>(i)];
    // A panel names its fonts and colours by their place in the tables, and they are looked up
    // here each time it is shown. That is why a kept panel can be shown again after a change of
    // text size or appearance without being rebuilt.
    styles[i].font = fonts[s.font];
    styles[i].text_color = app.scheme[s.text_color];
    styles[i].back_color = app.scheme[s.back_color];
    styles[i].fill_back = s.fill_back ? 1 : 0;
    styles[i].underline = s.underline ? 1 : 0;
  }
  // data() of an empty vector may be null. One unused index gives the widget a real pointer
  // although the length passed is 0.
  if (indices.empty()) indices.push_back(0);
  styled_text_set_content(window, text.c_str(), indices.data(), static_cast<int>(text.size()),
                          styles, count);
}

void show_keyboard(MainWindow& w, const FlowView& view) {
  HWND kb = w.keyboard_view;
  if (!kb) return;
  switch (view.keyboard) {
    case FlowKeyboardUnchanged:
      return;
    case FlowKeyboardNeutral:
      show_neutral_keyboard(w);
      return;
    case FlowKeyboardNextKey:
      // The view's own hint text comes first, then its message. With neither, null is passed
      // instead of an empty string.
      keyboard_view_show_next_key_with_hint(kb, view.next_code_point,
                                            !view.hint_text.empty() ? view.hint_text.c_str()
                                            : view.hint_message != MsgNone
                                                ? message_text(view.hint_message)
                                                : nullptr);
      return;
    case FlowKeyboardKanaKey: {
      int key = -1;
      int shift = 0;
      // Whatever a failed search left in `key`, the view gets -1 for a character that no kana key
      // types.
      if (!kana_layout_find_key(view.next_code_point, &key, &shift)) key = -1;
      keyboard_view_show_key(kb, key, shift, view.hint_text.c_str());
      return;
    }
    case FlowKeyboardBackspace:
      keyboard_view_show_backspace(kb, message_text(view.hint_message));
      return;
    case FlowKeyboardLevels: {
      // The arrays built here only point into the view's strings, with null for a key without
      // text. They live until the end of this case.
      std::vector<const char*> texts(view.key_texts.size(), nullptr);
      for (std::size_t k = 0; k < texts.size(); ++k)
        if (!view.key_texts[k].empty()) texts[k] = view.key_texts[k].c_str();
      keyboard_view_show_levels(kb, view.key_levels.data(), texts.data(), 0);
      std::vector<const char*> fingers(view.finger_texts.size(), nullptr);
      for (std::size_t f = 0; f < fingers.size(); ++f) fingers[f] = view.finger_texts[f].c_str();
      // The call carries no count, so an array of another size than kFingerCount is replaced by
      // null rather than risk a read past its end.
      keyboard_view_set_finger_texts(kb, fingers.size() == kFingerCount ? fingers.data() : nullptr);
      keyboard_view_set_hint(kb, message_text(view.hint_message));
      return;
    }
  }
}

// The status line with its live figures when they fit, else without them.
void show_status(const MainWindow& w, const FlowView& view) {
  const char* text = view.status.c_str();
  if (!view.status_short.empty() && view.status_short != view.status) {
    RECT box{};
    GetClientRect(w.status_line, &box);
    if (ui_text_width(w.status_line, w.app->fonts[FlowFontUi], text) > box.right)
      text = view.status_short.c_str();
  }
  ui_set_text_if_changed(w.status_line, text);
}

// Wraps plain text in a panel with one default style, the style 0 that append refers to. Null
// counts as empty text and so clears the area. May throw std::bad_alloc, which the callers catch.
void show_result_text(MainWindow& w, const char* utf8) {
  FlowPanel panel;
  panel.styles.push_back(FlowTextStyle{});
  panel.append(utf8 ? utf8 : "", 0);
  show_panel(w, w.result_area, panel);
}

// The run's graph comes with the finished run's panel and goes with the
// panel's next change.
void show_run_graph(MainWindow& w, const FlowView& view) {
  if (!w.run_graph || (!view.run_graph_changed && !view.exercise_changed)) return;
  const bool shown = view.run_graph_changed && view.run_graph_shown;
  if (shown) chart_set_plot(w.run_graph, view.run_graph);
  // Hiding a window doesn't take the focus from it, so the focus moves to Start first. Otherwise
  // keys would go on to a graph nobody sees.
  if (!shown && GetFocus() == w.run_graph) SetFocus(w.start);
  w.run_graph_shown = shown;
  // SW_SHOWNA shows the graph without activating it.
  ShowWindow(w.run_graph, shown ? SW_SHOWNA : SW_HIDE);
}

// The plain result and the result panel go to the same window, so the panel, applied last, wins
// when a view marks both. A std::bad_alloc leaves the parts after it undone.
void apply_parts(MainWindow& w, const FlowView& view) {
  if (view.exercise_changed) show_panel(w, w.exercise_panel, view.exercise);
  show_run_graph(w, view);
  if (view.input_changed) show_panel(w, w.input_box, view.input);
  if (view.previous_changed) show_panel(w, w.previous_panel, view.previous);
  show_keyboard(w, view);
  if (view.status_changed && w.status_line) show_status(w, view);
  if (view.result_changed) show_result_text(w, view.result.c_str());
  if (view.result_panel_changed) show_panel(w, w.result_area, view.result_panel);
}

// Guided mode's choosers and buttons, enabled while idle (Next Key only
// while keys are left to add).
void enable_guided_controls(MainWindow& w, bool idle) {
  const GuideControls& g = w.guide;
  // initial_state calls set_practice_controls before main_window_create_choosers has run, so a
  // control may still be null here.
  for (HWND control : {g.lessons_list, g.target_list, g.accuracy_check, g.focus_list})
    if (control) EnableWindow(control, idle ? TRUE : FALSE);
  if (g.next_key) EnableWindow(g.next_key, idle && !g.state.all_included() ? TRUE : FALSE);
}

}  // namespace

// Running out of memory costs panel updates but not the steps after them, so the controls, the
// focus and the timer still follow the flow. The old timer is stopped first and the new one
// started last, so a view that asks for both ends with the timer running.
void main_view_apply(MainWindow& w, const FlowView& view) noexcept {
  for (const std::string& line : view.log) diag_log("%s", line.c_str());
  if (view.timer_off) KillTimer(w.hwnd, TimerPractice);
  try {
    apply_parts(w, view);
  } catch (const std::bad_alloc&) {
    diag_log("メモリ不足のため画面を更新できませんでした");
  }
  if (view.error_beep && w.app->error_sound) MessageBeep(MB_ICONEXCLAMATION);
  if (view.review_changed && w.review_button) EnableWindow(w.review_button, view.review_enabled);
  // Must come before the focus changes: a disabled window can't take the focus, and this call is
  // what enables Start or the input box.
  if (view.controls_changed) set_practice_controls(w, view.practising);
  if (view.focus_input && w.input_box) SetFocus(w.input_box);
  if (view.focus_start && w.start) SetFocus(w.start);
  if (view.timer_on) SetTimer(w.hwnd, TimerPractice, kPracticeTickMs, nullptr);
}

void set_practice_controls(MainWindow& w, bool practising) noexcept {
  const BOOL idle = practising ? FALSE : TRUE;
  EnableWindow(w.category_list, idle);
  EnableWindow(w.mode_list, idle);
  EnableWindow(w.judge_list, idle);
  if (w.input_list) EnableWindow(w.input_list, idle);
  enable_guided_controls(w, !practising);
  // Guided lessons need no exercise file.
  const bool can_start = !w.app->catalog.entries.empty() || main_controls_guided(w);
  // end_protected keeps Start disabled even while idle. The state is worked out at the time of the
  // call, so clearing the flag doesn't enable the button by itself.
  EnableWindow(w.start, practising || w.end_protected ? FALSE : can_start);
  EnableWindow(w.stop, practising ? TRUE : FALSE);
  if (w.input_box) styled_text_enable_input(w.input_box, practising ? 1 : 0);
  // A run in progress writes the history at its end: the commands that
  // replace or add to it, and Add Exercises, wait for it.
  if (w.app->menu)
    for (const int id : {CmdAddExercises, CmdRestoreHistory, CmdImportHistory})
      EnableMenuItem(w.app->menu, static_cast<UINT>(id),
                     MF_BYCOMMAND | (practising ? MF_GRAYED : MF_ENABLED));
  if (HWND add = w.app->add_window; practising && add && IsWindowVisible(add))
    ShowWindow(add, SW_HIDE);
}

void show_panel_message(MainWindow& w, const char* utf8) noexcept {
  // The graph lies over the exercise panel and would cover the message, so it is hidden first.
  if (w.run_graph_shown && w.run_graph) {
    if (GetFocus() == w.run_graph) SetFocus(w.start);
    ShowWindow(w.run_graph, SW_HIDE);
    w.run_graph_shown = false;
  }
  FlowPanel panel;
  flow_panel_message(panel, utf8);
  // Running out of memory must end here: an exception leaving a noexcept function would terminate
  // the program.
  try {
    show_panel(w, w.exercise_panel, panel);
  } catch (const std::bad_alloc&) {
  }
}

void show_idle_panel(MainWindow& w) noexcept {
  const auto& entries = w.app->catalog.entries;
  FlowPanel panel;
  if (entries.empty() || main_controls_guided(w)) {
    // Guided lessons need no exercise files.
    flow_panel_message(panel, message_text(main_controls_guided(w) ? MsgGuidePressStart
                                                                   : MsgNoExercises));
  } else if (w.first_start) {
    // The guide names the first category of the catalogue, not the chosen one.
    first_start_guide_panel(entries.front().category_label.c_str(), display_language(), panel);
  } else {
    flow_panel_message(panel, message_text(MsgPressStart));
  }
  try {
    // The chosen category's pass mark, so that it is known before a run.
    const int chosen = main_controls_selection(w.category_list);
    // The selection is used as an index into the catalogue, so a negative or too large one gets no
    // pass mark.
    if (!entries.empty() && !main_controls_guided(w) && chosen >= 0 &&
        chosen < static_cast<int>(entries.size())) {
      const std::string mark = course_pass_mark_text(
          w.app->history, entries[static_cast<std::size_t>(chosen)].set_id, display_language());
      if (!mark.empty()) {
        panel.append("\n", 0);
        // Style 1 is used just when the panel has it. A panel with a single style takes 0, as the
        // index must name an existing style.
        panel.append(mark, panel.styles.size() > 1 ? 1 : 0);
      }
    }
    show_panel(w, w.exercise_panel, panel);
  } catch (const std::bad_alloc&) {
  }
}

void clear_previous_panel(MainWindow& w) noexcept {
  FlowPanel panel;
  flow_previous_empty(panel);
  try {
    show_panel(w, w.previous_panel, panel);
  } catch (const std::bad_alloc&) {
  }
}

void show_result_message(MainWindow& w, const char* utf8) noexcept {
  try {
    show_result_text(w, utf8);
  } catch (const std::bad_alloc&) {
  }
}

void main_view_show_again(MainWindow& w) noexcept {
  try {
    // Passes each slot as its own source: the contents stay, and show_panel looks up the fonts and
    // colours anew.
    for (HWND window : {w.exercise_panel, w.input_box, w.previous_panel, w.result_area})
      if (FlowPanel* kept = shown_in(w, window)) show_panel(w, window, *kept);
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// The units of `panel` in the styles below `styles`: the current exercise
// without its note and the coming ones, the typed keys without the guide.
std::wstring text_in_styles(const FlowPanel& panel, std::uint8_t styles) {
  // For code points a, b, c, d with style indices 0, 1, 2, 3 and a limit of 3, the result is
  // "abc".
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < panel.code_points.size(); ++i)
    if (panel.style_index[i] < styles) kept.push_back(panel.code_points[i]);
  return ui_wide_from_code_points(kept.data(), kept.size());
}

// Reads the kept copy that show_panel stores, not the widget. Outside a run the limit 255 lets
// indices 0 to 254 through, so messages are read as well.
std::wstring exercise_value(void* context) {
  const MainWindow& w = *static_cast<const MainWindow*>(context);
  // During a run the exercise's typed part, current character and rest.
  return text_in_styles(w.shown.exercise, practice_in_progress(w.flow) ? 3 : 255);
}

std::wstring typed_value(void* context) {
  const MainWindow& w = *static_cast<const MainWindow*>(context);
  return text_in_styles(w.shown.input, 2);  // what is typed, right or wrong
}

std::wstring next_key_description(void* context) {
  const MainWindow& w = *static_cast<const MainWindow*>(context);
  return w.keyboard_view ? std::wstring(keyboard_view_hint_text(w.keyboard_view)) : L"";
}

}  // namespace

void main_view_connect_access(MainWindow& w) noexcept {
  // The callbacks get &w as their context, so the MainWindow must outlive both controls. It does:
  // the state is freed at the window's WM_NCDESTROY, which comes after its child windows are
  // destroyed.
  if (w.exercise_panel) styled_text_set_accessible(w.exercise_panel, exercise_value, nullptr, &w);
  if (w.input_box) styled_text_set_accessible(w.input_box, typed_value, next_key_description, &w);
}

void show_neutral_keyboard(MainWindow& w) noexcept {
  if (!w.keyboard_view) return;
  // 0 is passed in place of a character, as there is none to type next.
  keyboard_view_show_next_key(w.keyboard_view, 0);
  keyboard_view_set_hint(w.keyboard_view, message_text(MsgFingerColours));
}
