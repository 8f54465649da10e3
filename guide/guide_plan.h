// The next guided lesson from the history (the learner's figures read, the
// state computed, the lesson built), and what a finished lesson changed.
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"
#include "guide/guide_lesson.h"
#include "guide/guide_settings.h"

struct GuidePlan {
  GuideState state;
  GuideLesson lesson;
  std::string exercise_file;     // the lesson as the bytes of an exercise file
  ExerciseHash set_version = 0;  // recorded with the lesson: its included keys
};

// The state of `input` from its guided sessions in `store` (null: a learner
// without history). Status: StatusOk; StatusInvalidArgument (null out);
// recent_keys_read's failures (*out is then the state without history);
// StatusOutOfMemory.
Status guide_state_read(HistoryStore* store, GuideInput input, const GuideSettings& settings,
                        std::uint32_t extra_keys, GuideState* out) noexcept;

// The state and the next lesson for it, drawn with `seed`, from the words of
// `index` (whose input it is). Statuses as guide_state_read; on a failure of
// the history the lesson is still built, for the state without history.
Status guide_plan_next(HistoryStore* store, const GuideWordIndex& index,
                       const GuideSettings& settings, std::uint32_t extra_keys, std::uint64_t seed,
                       GuidePlan* out) noexcept;

// What one lesson changed, from the states before and after it.
struct GuideReport {
  std::uint32_t focus_key;  // the lesson's focus
  double before;            // its speed before and after, in the input's unit; -1 for none
  double after;
  std::uint32_t learned;   // included keys at the target after the lesson
  std::uint32_t included;  // keys included after it
  std::uint32_t added;     // keys the lesson added (0 or more)
  std::uint32_t next_key;  // the key now added last, 0 when none was added
};
GuideReport guide_report(const GuideState& before, const GuideState& after) noexcept;
