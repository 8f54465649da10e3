// A key's history: the speed and error rate of one character, key or kana
// unit per day or per week, beside the median of all the characters (keys,
// kana units) practised in the same day or week, and how often it was typed
// as one particular wrong key. Summed from the per-session summaries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tally/session_tally.h"
#include "analysis/weak_analysis.h"
#include "core/status.h"

// Periods of up to this many days are shown per day, longer ones (and all
// time) per week.
inline constexpr int kKeyHistoryDailyDays = 31;

enum KeyHistoryBucket : int {
  KeyHistoryDaily = 0,
  KeyHistoryWeekly = 1,  // Monday to Sunday, as the History window's weeks
};

// The bucket of a weak-spot period of `days` (0: all time).
KeyHistoryBucket key_history_bucket_for(int days) noexcept;

// The statistics of a query per bucket, collected once and then asked for
// any item. Buckets are those with at least one session, oldest first.
struct KeyHistoryBuckets {
  KeyHistoryBucket bucket = KeyHistoryDaily;
  std::vector<std::int32_t> first_days;                // local day each bucket starts on
  std::vector<std::unique_ptr<SessionTally>> tallies;  // one per bucket
};

// Sums the sessions of `query` (its set, input method and period; `now` and
// `days` as the weak-spot analysis reads them) per bucket into *out.
// Status: StatusOk; StatusInvalidArgument (null store, query or out, days
// below 0); StatusOutOfMemory; StatusBusy; StatusDatabaseError. On failure
// *out is empty.
Status key_history_collect(HistoryStore* store, const WeakQuery* query, KeyHistoryBucket bucket,
                           KeyHistoryBuckets* out) noexcept;

// What is asked for: a typed character, a romaji or kana key, or a kana
// unit, each as its code points (one for a character or key, up to three
// for a unit), and optionally the wrong key it was typed as (a code point;
// for a unit, the keys typed in it up to the wrong one).
enum KeyHistoryGroup : int {
  KeyHistoryChars = 0,
  KeyHistoryKeys = 1,
  KeyHistoryKana = 2,
};
struct KeyHistoryItem {
  KeyHistoryGroup group = KeyHistoryChars;
  std::vector<std::uint32_t> item;
  std::vector<std::uint32_t> typed_as;  // empty: no confusion asked for
};

struct KeyHistoryPoint {
  std::int32_t first_day;
  std::int64_t tries, errors, timed, time_ms;
  std::int64_t typed_as_count;  // tries typed as the confusion asked for
  // -1 where there is too little to judge: under kWeakMinTries timed tries
  // for a speed, under kWeakMinTries tries for a rate.
  double per_minute;         // 60000 / mean typing time
  double error_rate;         // errors * 100 / tries
  double typed_as_rate;      // typed_as_count * 100 / tries (-1 without a confusion)
  double median_per_minute;  // 60000 / the median of the group's mean times
  double median_error_rate;  // the median of the group's error rates
};

// One point per bucket. Throws std::bad_alloc.
std::vector<KeyHistoryPoint> key_history_series(const KeyHistoryBuckets& buckets,
                                                const KeyHistoryItem& item);
