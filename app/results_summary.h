// The result summary of a finished practice run (record line, goal line and
// counters) and the per-key result shown on the keyboard. Portable, so every
// wording and count can be checked without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/practice_session.h"
#include "core/status.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "history/history_run.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"

struct KeyboardLayout;

// The shortest compared run in whole seconds, as MsgGoalTooShort and
// MsgRecordSavedTooShort show it.
inline constexpr unsigned kResultsCompareSeconds = HISTORY_MIN_COMPARE_MS / 1000;

// What became of the run in the history.
enum RecordOutcome : int {
  RecordNoHistory = 0,      // no history store: the history notice stands in
  RecordNothingTyped = 1,   // history_save_session gave StatusNoData
  RecordSaveFailed = 2,     // any other save failure, in save_status
  RecordCompareFailed = 3,  // stored, but history_compare failed
  RecordCompared = 4,       // stored and compared: `comparison` holds the answer
  RecordKept = 5,           // not saved yet (save_status says why): kept and retried
};

// How the speed is shown besides characters per minute: English (ASCII)
// runs also in words per minute (chars/min / 5), key input also in
// keystrokes per minute.
enum SpeedUnit : int {
  SpeedCharacters = 0,
  SpeedWords = 1,
  SpeedKeys = 2,
};

enum CourseOutcome : int {
  CourseNone = 0,    // not a course category
  CoursePassed = 1,  // this run met the pass mark
  CourseNotYet = 2,  // it did not: the mark is shown
};

// Everything the summary is made of, gathered by the end of a run.
struct ResultsSummaryInput {
  SessionResult result{};  // counters of the finished run
  RecordOutcome outcome = RecordNoHistory;
  const char* history_notice = nullptr;  // RecordNoHistory; null counts as ""
  Status save_status = StatusOk;         // RecordSaveFailed, RecordKept
  SessionComparison comparison{};        // RecordCompared
  int has_goal = 0;                      // the set's goal could be read
  Goal goal{};
  GoalState speed_state = GoalNone;  // goal_check of `goal` and `result`
  GoalState accuracy_state = GoalNone;
  std::int64_t session_id = 0;  // the stored session, when there is one
  // The learner's average under the run's condition before it (for its
  // graph); no sessions when the run was not stored or is the first.
  HistoryAverage average{0, -1, -1};
  SpeedUnit speed_unit = SpeedCharacters;
  // The course: a category with a pass mark says whether this run passed
  // (and which category comes next: "" after the last) or what it takes.
  CourseOutcome course = CourseNone;
  double course_cpm = 0;
  double course_accuracy = 0;
  std::string course_next;
};

// The record line: the history notice, MsgNothingTyped, MsgRecordSaveFailed,
// MsgRecordSavedTooShort or MsgRecordKept, or the best part
// (MsgNewPersonalBest, MsgFirstRecord or MsgPersonalBest) and the previous
// one (MsgLastTime) followed by the goal line. "" when memory runs out.
std::string results_record_line(const ResultsSummaryInput& input,
                                DisplayLanguage language) noexcept;

// The goal line that follows a compared run: "" when both states are
// GoalNone, MsgGoalTooShort when either is GoalTooShort, else MsgGoalLead
// with MsgGoalSpeedAchieved or MsgGoalSpeedToGo and MsgGoalAccuracyAchieved
// or MsgGoalAccuracyToGo.
std::string results_goal_line(const ResultsSummaryInput& input, DisplayLanguage language) noexcept;

// The whole text of the result area: MsgResultSummary with the speed and
// accuracy texts (MsgMeasuring where they cannot be measured), the counters,
// the time and the record line.
std::string results_summary_text(const ResultsSummaryInput& input,
                                 DisplayLanguage language) noexcept;

// The speed text of a run: MsgSpeedValue, with words or keystrokes per
// minute as `unit` asks, or MsgMeasuring when it cannot be measured.
std::string results_speed_text(const SessionResult& result, SpeedUnit unit,
                               DisplayLanguage language) noexcept;

// The per-key result of a run: one entry per key of a layout.
struct KeyResults {
  std::vector<std::uint32_t> typed;   // characters expected on the key
  std::vector<std::uint32_t> missed;  // how many of them were mistyped
  std::vector<std::uint8_t> levels;   // 0 not typed, 1 typed without a miss, 3 missed
  std::vector<std::string> texts;     // "x<misses>" for level 3, else empty
  std::uint32_t miss_total = 0;       // misses charged to some key
  // The same counts by the finger of each key (Finger, 0 to 8).
  std::array<std::uint32_t, kFingerCount> finger_typed{};
  std::array<std::uint32_t, kFingerCount> finger_missed{};
};

// Charges every keystroke of `events` to the key of `layout` that types its
// expected character, a right romaji or kana key to the key typed
// (tally_credited_key) (backspaces, keystrokes past the end and characters
// no key types are skipped; Shift keys are never charged) and fills *out. A
// place the learner is stuck at counts once: a wrong keystroke at the place
// and expected character of the wrong one before it, with no right one
// between, is not charged again.
// Status: StatusOk; StatusInvalidArgument (null layout or out, or null events
// with a count); StatusOutOfMemory (*out is left empty).
// In kana input the expected kana is charged to its key of the JIS
// arrangement (`layout` must then be the JIS layout).
Status results_key_levels(const KeyboardLayout* layout, const InputEvent* events,
                          std::uint32_t count, KeyResults* out,
                          InputMethod method = InputMethodText) noexcept;

// The error rates of a run with misses by finger, as the keyboard shows them
// beside its keys: one text per Finger ("L pinky 15%"), "" for a finger that
// typed nothing; empty for a run without a miss and when memory runs out.
std::vector<std::string> results_finger_texts(const KeyResults& keys,
                                              DisplayLanguage language) noexcept;

// The summary as the result panel shows it: the headline with speed and
// accuracy (style 1, large), the record line (style 2 when it is a new
// personal best, else style 0), the course line (style 2 when passed, else
// 3), then the counters (style 3). Styles: 0 the UI font, 1 the large
// result font, 2 the UI font in bold and the best colour, 3 the small UI
// font in grey. Without memory the panel is left empty.
struct FlowPanel;
void results_summary_panel(const ResultsSummaryInput& input, DisplayLanguage language,
                           FlowPanel& panel) noexcept;
