// Per-session summaries: the statistics of a session's keystrokes kept beside
// its events in `session_summaries`, written with the session, made for older
// sessions a batch at a time, and read by the weak-spot analysis instead of
// the events. The events stay: summaries can always be made again from them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/status.h"
#include "history/history_store.h"
#include "tally/session_tally.h"

struct PracticeSession;

// The encoding the summaries of this version write and read. A summary of
// another format is left out by readers and made again by
// history_summarise_pending, like a missing one.
inline constexpr int HISTORY_SUMMARY_FORMAT = 1;

// Events history_summarise_pending reads in one call by default: about 30 ms
// of work on a current machine, short enough to run between two messages.
inline constexpr std::uint32_t HISTORY_SUMMARY_STEP_EVENTS = 50000;

// Appends the encoding of `tally`, which holds one session, to `out`.
// Throws std::bad_alloc.
void history_summary_encode(const SessionTally& tally, std::string* out);

// Adds the summary `bytes` of session `session_id` to `into`. Returns false,
// adding nothing, when the bytes are not a whole summary of this format.
// Throws std::bad_alloc.
bool history_summary_add(std::span<const unsigned char> bytes, std::int64_t session_id,
                         SessionTally* into);

// Tallies a finished practice session as its stored events will read.
// Throws std::bad_alloc.
void history_summary_tally_practice(const PracticeSession* session, std::int64_t session_id,
                                    SessionTally* into);

// Tallies the stored events of one session, with the same statement rows
// the weak-spot analysis scans.
// Status: StatusOk, StatusDatabaseError, StatusOutOfMemory.
Status history_summary_scan_session(sqlite3* db, std::int64_t session_id, bool free_judge,
                                    SessionTally* into) noexcept;

// Writes (or replaces) the summary of session `session_id`.
// Status: StatusOk, StatusDatabaseError, StatusOutOfMemory.
Status history_summary_store(sqlite3* db, std::int64_t session_id,
                             const SessionTally& tally) noexcept;

// Summarises sessions that have no summary of the current format yet (those
// recorded by an older version), newest first, in one short transaction,
// stopping after the session that brings the events read to `event_budget`
// (at least one session is done per call). *out_remaining (may be null)
// receives the number of sessions still without a summary afterwards.
// Meant to be called from the message loop, a step at a time, while it
// reports sessions remaining; nothing else depends on it having run.
// Status: StatusOk; StatusInvalidArgument (null store); StatusBusy (another
// instance holds the file: try again later); StatusDatabaseError;
// StatusOutOfMemory. A failed step leaves the file as it was.
Status history_summarise_pending(HistoryStore* store, std::uint32_t event_budget,
                                 std::int64_t* out_remaining) noexcept;

// The number of sessions without a summary of the current format.
// Status: StatusOk, StatusInvalidArgument, StatusDatabaseError.
Status history_summary_pending_count(HistoryStore* store, std::int64_t* out_count) noexcept;
