// Practice per local calendar day: the time practised on each day and the
// local day of a moment (history_list_sessions_of_day lists one day's
// sessions). Days are numbered from
// 1970-01-01 (day 0) in the local calendar, the way SQLite's 'localtime'
// sees the stored UTC start times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "history/history_query.h"
#include "history/history_store.h"

// One local day with practice.
struct HistoryDay {
  std::int32_t day;            // local days since 1970-01-01
  std::int64_t elapsed_ms;     // practice time of its sessions, counters read clamped
  std::int64_t session_count;  // sessions started on it, of any length
};

// Every local day on which a session of `condition` (null: any session)
// started, oldest first, into *out (replaced).
// Status: StatusOk; StatusInvalidArgument (null store or out);
// StatusOutOfMemory; StatusBusy; StatusDatabaseError.
Status history_practice_days(HistoryStore* store, const HistoryCondition* condition,
                             std::vector<HistoryDay>* out) noexcept;

// The days of history_practice_days from local day `first_day` on (what a
// calendar of the last year shows), read from the condition index alone:
// the sessions before them are passed over by their stored start time.
Status history_practice_days_from(HistoryStore* store, const HistoryCondition* condition,
                                  std::int32_t first_day, std::vector<HistoryDay>* out) noexcept;

// The local day of `unix_seconds` into *out_day.
// Status: StatusOk; StatusInvalidArgument; StatusBusy; StatusDatabaseError
// (also for a moment SQLite cannot place in the calendar).
Status history_local_day(HistoryStore* store, std::int64_t unix_seconds,
                         std::int32_t* out_day) noexcept;
