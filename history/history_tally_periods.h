// The sessions of two periods of equal length read back as tallies, for the
// weak-spot analysis: from each session's summary (or, without one, from its
// events), or from the events alone; with the stored text of each exercise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "history/history_store.h"
#include "tally/session_tally.h"

// Which sessions to read: the last `days` days before `now` (seconds since
// 1970, UTC), or all time when days is 0, and the period of equal length
// before that; the sessions of `set_id` (null: every set) recorded with
// `input_method` (null: every method; "" the text and IME input, "romaji",
// "kana").
struct HistoryTallyQuery {
  const char* set_id = nullptr;
  const char* input_method = nullptr;
  std::int32_t days = 0;
  std::int64_t now = 0;
};

// Where the tallies come from.
enum HistoryTallySource : int {
  HistoryTallyFromSummaries = 0,  // summaries, events for the sessions without one
  HistoryTallyFromEvents = 1,     // the keystroke events alone, ignoring every summary
};

// The two periods' tallies.
struct HistoryPeriodTallies {
  SessionTally current;
  SessionTally previous;
  std::int64_t current_sessions = 0;  // sessions of the current period
  // The stored text of each of current.exercises(), in their order ("" when
  // the exercise row is missing).
  std::vector<std::string> exercise_texts;
};

// Reads the tallies of `query` into *out (which starts empty) in one read
// transaction, so that every statement sees one snapshot and the file is
// locked once.
// Status: StatusOk; StatusInvalidArgument (null store or out, days below 0);
// StatusDatabaseError; StatusOutOfMemory. On failure *out holds a part.
Status history_tally_periods(HistoryStore* store, const HistoryTallyQuery& query,
                             HistoryTallySource source, HistoryPeriodTallies* out) noexcept;
