// The flow's view types: panel contents, the event description and the
// panels that do not depend on a run.
#include "app/flow_view.h"

#include <new>

#include "core/text.h"

void FlowPanel::clear() noexcept {
  code_points.clear();
  style_index.clear();
  styles.clear();
}

void FlowPanel::append(std::string_view utf8, std::uint8_t index) {
  const std::vector<std::uint32_t> cps = text_code_points(utf8);
  append(cps.data(), static_cast<std::uint32_t>(cps.size()), index);
}

void FlowPanel::append(const std::uint32_t* cps, std::uint32_t count, std::uint8_t index) {
  code_points.insert(code_points.end(), cps, cps + count);
  style_index.insert(style_index.end(), count, index);
}

void FlowView::clear() noexcept {
  // Containers keep their capacity, so a keystroke rarely allocates.
  exercise_changed = input_changed = previous_changed = false;
  exercise.clear();
  input.clear();
  previous.clear();
  status_changed = result_changed = false;
  status.clear();
  status_short.clear();
  result.clear();
  keyboard = FlowKeyboardUnchanged;
  next_code_point = 0;
  hint_message = MsgNone;
  hint_text.clear();
  key_levels.clear();
  key_texts.clear();
  finger_texts.clear();
  controls_changed = practising = review_changed = review_enabled = false;
  focus_input = focus_start = timer_on = timer_off = finish = finish_idle = false;
  error_beep = protect_end = result_panel_changed = false;
  result_panel.clear();
  run_graph_changed = run_graph_shown = false;
  run_graph = Plot{};
  log.clear();
}

void flow_panel_message(FlowPanel& panel, const char* utf8) noexcept {
  panel.clear();
  try {
    panel.styles.push_back(flow_style(FlowFontExerciseSmall, ColorWindowText));
    panel.append(utf8 ? utf8 : "", 0);
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}

void flow_previous_empty(FlowPanel& panel) noexcept {
  panel.clear();
  try {
    panel.styles.push_back(flow_style(FlowFontUi, ColorWindowText));
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}

void flow_input_empty(FlowPanel& panel) noexcept {
  panel.clear();
  try {
    panel.styles.push_back(flow_style(FlowFontInput, ColorInputText));
    panel.styles.push_back(flow_style(FlowFontInput, ColorWrongText));
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}
