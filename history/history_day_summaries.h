// The keystroke statistics of a selection of sessions summed per local day
// (the day each session started on): what a key's history over days and
// weeks is drawn from. Read from the per-session summaries, and from the
// events of a session that has none yet.
#pragma once

#include <cstdint>

#include "tally/session_tally.h"
#include "core/status.h"
#include "history/history_store.h"

// Which sessions: those of `set_id` (null: every set) recorded with
// `input_method` (null: every method) that started at or after `since_unix`
// (seconds since 1970; with `since` false, all of them).
struct HistorySummaryFilter {
  const char* set_id = nullptr;
  const char* input_method = nullptr;
  bool since = false;
  std::int64_t since_unix = 0;
};

// The tally that the sessions of local day `day` (days since 1970-01-01) are
// added to; null when there is no memory for it. Must not throw.
using HistoryDayTallyFor = SessionTally* (*)(void* context, std::int32_t day) noexcept;

// Adds every session of `filter` to the tally `tally_for` gives for its day:
// its summary, or for a session without a usable one (recorded by an older
// version and not summarised yet) its events, read with the weak-spot
// analysis's rules. One read transaction, unless the caller holds one.
// Status: StatusOk; StatusInvalidArgument (null store or tally_for);
// StatusOutOfMemory (also when tally_for gave null); StatusBusy;
// StatusDatabaseError. After a failure the tallies hold part of the sums.
Status history_tally_by_day(HistoryStore* store, const HistorySummaryFilter& filter,
                            HistoryDayTallyFor tally_for, void* context) noexcept;
