// Goals per exercise set and the application's key/value settings, both kept
// in the history database.
#pragma once

#include <cstddef>

#include "core/status.h"
#include "history/history_store.h"

struct SessionResult;

// The largest targets a goal can hold: the goal boxes accept a speed in
// (0, 2000] characters per minute and an accuracy in (0, 100] percent.
inline constexpr double HISTORY_GOAL_MAX_CPM = 2000;
inline constexpr double HISTORY_GOAL_MAX_ACCURACY = 100;

// The goal of one exercise set; a zero-filled Goal means no goal.
struct Goal {
  int has_target_cpm = 0;
  double target_cpm = 0;  // characters per minute
  int has_target_accuracy = 0;
  double target_accuracy = 0;  // percent
};

// The outcome of goal_check for one target.
enum GoalState : int {
  GoalNone = 0,      // no target of this kind
  GoalTooShort = 1,  // the run lasted less than HISTORY_MIN_COMPARE_MS
  GoalToGo = 2,      // the run stayed below the target
  GoalAchieved = 3,  // the run reached the target
};

// Reads the goal of `set_id` into *out (zero-filled first; stays so when the
// set has no goal). A stored target that is not a number in the range above
// (text, infinity, 0, negative, too large: a damaged or hand-edited file)
// counts as no target, so every target handed out is finite and in range.
// Status: StatusOk, StatusInvalidArgument, StatusBusy, StatusDatabaseError.
Status history_get_goal(HistoryStore* store, const char* set_id, Goal* out) noexcept;

// Stores the goal of `set_id`; a goal with neither target removes the set's
// row.
// Status: StatusOk; StatusInvalidArgument (null argument, or a target that
// is not a finite number in the range above: nothing is written);
// StatusBusy (another connection held the file beyond the busy timeout;
// nothing changed); StatusDiskFull; StatusDatabaseError.
Status history_set_goal(HistoryStore* store, const char* set_id, const Goal* goal) noexcept;

// Judges a run against a goal; every argument may be null, and a null state
// place is skipped; a target that is not finite counts as none. Touches no
// database.
void goal_check(const Goal* goal, const SessionResult* result, GoalState* out_speed,
                GoalState* out_accuracy) noexcept;

// Copies the value of `key` (or `default_value` when absent; null means "")
// into `buffer`, cut to size - 1 bytes and always NUL-terminated.
// Status: StatusOk (found or absent); StatusInvalidArgument (null store, key
// or buffer, or size 0: the buffer is untouched); StatusDatabaseError (the
// buffer holds the default, or is untouched when the query could not be
// prepared); StatusBusy (as StatusDatabaseError, the file being locked).
Status history_get_setting(HistoryStore* store, const char* key, const char* default_value,
                           char* buffer, std::size_t size) noexcept;

// Stores `value` under `key`, replacing an earlier value.
// Status: StatusOk, StatusInvalidArgument, StatusBusy (nothing changed),
// StatusDiskFull, StatusDatabaseError.
Status history_set_setting(HistoryStore* store, const char* key, const char* value) noexcept;
