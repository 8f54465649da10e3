// Reading the stored events of one session into a tally a slice at a time,
// for the summaries. Internal to the history library.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "tally/session_tally.h"
#include "core/status.h"

// Exercise text read in one slice at most, beside its events: a slice of
// events that each begin an exercise stays as short as one of plain events.
inline constexpr std::uint64_t kSummarySliceTextBytes = 256 * 1024;

// The events of one session in log order, with the rules of the weak-spot
// analysis's scan: an event counts only with its exercise row (the scan
// joins them), each exercise's text and reading are read once per
// occurrence, and a text above kTallyTextMaxBytes is not even loaded.
class SummaryScan {
 public:
  SummaryScan() = default;
  SummaryScan(const SummaryScan&) = delete;
  SummaryScan& operator=(const SummaryScan&) = delete;

  // Starts at the first event of `session_id`; its events go into *into.
  void begin(std::int64_t session_id, bool free_judge, SessionTally* into) noexcept;
  // Reads the next events, at most `event_budget` of them and exercise text
  // of at most kSummarySliceTextBytes (at least one event when any is left);
  // *done becomes true once every event has been read. Status: StatusOk;
  // StatusBusy; StatusDatabaseError. Throws std::bad_alloc.
  Status read(sqlite3* db, std::uint32_t event_budget, bool* done);

  std::int64_t session_id() const noexcept { return session_id_; }
  // Events read since the scan was made, over every session.
  std::uint64_t events_read() const noexcept { return events_read_; }

 private:
  // Loads the exercise row of `problem_seq` into the scanner; *found is
  // false when the session has no such row.
  Status begin_exercise(sqlite3* db, std::uint32_t problem_seq, std::uint64_t* text_bytes,
                        bool* found);

  std::int64_t session_id_ = 0;
  std::int64_t last_seq_ = -1;  // the last event read
  std::uint64_t events_read_ = 0;
  TallyScanner scanner_;
  // An exercise sequence found to have no row: its events are passed over.
  bool missing_ = false;
  std::uint32_t missing_seq_ = 0;
};
