// A key's history: the speed and error rate of one character, key or kana
// unit per day or per week, beside the median of all the characters (keys,
// kana units) practised in the same day or week, and how often it was typed
// as one particular wrong key. Summed from the per-session summaries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/weak_analysis.h"
#include "core/status.h"
#include "tally/session_tally.h"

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
// any item. Buckets are those with at least one session, oldest first. The
// items and confusions of every bucket share one index per group, so that a
// bucket holds plain arrays of counts: summing years of sessions into a
// year's worth of weeks then costs little more than summing them into one.
struct KeyHistoryBuckets {
  KeyHistoryBucket bucket = KeyHistoryDaily;
  std::vector<std::int32_t> first_days;  // local day each bucket starts on
  struct Group {
    std::vector<std::uint64_t> keys;                             // item index -> its key
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;  // confusion index -> pair
    struct PairHash {
      std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
        return static_cast<std::size_t>(p.first * 0x9e3779b97f4a7c15ull ^ p.second);
      }
    };
    std::unordered_map<std::uint64_t, std::uint32_t> key_index;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t, PairHash> pair_index;
  };
  std::array<Group, 3> groups;  // by KeyHistoryGroup
  struct Counts {
    std::array<std::vector<TallyItem>, 3> items;          // by group, by item index
    std::array<std::vector<std::int64_t>, 3> confusions;  // by group, by confusion index
  };
  std::vector<Counts> counts;  // one per bucket
};

// Adds the keystrokes of `tally` (a session, or any sum) to the bucket that
// starts on `first_day`, made when new and kept in day order. Throws
// std::bad_alloc.
void key_history_add(KeyHistoryBuckets& buckets, std::int32_t first_day, const SessionTally& tally);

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
