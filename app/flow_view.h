// What the practice flow asks the main window to show: the styled content of
// a panel with its fonts and colours by role, the keyboard view's mode, and
// the description of one event's changes. Plain data the window applies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/font_roles.h"
#include "appearance/color_scheme.h"
#include "messages/messages.h"
#include "tools/plot.h"

// Fonts and colours by role: the window takes each colour from the scheme
// in force (light, dark or the system's high-contrast colours).
struct FlowTextStyle {
  FlowFont font = FlowFontUi;
  ColorRole text_color = ColorWindowText;
  ColorRole back_color = ColorWindowBack;  // used only with fill_back
  bool fill_back = false;
  bool underline = false;
  bool operator==(const FlowTextStyle&) const = default;
};

// A style of `font` in `text_color`, without fill or underline.
constexpr FlowTextStyle flow_style(FlowFont font, ColorRole text_color) {
  FlowTextStyle style;
  style.font = font;
  style.text_color = text_color;
  return style;
}

// Styled content of a text panel or the input box: one style index per code
// point into `styles`.
struct FlowPanel {
  std::vector<std::uint32_t> code_points;
  std::vector<std::uint8_t> style_index;
  std::vector<FlowTextStyle> styles;
  void clear() noexcept;
  // Appends text (UTF-8, or code points) in style `index`; may throw
  // std::bad_alloc, which the flow's operations catch.
  void append(std::string_view utf8, std::uint8_t index);
  void append(const std::uint32_t* code_points, std::uint32_t count, std::uint8_t index);
};

// What the keyboard view shows.
enum FlowKeyboardMode : std::uint8_t {
  FlowKeyboardUnchanged,
  FlowKeyboardNeutral,  // finger colours, no key lit, MsgFingerColours
  FlowKeyboardNextKey,  // next_code_point lit (0: none) with hint_message (MsgNone: the key's own)
  FlowKeyboardLevels,   // the per-key result of the finished run (key_levels, key_texts)
  FlowKeyboardBackspace,  // the Backspace key lit with hint_message: a wrong character stands
  FlowKeyboardKanaKey,    // kana input: the JIS key that types next_code_point (a kana) lit, with
                          // hint_text
};

// Everything one event asks the window to change; parts not marked are left
// as they are. The window keeps one and clears it before each event.
struct FlowView {
  bool exercise_changed = false;
  FlowPanel exercise;
  bool input_changed = false;
  FlowPanel input;
  bool previous_changed = false;
  FlowPanel previous;
  bool status_changed = false;
  std::string status;
  std::string status_short;  // the same without the live figures, for a line too narrow for them
  bool result_changed = false;
  std::string result;
  FlowKeyboardMode keyboard = FlowKeyboardUnchanged;
  std::uint32_t next_code_point = 0;
  MessageId hint_message = MsgNone;
  // A hint line the flow wrote itself (why the learner is stuck, the kana
  // of the next key); when not empty it stands for hint_message.
  std::string hint_text;
  std::vector<std::uint8_t> key_levels;
  std::vector<std::string> key_texts;
  std::vector<std::string> finger_texts;  // FlowKeyboardLevels: beside the keys, by Finger
  bool controls_changed = false;
  bool practising = false;  // with controls_changed: the choosers off, Stop on
  bool review_changed = false;
  bool review_enabled = false;
  bool focus_input = false;
  bool focus_start = false;
  bool timer_on = false;     // start the practice tick
  bool timer_off = false;    // stop it
  bool finish = false;       // the run has to end now (time is up): run the finish
  bool finish_idle = false;  // with finish: a timed test ended by kTimedIdleEndMs without typing
  bool error_beep = false;   // a key was wrong or refused (the window beeps when asked to)
  // The run ended without the learner asking (the time limit): keys typed in
  // the next moment must not press Start.
  bool protect_end = false;
  bool result_panel_changed = false;  // the finished run's summary, as a styled panel
  FlowPanel result_panel;
  // The finished run as a graph, shown over the practice area until the
  // exercise panel changes again.
  bool run_graph_changed = false;
  bool run_graph_shown = false;
  Plot run_graph;
  std::vector<std::string> log;  // diagnostic lines, in order
  void clear() noexcept;
};

// Panel contents that do not depend on a run: a message in the exercise
// panel, the empty previous-exercise panel, the empty input box. Without
// memory the panel is left empty.
void flow_panel_message(FlowPanel& panel, const char* utf8) noexcept;
void flow_previous_empty(FlowPanel& panel) noexcept;
void flow_input_empty(FlowPanel& panel) noexcept;
