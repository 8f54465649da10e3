// Copying the sessions of one history file into another: how the runs kept
// in a file while the history could not be written join it later.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "history/history_store.h"

// What a merge did.
struct HistoryMergeCounts {
  std::int64_t copied = 0;   // sessions added to the history
  std::int64_t already = 0;  // sessions the history held already
  std::int64_t rows = 0;     // rows written, and one for each session held already
};

// Copies every session of `from`, with its rows in every table that refers
// to `sessions` (its exercises, keystrokes and summary), into `into` under
// new ids, in one transaction of `into`: all of them, or on any failure
// none. A session that `into` already holds (the same value in every column
// of `sessions` but the id, as after an earlier merge of the same file whose
// end was cut off) is counted in `already` and not copied again, so merging
// one file twice adds its sessions once. A merge that adds sessions removes
// the mark that says every session is summarised (they may bring summaries
// of an older format), so that the summary steps look at them.
// Both stores come from history_open, so both have the program's own schema
// of the current version. `from` is data and only read: each value it gives
// must have the type its column declares in `into` (integer, real, text or
// blob), or the whole file counts as damaged. *out (may be null) is
// zero-filled first and holds the counts of a successful merge.
// Status: StatusOk; StatusInvalidArgument (a null store, or the same store
// twice); StatusBusy (`into` stayed locked beyond its busy timeout);
// StatusDiskFull; StatusOutOfMemory; StatusDatabaseError (a value of the
// wrong type, or a failed statement). After any failure `into` holds what it
// held before.
Status history_merge_sessions(HistoryStore* into, HistoryStore* from,
                              HistoryMergeCounts* out) noexcept;

// Where a merge made in steps stands.
struct HistoryMergeCursor {
  std::int64_t after_id = 0;  // the sessions of `from` up to this id are in `into`
  bool done = false;          // every session of `from` is in `into`
};

// One step of history_merge_sessions, so that a large file is merged a
// bounded amount at a time: the sessions of `from` after cursor->after_id,
// in id order, whole, in one transaction of `into`, until `row_budget` rows
// are written (at least one session; a session `into` holds already costs
// one). A step cut off merges nothing, and a later step (or another merge
// of the same file) does not copy again what an earlier one did. On success
// the cursor moves on and *counts grows by what the step did; on failure
// both stay as they were. Status: as history_merge_sessions, and
// StatusInvalidArgument for a null cursor or counts or a budget below 1.
Status history_merge_step(HistoryStore* into, HistoryStore* from, std::int64_t row_budget,
                          HistoryMergeCursor* cursor, HistoryMergeCounts* counts) noexcept;

// Counts what history_merge_sessions would do now, writing nothing: the
// sessions of `from` that `into` does not hold (`copied`) and those it holds
// (`already`). A session that `from` itself holds twice counts twice here and
// once in the merge. Reads both stores in one read transaction each.
// Status: StatusOk; StatusInvalidArgument; StatusBusy; StatusOutOfMemory;
// StatusDatabaseError (as history_merge_sessions).
Status history_merge_preview(HistoryStore* into, HistoryStore* from,
                             HistoryMergeCounts* out) noexcept;
