// Recording a finished run and the screen that follows it.
#include "app/practice_finish.h"

#include <new>
#include <span>

#include "analysis/run_graph.h"
#include "app/course.h"
#include "app/exercise_catalog.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "keyboard/keyboard_layout.h"
#include "tapwise_version.h"
#include "tools/run_graph_plot.h"

namespace {

// The order of the tests decides the name: a guided lesson is named first, whatever else is set.
// "weak" follows the weights actually in place, not the mode asked for, so a weak-spots start that
// got no memory for its weights is recorded as "free". It reads flags and a session that
// end_practice_run clears, so the run must still be held.
const char* practice_name(const PracticeRun& run) {
  if (run.run_guided) return kGuidePractice;
  if (run.has_run_weights) return "weak";
  return practice_session_time_limit(run.run_session.get()) != 0 ? "timed" : "free";
}

// The mistyped keys for runs whose every character has a key, into *keys;
// false when the keyboard keeps its finger colours.
bool key_results(const PracticeRun& run, const KeyboardLayout* layout, KeyResults* keys) {
  const InputMethod method = run.run_input_method;
  // Committed text tells nothing about which keys were pressed unless the exercise is plain ASCII;
  // romaji and kana input log keys, so they pass here even for Japanese text.
  if ((!run.run_ascii_only && method == InputMethodText) || !layout) return false;
  // Kana key positions are judged on the JIS layout alone; on another layout the keyboard stays
  // neutral.
  if (method == InputMethodKana && layout != keyboard_layout_get(LayoutJis)) return false;
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(run.run_session.get(), &count);
  return results_key_levels(layout, events, count, keys, method) == StatusOk;
}

// The condition the run was recorded under, as the history lists it.
HistoryCondition run_condition(const PracticeFlow& flow, const SessionRecordInfo& info) noexcept {
  // Set, practice and input method come from the same `info` the run was saved with, and judging
  // and time limit from its session, so the average is looked up under the condition just stored.
  const PracticeSession* session = flow.run.run_session.get();
  HistoryCondition c{};
  history_copy_text(c.set_id, sizeof c.set_id, reinterpret_cast<const unsigned char*>(info.set_id));
  history_copy_text(c.practice, sizeof c.practice,
                    reinterpret_cast<const unsigned char*>(info.practice));
  history_copy_text(c.judge, sizeof c.judge,
                    reinterpret_cast<const unsigned char*>(
                        practice_session_judge_mode(session) == JudgeFree ? "free" : "strict"));
  history_copy_text(c.input_method, sizeof c.input_method,
                    reinterpret_cast<const unsigned char*>(info.input_method));
  c.time_limit_ms = practice_session_time_limit(session);
  return c;
}

// The finished run as a graph, beside the learner's average for its
// settings; nothing when the run took no time.
void run_graph(const PracticeRun& run, const ResultsSummaryInput& input, FlowView& view) {
  if (input.result.elapsed_ms == 0) return;
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(run.run_session.get(), &count);
  RunGraph graph = run_graph_compute(std::span(events, count), input.result,
                                     run_graph_unit(run.run_input_method));
  // The average must be in the graph's own unit: a run graphed in keys per minute is set beside
  // keys_per_minute, any other beside chars_per_minute.
  const double average =
      graph.unit == RunGraphKeys ? input.average.keys_per_minute : input.average.chars_per_minute;
  if (input.average.session_count > 0 && average >= 0) {
    graph.average_per_minute = average;
    graph.average_sessions = input.average.session_count;
  }
  view.run_graph = run_graph_plot(graph);
  view.run_graph_changed = view.run_graph_shown = true;
}

// True when the run is in the history. A failed comparison counts too: the session was saved and
// has an id, only the comparison figures are missing.
bool stored(const ResultsSummaryInput& input) {
  return input.outcome == RecordCompared || input.outcome == RecordCompareFailed;
}

// The course's verdict on a run of catalogue entry `index`, into `input`;
// the next category of the course when it passed (-1: none).
int judge_course(const ExerciseCatalog& catalog, HistoryStore* history, int index,
                 ResultsSummaryInput& input) {
  const auto& entries = catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) return -1;
  const ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(index)];
  CourseMark mark{};
  // A set without a course mark leaves the course fields of `input` as they were, so no verdict is
  // given.
  if (!course_mark(entry.set_id) || !course_mark_for(history, entry.set_id, &mark)) return -1;
  input.course_cpm = mark.cpm;
  input.course_accuracy = mark.accuracy;
  // A run that was not saved cannot pass, however good its figures; the mark is already in
  // `input`, so it is there for either verdict.
  if (!stored(input) || !course_run_passes(mark, input.result)) {
    input.course = CourseNotYet;
    return -1;
  }
  // Set before the next category is looked up: if memory runs out below, practice_finish_decide
  // still reports a pass, with next_category left at -1.
  input.course = CoursePassed;
  const int next = course_next(catalog, index);
  if (next >= 0) input.course_next = entries[static_cast<std::size_t>(next)].category_label;
  return next;
}

}  // namespace

SessionRecordInfo practice_record_info(const PracticeFlow& flow) noexcept {
  const PracticeRun& run = flow.run;
  SessionRecordInfo info;
  info.started_unix = run.run_started_unix;
  info.set_id = run.run_set_id.c_str();
  // For a guided lesson this is the plan's set_version, otherwise the hash of the exercise file;
  // begin_run chose between them.
  info.set_version_hash = run.run_set_version;
  info.genre = run.run_genre.c_str();
  info.practice = practice_name(run);
  info.input_method = input_method_setting_value(run.run_input_method);
  info.platform = "windows-x86";
  info.app_version = TAPWISE_VERSION;
  return info;
}

ResultsSummaryInput practice_record_run(PracticeFlow& flow, std::uint64_t now,
                                        HistoryStore* history,
                                        const char* history_notice) noexcept {
  const PracticeRun& run = flow.run;
  // Must come first: the result read below and the session saved after it then share one fixed end
  // time.
  practice_session_finish(run.run_session.get(), now);
  ResultsSummaryInput in;
  practice_session_result(run.run_session.get(), &in.result);
  in.speed_unit = practice_speed_unit(run);
  if (!history) {
    in.outcome = RecordNoHistory;
    in.history_notice = history_notice;
    return in;
  }
  const SessionRecordInfo info = practice_record_info(flow);
  std::int64_t id = 0;
  const Status saved = history_save_session(history, &info, run.run_session.get(), &id);
  // An empty run is an outcome of its own, not a failed save, so no save_status is set.
  if (saved == StatusNoData) {
    in.outcome = RecordNothingTyped;
    return in;
  }
  if (saved != StatusOk) {
    in.outcome = RecordSaveFailed;
    in.save_status = saved;
    return in;
  }
  if (history_compare(history, id, &in.comparison) != StatusOk) {
    // The id is kept although the comparison failed, so a short run can still be offered for
    // discarding.
    in.session_id = id;
    in.outcome = RecordCompareFailed;
    return in;
  }
  in.session_id = id;
  in.outcome = RecordCompared;
  (void)history_condition_average(history, run_condition(flow, info), id, &in.average);
  // Without a comparable run the goal is not consulted and has_goal keeps its initial value; the
  // average above has already been asked for.
  if (!in.comparison.comparable) return in;
  if (history_get_goal(history, info.set_id, &in.goal) != StatusOk) return in;
  in.has_goal = 1;
  goal_check(&in.goal, &in.result, &in.speed_state, &in.accuracy_state);
  return in;
}

FinishDecision practice_finish_decide(const PracticeFlow& flow, const ExerciseCatalog& catalog,
                                      HistoryStore* history, FinishReason reason,
                                      ResultsSummaryInput& input) noexcept {
  FinishDecision decision;
  try {
    decision.next_category = judge_course(catalog, history, flow.run.run_category, input);
  } catch (const std::bad_alloc&) {
    // Only the name of the next category is missing.
  }
  decision.course_passed = input.course == CoursePassed;
  // All conditions are needed: a saved run with a real id, stopped by the learner, and shorter
  // than the minimum. A timed test ended by its limit or by idleness gets no offer, even when
  // short.
  if (stored(input) && reason == FinishAsked && input.session_id > 0 &&
      input.result.elapsed_ms < HISTORY_MIN_COMPARE_MS)
    decision.discardable_id = input.session_id;
  return decision;
}

void practice_finish_view(PracticeFlow& flow, const ResultsSummaryInput& input,
                          const KeyboardLayout* layout, FinishReason reason, FlowView& view,
                          PracticeSessionPtr* keep_session) noexcept {
  // Key results, replay and graph all read the session, so they are built before it is moved out
  // or destroyed further down.
  KeyResults keys;
  const bool has_keys = key_results(flow.run, layout, &keys);
  if (has_keys) {
    view.key_levels = std::move(keys.levels);
    view.key_texts = std::move(keys.texts);
    view.finger_texts = results_finger_texts(keys, display_language());
    view.keyboard = FlowKeyboardLevels;
    view.hint_message = keys.miss_total > 0 ? MsgKeysHadErrors : MsgKeysNoErrors;
  } else {
    view.keyboard = FlowKeyboardNeutral;
  }
  // The replay of a run with errors opens from the review button.
  if (practice_replay_build(flow.run.run_session.get(), &flow.replay) != StatusOk)
    flow.replay = PracticeReplay{};
  view.review_changed = true;
  // Either source is enough: exercises with notes gathered during the run, or at least one miss in
  // the replay.
  view.review_enabled = flow.review.review_count > 0 || flow.replay.misses > 0;
  try {
    run_graph(flow.run, input, view);
  } catch (const std::bad_alloc&) {
    view.run_graph_changed = view.run_graph_shown = false;  // the summary stands alone
  }
  // From here the flow has no session and practice_in_progress is false; end_practice_run then
  // clears only the rest of the run.
  if (keep_session) *keep_session = std::move(flow.run.run_session);
  // Copied now because end_practice_run resets the flag, and the panel message below still needs
  // it.
  const bool guided = flow.run.run_guided;
  end_practice_run(flow);
  results_summary_panel(input, display_language(), view.result_panel);
  view.result_panel_changed = true;
  try {
    view.status = reason == FinishIdle ? message_format(MsgTimedIdleEnded, kTimedIdleEndMs / 1000)
                                       : std::string(message_text(MsgFinished));
    view.status_changed = true;
  } catch (const std::bad_alloc&) {
    // The run is recorded; only its summary is missing.
  }
  flow_input_empty(view.input);
  view.input_changed = true;
  // The guided message wins over the replay one. flow.replay can still be read here, since
  // end_practice_run leaves it alone.
  flow_panel_message(view.exercise, message_text(guided                   ? MsgGuidePressStart
                                                 : flow.replay.misses > 0 ? MsgPressStartWithReplay
                                                                          : MsgPressStart));
  view.exercise_changed = true;
  view.controls_changed = true;
  view.practising = false;
  // This and protect_end split the four finish reasons between them: FinishAsked and FinishIdle
  // focus Start, while FinishTimeUp and FinishLessonDone protect the end, so exactly one of the
  // two is true for each.
  view.focus_start = reason == FinishAsked || reason == FinishIdle;
  view.protect_end = reason == FinishTimeUp || reason == FinishLessonDone;
}
