// Weak-spot analysis: per-character and per-exercise error statistics, error
// patterns and totals condensed from the keystroke events of the history.
#pragma once

#include <cstdint>

#include "core/status.h"

struct HistoryStore;

// A character or exercise needs this many tries before it is rated at all.
inline constexpr std::int64_t kWeakMinTries = 10;

enum ErrorPattern : std::uint32_t {
  ErrorPatternCase = 0,     // same ASCII letter, other case
  ErrorPatternWidth = 1,    // full-width against half-width form
  ErrorPatternSkipped = 2,  // typed the next character first
  ErrorPatternExtra = 3,    // repeated the previous character
  ErrorPatternOther = 4,
};
inline constexpr int kErrorPatternCount = 5;

enum WeakLevel : std::uint32_t {
  WeakLevelNotEnoughData = 0,  // fewer than kWeakMinTries tries
  WeakLevelStrong = 1,         // rate below 3 %
  WeakLevelNeedsPractice = 2,  // rate from 3 % to below 8 %
  WeakLevelWeak = 3,           // rate 8 % or more
};

// Statistics of one expected character.
struct CharStat {
  std::uint32_t code_point;
  std::int64_t tries;       // counted keystrokes, current period
  std::int64_t errors;      // wrong ones among them
  std::int64_t prev_tries;  // the period of equal length just before; 0 for all time
  std::int64_t prev_errors;
  std::uint32_t typed_as;  // most frequent wrong character (ties: smallest); 0 when none
  std::int64_t typed_as_count;
};

// Statistics of one exercise in the current period.
struct ExerciseStat {
  std::uint64_t exercise_id;  // the exercise's hash, as stored in problem_id
  char* text;                 // owned UTF-8 copy of the text of its first occurrence
  std::int64_t seen;          // (session, exercise sequence) pairs with events
  std::int64_t tries;
  std::int64_t errors;
};

// The result of one run. Zero it or pass it to weak_analysis_free before use;
// weak_analysis_free is its only release.
struct WeakAnalysis {
  CharStat* chars;  // code point ascending
  std::uint32_t char_count;
  ExerciseStat* exercises;  // enough tries first, then rate, errors (higher first), id
  std::uint32_t exercise_count;
  std::uint64_t pattern_counts[kErrorPatternCount];  // current-period wrong keystrokes
  std::int64_t session_count;  // sessions of the current period (with the set filter)
  std::int64_t total_tries;
  std::int64_t total_errors;
};

// Analyses the last `days` days before `now` (seconds since 1970, UTC), or all
// time when days is 0, for the sessions of `set_id` (null: every set). The
// period of equal length before that feeds prev_tries and prev_errors only.
// Once the arguments are accepted *out is zeroed (not freed: free an earlier
// result first); it is filled only on success.
// Returns StatusOk, StatusInvalidArgument (null store or out, days below 0),
// StatusDatabaseError, StatusOutOfMemory; on the last two *out stays empty.
Status weak_analysis_run(HistoryStore* store, const char* set_id, std::int32_t days,
                         std::int64_t now, WeakAnalysis* out) noexcept;

// Releases every exercise text and both arrays and zeroes the record.
// Accepts null.
void weak_analysis_free(WeakAnalysis* analysis) noexcept;

// Binary search over chars; null when the code point is absent (or analysis is null).
const CharStat* weak_analysis_find_char(const WeakAnalysis* analysis,
                                        std::uint32_t code_point) noexcept;

// errors x 100 / tries, or -1 when tries is 0 or negative.
double error_rate_percent(std::int64_t tries, std::int64_t errors) noexcept;

WeakLevel weak_level(std::int64_t tries, std::int64_t errors) noexcept;

// Classifies one wrong keystroke. previous and next are the code points around
// the expected one in the exercise text, 0 where there is none.
ErrorPattern error_pattern_classify(std::uint32_t expected, std::uint32_t actual,
                                    std::uint32_t previous, std::uint32_t next) noexcept;
