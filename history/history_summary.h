// Per-session summaries: the statistics of a session's keystrokes kept beside
// its events in `session_summaries`, written with the session, made for older
// sessions a slice at a time, and read by the weak-spot analysis instead of
// the events. The events stay: summaries can always be made again from them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/status.h"
#include "history/history_store.h"
#include "tally/session_tally.h"

struct PracticeSession;

// The encoding the summaries of this version write and read. Format 2
// credits a right romaji or kana key to the key typed (tally_credited_key);
// format 1 credited the guide's key, so a format-1 summary is still used for
// a session without key input (its keys are empty either way) and made
// again from the events for any other. A summary of any other format is left
// out by readers and made again, like a missing one.
inline constexpr int HISTORY_SUMMARY_FORMAT = 2;
inline constexpr int HISTORY_SUMMARY_FORMAT_TEXT_ONLY = 1;

// True when a summary of `format` serves a session of `input_method` (its
// stored text: "" for text input).
bool history_summary_usable(std::int64_t format, std::string_view input_method) noexcept;

// The same test in SQL, on the aliases s (sessions) and m (session_summaries,
// joined by LEFT JOIN): true for a session that needs a summary.
#define HISTORY_SUMMARY_NEEDED_SQL \
  "(m.session_id IS NULL OR NOT (m.format = 2 OR (m.format = 1 AND s.input_method = '')))"

// Events one step of history_summary_step reads by default: about a
// millisecond and a half under Wine (bench/README.md), below the keystroke's
// goal, so that the window answers a key at once even in the middle of
// summarising a long session. The steps that write (32 summaries at a time)
// last as long as the disk takes to sync the file twice.
inline constexpr std::uint32_t HISTORY_SUMMARY_STEP_EVENTS = 2000;

// Appends the encoding of `tally`, which holds one session, to `out`.
// Throws std::bad_alloc.
void history_summary_encode(const SessionTally& tally, std::string* out);

// Adds the summary `bytes` (of `format`) of session `session_id`, which has
// at most `event_count` events, to `into`. Returns false, adding nothing,
// when the bytes are not a whole summary of a usable format or do not hold
// what a session of that many events can hold: a count above the events, an
// error count above its tries, more timed tries than right ones, a typing
// time above kTallyIdleLimitMs a timed try, more confusions or error
// patterns than errors, more kana-unit tries than key tries, and (format 1)
// any key or kana unit at all. Such a session is to be read from its events.
// Throws std::bad_alloc.
// Without `with_exercises` the exercises are checked but not added: for
// sums of characters, keys and kana units alone, which then need no map of
// exercises per sum.
bool history_summary_add(std::span<const unsigned char> bytes, std::int64_t format,
                         std::int64_t session_id, std::int64_t event_count, SessionTally* into,
                         bool with_exercises = true);

// The number of events of session s.id, the bound of a summary: as the
// recorder counted them, or for a session recorded before the count was kept,
// one above its last event's seq, which the events' key gives without reading
// them (a page of the events for each session, which the count saves).
#define HISTORY_SESSION_EVENTS_SQL                                                        \
  "COALESCE((SELECT c.events FROM session_event_counts AS c WHERE c.session_id = s.id), " \
  "(SELECT MAX(e.seq) + 1 FROM events AS e WHERE e.session_id = s.id))"

// The columns of a query row that hold what history_summary_add needs: the
// summary's format and bytes (NULL when the session has none), the
// session's input method and the bound of its events
// (HISTORY_SESSION_EVENTS_SQL).
struct HistorySummaryColumns {
  int format;
  int summary;
  int input_method;
  int events;
};

// Adds the stored summary of the current row of `row` (a statement of the
// history's connection) to `into` when it is usable for its session and
// within its bounds; false, adding nothing, when the session is to be read
// from its events instead. Throws std::bad_alloc.
bool history_summary_add_row(sqlite3_stmt* row, const HistorySummaryColumns& columns,
                             std::int64_t session_id, SessionTally* into,
                             bool with_exercises = true);

// Tallies a finished practice session as its stored events will read.
// Throws std::bad_alloc.
void history_summary_tally_practice(const PracticeSession* session, std::int64_t session_id,
                                    SessionTally* into);

// Tallies the stored events of one session, with the same rules the
// weak-spot analysis scans them by; each exercise text is read once.
// Status: StatusOk, StatusDatabaseError, StatusOutOfMemory.
Status history_summary_scan_session(sqlite3* db, std::int64_t session_id, bool free_judge,
                                    SessionTally* into) noexcept;

// Writes (or replaces) the summary of session `session_id`.
// Status: StatusOk, StatusDatabaseError, StatusOutOfMemory.
Status history_summary_store(sqlite3* db, std::int64_t session_id,
                             const SessionTally& tally) noexcept;

// Removes the mark that says every session has a usable summary, inside the
// caller's transaction: sessions that arrive by a merge may bring summaries
// of an older format, or none. history_summary_step sets it again once
// they are summarised. Status: StatusOk, StatusBusy, StatusDiskFull,
// StatusDatabaseError.
Status history_summary_mark_incomplete(sqlite3* db) noexcept;

// Where summarising stands between two steps: the session being read, the
// last event read and what its events amount to so far. Made by
// history_summary_work_create, freed by history_summary_work_free.
struct HistorySummaryWork;

// Null when memory runs out.
HistorySummaryWork* history_summary_work_create() noexcept;
// Accepts null.
void history_summary_work_free(HistorySummaryWork* work) noexcept;
struct HistorySummaryWorkFree {
  void operator()(HistorySummaryWork* work) const noexcept { history_summary_work_free(work); }
};
using HistorySummaryWorkPtr = std::unique_ptr<HistorySummaryWork, HistorySummaryWorkFree>;

// One step of summarising the sessions that need a summary (those recorded
// by an older version, or merged in), newest first. A step looks at a few
// hundred sessions to find the next one, or reads at most `event_budget`
// events of the session in progress (and a bounded amount of its exercise
// texts) in one short read transaction, or writes the summary of a session
// whose events are all read in one short write transaction (unless the
// session was deleted, replaced or summarised by someone else meanwhile). A
// session of any length takes as many steps as it needs. *out_finished (may
// be null) becomes true once no session needs a summary; the history is
// then marked as summarised and later steps return at once. Meant to be
// called from the message loop until it reports finished; nothing else
// depends on it.
// Status: StatusOk; StatusInvalidArgument (null store or work); StatusBusy
// (another instance holds the file: the step is tried again later, nothing
// read is lost); StatusDatabaseError; StatusDiskFull; StatusOutOfMemory. A
// failed step leaves the file as it was.
Status history_summary_step(HistoryStore* store, HistorySummaryWork* work,
                            std::uint32_t event_budget, bool* out_finished) noexcept;

// Steps until at least one session is written and `event_budget` events are
// read, or none is left: history_summary_step with a work record of its
// own. *out_remaining (may be null) receives the number of sessions that
// still need a summary. Statuses as history_summary_step; the sessions
// written before a failed step keep their summaries.
Status history_summarise_pending(HistoryStore* store, std::uint32_t event_budget,
                                 std::int64_t* out_remaining) noexcept;

// The number of sessions that need a summary.
// Status: StatusOk, StatusInvalidArgument, StatusDatabaseError.
Status history_summary_pending_count(HistoryStore* store, std::int64_t* out_count) noexcept;
