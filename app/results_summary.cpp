// The result summary of a finished practice run and the per-key result of the
// keyboard, built from the counters, the history's answer and the goal.
#include "app/results_summary.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "app/flow_view.h"
#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"
#include "tally/session_tally.h"

namespace {

// The best part and the previous part of a compared run, then its goal line.
std::string compared_line(const ResultsSummaryInput& input, DisplayLanguage language) {
  const SessionComparison& cmp = input.comparison;
  std::string line;
  if (cmp.is_new_best) {
    line = cmp.has_best ? message_format_in(language, MsgNewPersonalBest, cmp.best_cpm)
                        : std::string(message_text_in(language, MsgFirstRecord));
  } else {
    line = message_format_in(language, MsgPersonalBest, cmp.best_cpm);
  }
  if (cmp.has_previous) {
    const double speed = session_result_speed(input.result);
    line += message_format_in(language, MsgLastTime, cmp.previous_cpm, speed - cmp.previous_cpm);
  }
  line += results_goal_line(input, language);
  return line;
}

}  // namespace

std::string results_goal_line(const ResultsSummaryInput& input, DisplayLanguage language) noexcept {
  try {
    if (!input.has_goal) return {};
    const GoalState speed_state = input.speed_state;
    const GoalState accuracy_state = input.accuracy_state;
    if (speed_state == GoalNone && accuracy_state == GoalNone) return {};
    if (speed_state == GoalTooShort || accuracy_state == GoalTooShort)
      return message_format_in(language, MsgGoalTooShort, kResultsCompareSeconds);
    std::string line = message_text_in(language, MsgGoalLead);
    const Goal& goal = input.goal;
    if (speed_state == GoalAchieved) {
      line += message_format_in(language, MsgGoalSpeedAchieved, goal.target_cpm);
    } else if (speed_state == GoalToGo) {
      const double speed = session_result_speed(input.result);
      line +=
          message_format_in(language, MsgGoalSpeedToGo, goal.target_cpm, goal.target_cpm - speed);
    }
    if (accuracy_state == GoalAchieved) {
      line += message_format_in(language, MsgGoalAccuracyAchieved, goal.target_accuracy);
    } else if (accuracy_state == GoalToGo) {
      // A run without attempts measures -1; what is still to go is then the
      // whole target, not more than it.
      double accuracy = session_result_accuracy(input.result);
      if (accuracy < 0) accuracy = 0;
      line += message_format_in(language, MsgGoalAccuracyToGo, goal.target_accuracy,
                                goal.target_accuracy - accuracy);
    }
    return line;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string results_record_line(const ResultsSummaryInput& input,
                                DisplayLanguage language) noexcept {
  try {
    switch (input.outcome) {
      case RecordNoHistory:
        return input.history_notice ? std::string(input.history_notice) : std::string();
      case RecordNothingTyped:
        return message_text_in(language, MsgNothingTyped);
      case RecordSaveFailed:
        return message_format_in(language, MsgRecordSaveFailed,
                                 status_text_in(language, input.save_status));
      case RecordKept:
        return message_format_in(language, MsgRecordKept,
                                 status_text_in(language, input.save_status));
      case RecordCompareFailed:
        return message_format_in(language, MsgRecordSaveFailed,
                                 status_text_in(language, StatusDatabaseError));
      case RecordCompared:
        if (!input.comparison.comparable)
          return message_format_in(language, MsgRecordSavedTooShort, kResultsCompareSeconds);
        return compared_line(input, language);
    }
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string results_summary_text(const ResultsSummaryInput& input,
                                 DisplayLanguage language) noexcept {
  try {
    const SessionResult& r = input.result;
    const double speed = session_result_speed(r);
    const double accuracy = session_result_accuracy(r);
    const std::string speed_text = speed < 0 ? std::string(message_text_in(language, MsgMeasuring))
                                             : message_format_in(language, MsgSpeedValue, speed);
    const std::string accuracy_text = accuracy < 0
                                          ? std::string(message_text_in(language, MsgMeasuring))
                                          : text_format("%.1f %%", accuracy);
    const std::string record = results_record_line(input, language);
    return message_format_in(language, MsgResultSummary, speed_text.c_str(), accuracy_text.c_str(),
                             r.correct_chars, r.completed, r.misses, r.corrections,
                             r.elapsed_ms / 1000.0, record.c_str());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Status results_key_levels(const KeyboardLayout* layout, const InputEvent* events,
                          std::uint32_t count, KeyResults* out, InputMethod method) noexcept {
  if (!layout || !out || (!events && count > 0)) return StatusInvalidArgument;
  *out = KeyResults{};
  try {
    const std::size_t n = layout->key_count > 0 ? static_cast<std::size_t>(layout->key_count) : 0;
    KeyResults keys;
    keys.typed.assign(n, 0);
    keys.missed.assign(n, 0);
    keys.levels.assign(n, 0);
    keys.texts.assign(n, std::string());
    const InputEvent* last_miss = nullptr;  // since the last right keystroke
    for (std::uint32_t i = 0; i < count; ++i) {
      const InputEvent& event = events[i];
      if (event.kind == EventKindBackspace || event.expected == 0) continue;
      // A right key of romaji or kana input lights the key typed, which may
      // spell the kana otherwise than the guide did ("zi" for "ji").
      const std::uint32_t credited =
          event.kind == EventKindKey ? tally_credited_key(TallyEvent{
                                           event.t_ms, event.problem_seq, event.pos, event.expected,
                                           event.actual, event.kind, event.correct})
                                     : event.expected;
      if (event.correct) {
        last_miss = nullptr;
      } else {
        const bool again = last_miss && last_miss->problem_seq == event.problem_seq &&
                           last_miss->pos == event.pos && last_miss->expected == event.expected;
        last_miss = &event;
        if (again) continue;
      }
      int key = -1;
      const bool found = method == InputMethodKana
                             ? kana_layout_find_key(credited, &key, nullptr) != 0
                             : keyboard_layout_find_key(layout, credited, &key, nullptr) != 0;
      if (!found) continue;
      if (key < 0 || static_cast<std::size_t>(key) >= n) continue;
      ++keys.typed[static_cast<std::size_t>(key)];
      const std::size_t finger = layout->keys[key].finger;
      if (finger < kFingerCount) ++keys.finger_typed[finger];
      if (!event.correct) {
        ++keys.missed[static_cast<std::size_t>(key)];
        ++keys.miss_total;
        if (finger < kFingerCount) ++keys.finger_missed[finger];
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (keys.missed[k] > 0) {
        keys.levels[k] = 3;
        keys.texts[k] = text_format("x%d", static_cast<int>(keys.missed[k]));
      } else if (keys.typed[k] > 0) {
        keys.levels[k] = 1;
      }
    }
    *out = std::move(keys);
    return StatusOk;
  } catch (const std::bad_alloc&) {
    *out = KeyResults{};
    return StatusOutOfMemory;
  }
}

std::string results_speed_text(const SessionResult& result, SpeedUnit unit,
                               DisplayLanguage language) noexcept {
  const double speed = session_result_speed(result);
  if (speed < 0) return message_text_in(language, MsgMeasuring);
  switch (unit) {
    case SpeedWords:
      return message_format_in(language, MsgSpeedWithWords, speed, speed / 5);
    case SpeedKeys:
      return message_format_in(language, MsgSpeedWithKeys, speed,
                               result.correct_attempts * 60000.0 / result.elapsed_ms);
    case SpeedCharacters:
      break;
  }
  return message_format_in(language, MsgSpeedValue, speed);
}

static_assert(MsgFingerShortRightPinky - MsgFingerShortLeftPinky == FingerRightPinky,
              "the short finger names follow the fingers' order");

std::vector<std::string> results_finger_texts(const KeyResults& keys,
                                              DisplayLanguage language) noexcept {
  // A run without a miss has nothing to say by finger.
  if (keys.miss_total == 0) return {};
  try {
    std::vector<std::string> texts(kFingerCount);
    for (int finger = 0; finger < kFingerCount; ++finger) {
      const std::uint32_t typed = keys.finger_typed[static_cast<std::size_t>(finger)];
      if (typed == 0) continue;
      const auto name = static_cast<MessageId>(MsgFingerShortLeftPinky + finger);
      texts[static_cast<std::size_t>(finger)] =
          message_format_in(language, MsgFingerRate, message_text_in(language, name),
                            keys.finger_missed[static_cast<std::size_t>(finger)] * 100.0 / typed);
    }
    return texts;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void results_summary_panel(const ResultsSummaryInput& input, DisplayLanguage language,
                           FlowPanel& panel) noexcept {
  panel.clear();
  try {
    const SessionResult& r = input.result;
    const double accuracy = session_result_accuracy(r);
    const std::string accuracy_text = accuracy < 0
                                          ? std::string(message_text_in(language, MsgMeasuring))
                                          : text_format("%.1f %%", accuracy);
    const bool best = input.outcome == RecordCompared && input.comparison.comparable &&
                      input.comparison.is_new_best;
    FlowTextStyle plain;
    FlowTextStyle large;
    large.font = FlowFontResult;
    FlowTextStyle highlight;
    highlight.font = FlowFontUiBold;
    highlight.text_color = ColorBestText;
    FlowTextStyle small;
    small.font = FlowFontSmallUi;
    small.text_color = ColorDimText;
    panel.styles = {plain, large, highlight, small};
    panel.append(message_format_in(language, MsgResultHeadline,
                                   results_speed_text(r, input.speed_unit, language).c_str(),
                                   accuracy_text.c_str()),
                 1);
    // The comparison stands out when it is a new best; the goal line after
    // it does not.
    const std::string record = results_record_line(input, language);
    const std::size_t goal = std::min(record.find('\n'), record.size());
    if (!record.empty()) {
      panel.append("\n", 0);
      panel.append(std::string_view(record).substr(0, goal), best ? 2 : 0);
      panel.append(std::string_view(record).substr(goal), 0);
    }
    if (input.course == CoursePassed) {
      panel.append("\n", 2);
      panel.append(input.course_next.empty()
                       ? std::string(message_text_in(language, MsgCoursePassedLast))
                       : message_format_in(language, MsgCoursePassed, input.course_next.c_str()),
                   2);
    } else if (input.course == CourseNotYet) {
      panel.append("\n", 3);
      panel.append(message_format_in(language, MsgCourseMark, input.course_cpm,
                                     input.course_accuracy, kResultsCompareSeconds),
                   3);
    }
    panel.append("\n", 3);
    panel.append(message_format_in(language, MsgResultCounters, r.correct_chars, r.completed,
                                   r.misses, r.corrections, r.elapsed_ms / 1000.0),
                 3);
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}
