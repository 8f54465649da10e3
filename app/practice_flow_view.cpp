// What the practice flow shows: the exercise panel with its colouring, the
// input box, the previous-exercise panel, the status line and the next key.
#include <algorithm>
#include <new>

#include "app/practice_flow.h"
#include "app/practice_flow_internal.h"
#include "app/results_summary.h"
#include "core/reading_align.h"
#include "core/text.h"
#include "keyboard/keyboard_hint.h"

namespace {

// The live speed and accuracy appear once the run holds this much typing.
constexpr std::uint32_t kLiveFiguresAfterMs = 1000;

// Only the exercise panel switches to a smaller font for long texts.
constexpr std::uint32_t kLargeFontMaxLength = 60;

// The text line over a judged reading: done as far as the reading of its
// characters is typed, the characters whose reading is being typed marked as
// the current ones.
void show_text_over_reading(const PracticeRun& run, const Exercise& ex, std::uint32_t typed,
                            FlowPanel& panel) {
  const std::vector<std::uint32_t>& ends = run.run_reading_ends;
  const std::uint32_t done =
      ends.size() == ex.length ? std::min(reading_text_done(ends, typed), ex.length) : 0;
  std::uint32_t current = done;
  while (current < ex.length && ends.size() == ex.length && ends[current] == ends[done]) ++current;
  panel.append(ex.code_points, done, 0);
  panel.append(ex.code_points + done, current - done, 1);
  panel.append(ex.code_points + current, ex.length - current, 2);
  panel.append("\n", 2);
}

// Key input: the exercise's text, and under it the reading that is judged,
// both coloured as far as its kana are typed (a text without a reading is
// itself what is judged, and coloured).
void show_judged(const PracticeFlow& flow, const Exercise& ex, FlowPanel& panel) {
  const PracticeSession* session = flow.run.run_session.get();
  std::uint32_t n = 0;
  const std::uint32_t* judged = practice_session_judged(session, &n);
  const std::uint32_t p = std::min(practice_session_correct_prefix(session), n);
  if (!flow.run.run_reading.empty()) show_text_over_reading(flow.run, ex, p, panel);
  panel.append(judged, p, 0);
  if (p < n) {
    panel.append(judged + p, 1, 1);
    panel.append(judged + p + 1, n - p - 1, 2);
  }
}

}  // namespace

void refresh_exercise_panel(const PracticeFlow& flow, FlowView& view) {
  const Exercise* ex = practice_current_exercise(flow);
  if (!ex) return;
  const PracticeRun& run = flow.run;
  const std::uint32_t n = ex->length;
  const std::uint32_t p = std::min(practice_session_correct_prefix(run.run_session.get()), n);
  const FlowFont font = run.run_ascii_only         ? FlowFontExerciseMono
                        : n <= kLargeFontMaxLength ? FlowFontExerciseLarge
                                                   : FlowFontExerciseSmall;
  FlowPanel& panel = view.exercise;
  panel.clear();
  view.exercise_changed = true;
  FlowTextStyle current =
      flow_style(font, run.last_input_wrong ? ColorCurrentWrongText : ColorCurrentText);
  current.back_color = run.last_input_wrong ? ColorCurrentWrongBack : ColorCurrentBack;
  current.fill_back = true;
  current.underline = true;
  panel.styles = {
      flow_style(font, ColorTypedText), current, flow_style(font, ColorWindowText),
      flow_style(FlowFontNote, ColorNoteText),
      flow_style(run.run_ascii_only ? FlowFontInputMono : FlowFontExerciseSmall, ColorComingText)};
  if (run.run_input_method != InputMethodText) {
    show_judged(flow, *ex, panel);
  } else {
    panel.append(ex->code_points, p, 0);
    if (p < n) {
      panel.append(ex->code_points + p, 1, 1);
      panel.append(ex->code_points + p + 1, n - p - 1, 2);
    }
  }
  if (ex->note && *ex->note) {
    panel.append("\n", 3);
    panel.append(ex->note, 3);
  }
  // The coming exercises under it, each on a line of its own, in a paler
  // and smaller font: the current one stays at the top while it is typed.
  for (std::uint32_t k = 0; k < kComingShown; ++k) {
    const Exercise* coming = practice_coming_exercise(flow, k);
    if (!coming) break;
    panel.append("\n", 4);
    panel.append(coming->code_points, coming->length, 4);
  }
  refresh_key_hint(flow, view);
}

void refresh_input_box(const PracticeFlow& flow, FlowView& view) {
  FlowPanel& panel = view.input;
  flow_input_empty(panel);
  view.input_changed = true;
  const Exercise* ex = practice_current_exercise(flow);
  if (!ex) return;
  if (flow.run.run_ascii_only || flow.run.run_input_method == InputMethodRomaji)
    for (FlowTextStyle& s : panel.styles) s.font = FlowFontInputMono;
  if (flow.run.run_input_method != InputMethodText) {
    // The keys typed as typed, wrong ones in the error colour, then the guide:
    // the keys still to type, in the spelling that follows what was typed.
    PracticeGuide guide{};
    practice_session_guide(flow.run.run_session.get(), &guide);
    panel.styles.push_back(panel.styles[0]);
    panel.styles.back().text_color = ColorGuideText;
    panel.append(guide.done, 0);
    panel.append(guide.wrong, 1);
    if (flow.run.shown_wrong) panel.append(&flow.run.shown_wrong, 1, 1);
    panel.append(guide.todo, 2);
    return;
  }
  std::uint32_t count = 0;
  const std::uint32_t* typed = practice_session_typed(flow.run.run_session.get(), &count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool wrong = i >= ex->length || typed[i] != ex->code_points[i];
    panel.append(typed + i, 1, wrong ? 1 : 0);
  }
  // Stop-on-error keeps a wrong key out of the typed text; it still shows
  // here, in the error colour, until the next key.
  if (flow.run.shown_wrong) panel.append(&flow.run.shown_wrong, 1, 1);
}

void flow_show_previous(const PracticeFlow& flow, const Exercise& ex, FlowView& view) {
  FlowPanel& panel = view.previous;
  panel.clear();
  view.previous_changed = true;
  panel.styles = {flow_style(FlowFontSmallUi, ColorDimText),
                  flow_style(flow.run.run_ascii_only ? FlowFontPreviousMono : FlowFontPreviousBold,
                             ColorWindowText),
                  flow_style(FlowFontPreviousNote, ColorNoteText)};
  panel.append(message_text(MsgPrevious), 0);
  panel.append(ex.code_points, ex.length, 1);
  panel.append("\u3000\u2026\u3000", 2);
  panel.append(ex.note ? ex.note : "", 2);
}

void refresh_status_line(const PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept {
  if (!practice_in_progress(flow)) return;
  try {
    view.status = practice_status_line(flow, now);
    view.status_short = practice_status_line(flow, now, false);
    view.status_changed = true;
  } catch (const std::bad_alloc&) {
  }
}

std::string practice_status_line(const PracticeFlow& flow, std::uint64_t now,
                                 bool figures) noexcept {
  const PracticeSession* session = flow.run.run_session.get();
  SessionResult r{};
  practice_session_result(session, &r);
  const std::uint32_t e = practice_session_elapsed(session, now);
  const std::uint32_t limit = practice_session_time_limit(session);
  if (r.attempts == 0 && r.corrections == 0)
    return message_format(MsgStatusLine, message_text(MsgTimerWaits), r.completed, r.misses);
  std::string time_part;
  if (practice_timed_test_waits(flow, now)) {
    // Nothing typed for a while in a test: how to go on, how to end, and
    // when it ends by itself.
    const std::uint32_t idle = practice_session_idle_ms(session, now);
    const std::uint32_t left = idle < kTimedIdleEndMs ? kTimedIdleEndMs - idle : 0;
    time_part = message_format(MsgTimedIdle, e / 1000.0, (left + 999) / 1000);
    return message_format(MsgStatusLine, time_part.c_str(), r.completed, r.misses);
  }
  switch (practice_session_pause_state(session, now)) {
    case PauseHold:
      time_part = message_format(MsgTimerPaused, e / 1000.0);
      break;
    case PauseIdle:
      time_part = message_format(MsgIdleHeld, e / 1000.0);
      break;
    case PauseExplicit:
      time_part = message_format(MsgPaused, e / 1000.0);
      break;
    case PauseNone:
      time_part = limit != 0 ? message_format(MsgTimeLeft, e < limit ? (limit - e) / 1000.0 : 0.0)
                             : message_format(MsgTimeElapsed, e / 1000.0);
      break;
  }
  // Speed and accuracy once a second of typing gives them some meaning.
  if (!figures || r.elapsed_ms < kLiveFiguresAfterMs)
    return message_format(MsgStatusLine, time_part.c_str(), r.completed, r.misses);
  const std::string speed =
      results_speed_text(r, practice_speed_unit(flow.run), display_language());
  return message_format(MsgStatusLive, time_part.c_str(), speed.c_str(), session_result_accuracy(r),
                        r.completed, r.misses);
}

void refresh_key_hint(const PracticeFlow& flow, FlowView& view) noexcept {
  const Exercise* ex = practice_current_exercise(flow);
  if (!ex) return;
  const PracticeSession* session = flow.run.run_session.get();
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  view.keyboard = FlowKeyboardNextKey;
  view.next_code_point = 0;
  view.hint_message = MsgNone;
  // A learner stuck at one place is told why instead of the next key alone.
  view.hint_text = keyboard_stuck_hint_text(jis, practice_session_stuck_hint(session));
  if (flow.run.run_input_method != InputMethodText) {
    const std::uint32_t key = practice_session_next_key(session);
    if (key == kBackspaceKey) {
      view.keyboard = FlowKeyboardBackspace;
      view.hint_message = MsgErrorStands;
      view.hint_text.clear();
      return;
    }
    if (flow.run.run_input_method == InputMethodKana) {
      view.keyboard = FlowKeyboardKanaKey;
      if (view.hint_text.empty()) view.hint_text = keyboard_next_kana_key(jis, key).hint;
    }
    view.next_code_point = key;
    return;
  }
  if (!flow.run.run_ascii_only) {
    view.hint_message = MsgJapaneseNoKey;
    return;
  }
  std::uint32_t typed_count = 0;
  (void)practice_session_typed(flow.run.run_session.get(), &typed_count);
  const std::uint32_t prefix = practice_session_correct_prefix(flow.run.run_session.get());
  if (prefix < typed_count) {
    view.keyboard = FlowKeyboardBackspace;
    view.hint_message = MsgErrorStands;
    view.hint_text.clear();
    return;
  }
  view.next_code_point = prefix < ex->length ? ex->code_points[prefix] : 0;
}
