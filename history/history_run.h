// What the run graph of the result screen reads from the history: the
// learner's average under a run's condition, and a stored session's
// condition and keystrokes (to draw the graph of a recorded run).
#pragma once

#include <cstdint>
#include <vector>

#include "core/practice_session.h"
#include "core/status.h"
#include "history/history_query.h"
#include "history/history_store.h"

// The learner's average over the sessions of a condition that count for
// comparison (at least HISTORY_MIN_COMPARE_MS), as the History window's
// chart sums them: all their characters (or keys) over all their time.
struct HistoryAverage {
  std::int64_t session_count;
  double
      chars_per_minute;  // correct characters (kana for key input) per minute; -1 without sessions
  double keys_per_minute;  // correct keystrokes (keys for key input) per minute; -1 likewise
};

// The average of `condition` without session `except_id` (the run just
// recorded; 0 or any unknown id leaves none out).
// Status: StatusOk; StatusInvalidArgument (null store, condition or out);
// StatusBusy; StatusDatabaseError.
Status history_condition_average(HistoryStore* store, const HistoryCondition& condition,
                                 std::int64_t except_id, HistoryAverage* out) noexcept;

// The condition (session_count 1), practice time and counters of stored
// session `session_id`.
// Status: StatusOk; StatusInvalidArgument (null store or out); StatusNoData
// (no such session); StatusBusy; StatusDatabaseError.
Status history_session_condition(HistoryStore* store, std::int64_t session_id,
                                 HistoryCondition* out_condition,
                                 SessionResult* out_result) noexcept;

// The keystrokes of stored session `session_id` in log order into *out
// (replaced; empty for an unknown session).
// Status: StatusOk; StatusInvalidArgument; StatusOutOfMemory; StatusBusy;
// StatusDatabaseError.
Status history_session_events(HistoryStore* store, std::int64_t session_id,
                              std::vector<InputEvent>* out) noexcept;
