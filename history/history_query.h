// Read-only queries behind the history window: the practice conditions, the
// session list, the chart points and the totals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "history/history_condition.h"
#include "history/history_store.h"

// Points averaged into HistoryPoint::moving_average_cpm (this one and up to
// six before it).
inline constexpr std::size_t MOVING_AVERAGE_POINTS = 7;

// Text fields below are NUL-terminated UTF-8; a longer value is cut at a
// character boundary so that it fits.
//
// Every value comes from the file and is treated as untrusted: each stored
// counter (times, characters, attempts, misses, corrections, completed
// exercises, the time limit) counts as its value clamped into
// [0, 4294967295], the range the program writes; a real value counts by its
// integer part (an infinity at the nearest end), a text by its leading
// number, NULL as 0. Sums are real-valued, so nothing overflows. Every speed
// handed out is finite and at least 0, every accuracy is -1 (no attempts) or
// in [0, 100], and every moving average is the mean of such speeds.

// One session of the list.
struct HistorySessionRow {
  std::int64_t id;
  char started_local[20];   // local "%Y-%m-%d %H:%M"
  char started_second[20];  // the same to the second, "%Y-%m-%d %H:%M:%S"
  char set_id[128];
  char genre[128];
  char practice[16];
  char judge[16];
  std::uint32_t time_limit_ms;
  std::uint32_t elapsed_ms;
  std::uint32_t correct_chars;
  std::uint32_t attempts;
  std::uint32_t correct_attempts;
  std::uint32_t misses;
  std::uint32_t corrections;
  std::uint32_t completed;
};

// Grouping of the chart; calendar grouping is in local time.
enum HistoryPeriod : int {
  PeriodEachSession = 0,
  PeriodDaily = 1,
  PeriodWeekly = 2,  // Monday to Sunday
  PeriodMonthly = 3,
};

// One chart point.
struct HistoryPoint {
  char label[24];
  double speed_cpm;           // sum of correct chars * 60000 / sum of elapsed ms
  double accuracy;            // percent, -1 when the period had no attempts
  double moving_average_cpm;  // mean speed of this point and up to 6 before it
  std::int64_t session_count;
  // The local moment the point stands for, in days since 1970-01-01 (the
  // session's start with its time of day, or the first day of the period);
  // 0 for a start time that is not a date.
  double day;
};

struct HistoryTotals {
  std::int64_t session_count;
  std::int64_t total_elapsed_ms;
  std::int64_t total_correct_chars;
  std::int64_t total_attempts;
};

// The list operations clear *out_items/*out_count after the argument check
// and on success hand over a newly allocated array (null when empty) that the
// caller releases with history_free.
// Status: StatusOk, StatusInvalidArgument, StatusOutOfMemory, StatusBusy
// (another connection held the file beyond the busy timeout),
// StatusDatabaseError.

// Every condition, the most recently used first.
Status history_list_conditions(HistoryStore* store, HistoryCondition** out_items,
                               std::size_t* out_count) noexcept;

// Sessions of `condition` (null: all sessions), newest first; `limit` 0 means
// every session.
Status history_list_sessions(HistoryStore* store, const HistoryCondition* condition,
                             std::uint32_t limit, HistorySessionRow** out_items,
                             std::size_t* out_count) noexcept;

// The sessions of history_list_sessions that started on local day `day`
// (days since 1970-01-01 in the local calendar, as history_practice_days
// numbers them).
Status history_list_sessions_of_day(HistoryStore* store, const HistoryCondition* condition,
                                    std::int32_t day, std::uint32_t limit,
                                    HistorySessionRow** out_items, std::size_t* out_count) noexcept;

// Where a page of a session list starts: at position `first` (0: the
// newest session) of the list, which is `total` sessions long; `after_id`
// is the id of the session at first - 1 when the caller still has it (0:
// not known).
struct HistorySessionPage {
  std::int64_t first = 0;
  std::uint32_t limit = 0;
  std::int64_t total = 0;
  std::int64_t after_id = 0;
};

// Up to `page.limit` sessions of `condition` (null: all) from position
// `page.first` of history_list_sessions' order. A page that follows a known
// session goes on from that session's key in the start-time index; any other
// is counted off from the nearer end of the list in the index alone. So a
// page costs about the same wherever it lies and however long the list is,
// and nothing else of the list is read.
Status history_list_session_page(HistoryStore* store, const HistoryCondition* condition,
                                 const HistorySessionPage& page, HistorySessionRow** out_items,
                                 std::size_t* out_count) noexcept;

// Chart points of `condition` (required) by `period`, oldest first; sessions
// shorter than HISTORY_MIN_COMPARE_MS are left out.
Status history_aggregate(HistoryStore* store, const HistoryCondition* condition,
                         HistoryPeriod period, HistoryPoint** out_items,
                         std::size_t* out_count) noexcept;

// Totals of `condition` (null: all sessions), sessions of any length.
// Status: StatusOk, StatusInvalidArgument, StatusBusy, StatusDatabaseError.
Status history_totals(HistoryStore* store, const HistoryCondition* condition,
                      HistoryTotals* out) noexcept;

// Releases an array returned by a list operation; null is ignored.
void history_free(void* items) noexcept;

// Copies a database text (null counts as "") into a fixed field of `size`
// bytes, cutting at a character boundary.
void history_copy_text(char* out, std::size_t size, const unsigned char* text) noexcept;
