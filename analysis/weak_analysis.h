// Weak-spot analysis: per-character, per-key, per-kana and per-exercise error
// and speed statistics, error patterns and totals, condensed from the
// per-session summaries of the history (or, for sessions without one, from
// their keystroke events).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "history/history_tally_periods.h"
#include "tally/session_tally.h"

struct HistoryStore;

// A character or exercise needs this many tries before it is rated at all.
inline constexpr std::int64_t kWeakMinTries = 10;

enum WeakLevel : std::uint32_t {
  WeakLevelNotEnoughData = 0,  // fewer than kWeakMinTries tries
  WeakLevelStrong = 1,         // rate below 3 %
  WeakLevelNeedsPractice = 2,  // rate from 3 % to below 8 %
  WeakLevelWeak = 3,           // rate 8 % or more
};

// A character or key is "slow" by its own mean time against the median of
// the learner's means (over those with at least kWeakMinTries timed tries):
// a mean of kWeakSlowWeakRatio times the median or more is WeakLevelWeak,
// of kWeakSlowPracticeRatio times or more WeakLevelNeedsPractice, anything
// faster WeakLevelStrong. The median is the learner's own pace, so the rule
// holds for a beginner and for a fast typist alike.
inline constexpr double kWeakSlowPracticeRatio = 1.25;
inline constexpr double kWeakSlowWeakRatio = 1.5;

// Statistics of one expected character (typed characters) or of one key
// (romaji and kana input: the key's character, as the guide expected it).
// Typing time: for correct first tries, the time since the keystroke before
// in the same exercise when that was a correct one less than
// kTallyIdleLimitMs earlier (the first keystroke of each exercise, retries
// after a wrong key or an erase, and pauses are left out).
struct CharStat {
  std::uint32_t code_point;
  std::int64_t tries;       // counted keystrokes, current period
  std::int64_t errors;      // wrong ones among them
  std::int64_t prev_tries;  // the period of equal length just before; 0 for all time
  std::int64_t prev_errors;
  std::uint32_t typed_as;  // most frequent wrong character (ties: smallest); 0 when none
  std::int64_t typed_as_count;
  std::int64_t timed = 0;    // correct first tries with a typing time, current period
  std::int64_t time_ms = 0;  // the sum of those times
};

// Room for the UTF-8 text of a kana unit or of three keys, and its NUL.
inline constexpr std::size_t kWeakKanaTextSize = 16;

// Statistics of one kana unit of romaji and kana runs: the kana a key belongs
// to, with the small kana that follow it ("しゃ", "ふぁ"). Tries and errors
// count the keys typed in the unit; times are per key, as for CharStat.
struct KanaStat {
  char unit[kWeakKanaTextSize];  // UTF-8
  std::int64_t tries;
  std::int64_t errors;
  std::int64_t prev_tries;
  std::int64_t prev_errors;
  // The keys most often typed in the unit up to and including a wrong one
  // (the last three; "sa" for しゃ typed s, a): "" when no key was wrong.
  char typed_as[kWeakKanaTextSize];
  std::int64_t typed_as_count;
  std::int64_t timed;
  std::int64_t time_ms;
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
// weak_analysis_free is its only release. Typed characters (the text and IME
// input) and the keys of romaji and kana input are counted apart: chars,
// pattern_counts and the totals hold the first; keys, kana and the key
// totals the second; exercises count both.
struct WeakAnalysis {
  CharStat* chars;  // code point ascending
  std::uint32_t char_count;
  ExerciseStat* exercises;  // enough tries first, then rate, errors (higher first), id
  std::uint32_t exercise_count;
  std::uint64_t pattern_counts[kErrorPatternCount];  // current-period wrong keystrokes
  std::int64_t session_count;  // sessions of the current period (with the filters)
  std::int64_t total_tries;
  std::int64_t total_errors;
  CharStat* keys;  // romaji and kana keys, key character ascending
  std::uint32_t key_count;
  KanaStat* kana;  // kana units in code point order
  std::uint32_t kana_count;
  std::int64_t key_tries;
  std::int64_t key_errors;
  // Median of the mean times per character (of chars) and per key (of
  // keys, also the pace kana units are compared with) over those with at
  // least kWeakMinTries timed tries; 0 when there is none.
  double char_median_ms;
  double key_median_ms;
};

// What to analyse: the sessions the history reads back as tallies (the last
// `days` days before `now`, or all time when days is 0; a set and an input
// method, or every one).
using WeakQuery = HistoryTallyQuery;

// Analyses the last `days` days before `now` (seconds since 1970, UTC), or all
// time when days is 0, for the sessions of `set_id` (null: every set). The
// period of equal length before that feeds prev_tries and prev_errors only.
// Once the arguments are accepted *out is zeroed (not freed: free an earlier
// result first); it is filled only on success.
// Returns StatusOk, StatusInvalidArgument (null store or out, days below 0),
// StatusDatabaseError, StatusOutOfMemory; on the last two *out stays empty.
Status weak_analysis_run(HistoryStore* store, const char* set_id, std::int32_t days,
                         std::int64_t now, WeakAnalysis* out) noexcept;

// The same for a query with an input-method filter. Reads each session's
// summary; a session without a usable one (recorded by an older version and
// not yet summarised by history_summary_step, or whose summary claims more
// than its events can hold) is read from its events, so the result never
// depends on the summaries having been made, or on what they claim.
// Statuses as weak_analysis_run (a null query is StatusInvalidArgument).
Status weak_analysis_query(HistoryStore* store, const WeakQuery* query, WeakAnalysis* out) noexcept;

// The same from the keystroke events alone, in one pass, ignoring every
// summary: the reference the summaries are checked against.
Status weak_analysis_scan_events(HistoryStore* store, const WeakQuery* query,
                                 WeakAnalysis* out) noexcept;

// Releases every exercise text and every array and zeroes the record.
// Accepts null.
void weak_analysis_free(WeakAnalysis* analysis) noexcept;

// Binary search over chars; null when the code point is absent (or analysis is null).
const CharStat* weak_analysis_find_char(const WeakAnalysis* analysis,
                                        std::uint32_t code_point) noexcept;

// Binary search over keys; null when absent.
const CharStat* weak_analysis_find_key(const WeakAnalysis* analysis,
                                       std::uint32_t code_point) noexcept;

// Mean typing time in ms (time_ms / timed), or -1 when timed is 0 or negative.
double weak_mean_ms(std::int64_t timed, std::int64_t time_ms) noexcept;
// Characters (or keys) per minute at a mean time: 60000 / mean_ms, or -1
// when mean_ms is not above 0.
double weak_per_minute(double mean_ms) noexcept;
// The speed rating of `timed` tries taking `time_ms` against the learner's
// median (see kWeakSlowWeakRatio): WeakLevelNotEnoughData below kWeakMinTries
// timed tries or without a median.
WeakLevel weak_speed_level(std::int64_t timed, std::int64_t time_ms, double median_ms) noexcept;

// errors x 100 / tries, or -1 when tries is 0 or negative.
double error_rate_percent(std::int64_t tries, std::int64_t errors) noexcept;

WeakLevel weak_level(std::int64_t tries, std::int64_t errors) noexcept;
