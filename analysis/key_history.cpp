// A key's history: per-day tallies from the history, folded into days or
// weeks, and one item's figures with the medians of its group.
#include "analysis/key_history.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_map>

#include "analysis/local_days.h"
#include "history/history_day_summaries.h"

namespace {

// Fills one small tally per session and folds it into day or week buckets, from which any item's
// course can then be read. key_history_collect passes tally_for to the history as a callback; each
// call first flushes the session before it through key_history_add, and collect flushes the last
// one itself. The buckets share one key index per group, so a position means the same key in each
// bucket, though a bucket's array may end before it. key_history_series only reads the finished
// buckets, so it can be called again for other items.
constexpr std::int64_t kSecondsPerDay = 86400;

const TallyGroup& group_of(const SessionTally& t, int g) noexcept {
  return g == KeyHistoryKeys ? t.keys : g == KeyHistoryKana ? t.units : t.chars;
}

// Sums each session apart, then adds it to its bucket: a small tally a
// session is quick to fill, and the buckets only add to arrays.
struct Collector {
  KeyHistoryBucket bucket;
  KeyHistoryBuckets* out;
  std::unique_ptr<SessionTally> session;
  std::int32_t session_bucket = 0;

  // Adds the session summed so far to its bucket.
  void flush() {
    // There is no session before the first call of tally_for, so that flush adds nothing.
    if (session) key_history_add(*out, session_bucket, *session);
    session.reset();
  }
};

// The callback must not throw, so running out of memory is reported as a null tally. The tally
// handed out stays owned by the Collector and lives until the next flush.
SessionTally* tally_for(void* context, std::int32_t day) noexcept {
  auto& c = *static_cast<Collector*>(context);
  try {
    c.flush();
    c.session = std::make_unique<SessionTally>();
    // The bucket is fixed here, since flush runs only after the next day may have come in. Weekly,
    // day 6 (a Wednesday) goes to the bucket of day 4, its Monday.
    c.session_bucket = c.bucket == KeyHistoryWeekly ? local_days_week_start(day) : day;
    return c.session.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether a tally key (a code point, or a packed kana run) is `cps`.
bool same_key(KeyHistoryGroup g, std::uint64_t key, const std::vector<std::uint32_t>& cps) {
  if (g != KeyHistoryKana) return cps.size() == 1 && key == cps[0];
  std::uint32_t unpacked[kPackedRunLength];
  const int n = packed_run_unpack(key, unpacked);
  // The lengths are compared first, so std::equal reads only the code points that were unpacked.
  return static_cast<std::size_t>(n) == cps.size() && std::equal(cps.begin(), cps.end(), unpacked);
}

// Sorts the caller's vector in place. For 10, 20, 40, 50 it takes the mean of the middle two, 30;
// an empty vector gives -1.
double median_of(std::vector<double>& values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double speed_of(std::int64_t timed, std::int64_t time_ms) noexcept {
  return timed >= kWeakMinTries ? weak_per_minute(weak_mean_ms(timed, time_ms)) : -1;
}

// Used for errors and for tries typed as one wrong key, so both rates need the same number of
// tries.
double rate_of(std::int64_t tries, std::int64_t count) noexcept {
  return tries >= kWeakMinTries ? error_rate_percent(tries, count) : -1;
}

// Stops at the smallest value instead of overflowing. The check itself cannot overflow as long as
// `seconds` is not negative, which key_history_collect ensures by refusing negative days.
std::int64_t seconds_before(std::int64_t now, std::int64_t seconds) noexcept {
  if (now < std::numeric_limits<std::int64_t>::min() + seconds) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return now - seconds;
}

// The bucket starting on `first_day`, made in its place when new.
KeyHistoryBuckets::Counts& bucket_of(KeyHistoryBuckets& b, std::int32_t first_day) {
  // first_days is sorted, so this finds either the bucket or the place where it belongs: with days
  // 0 and 14 present, day 7 goes in at index 1.
  const auto at = std::lower_bound(b.first_days.begin(), b.first_days.end(), first_day);
  const auto i = static_cast<std::size_t>(at - b.first_days.begin());
  if (at == b.first_days.end() || *at != first_day) {
    // counts and first_days must keep the same length and order. If the second insert fails, the
    // first is undone before the exception goes on.
    b.counts.insert(b.counts.begin() + static_cast<std::ptrdiff_t>(i), KeyHistoryBuckets::Counts{});
    try {
      b.first_days.insert(at, first_day);
    } catch (...) {
      b.counts.erase(b.counts.begin() + static_cast<std::ptrdiff_t>(i));
      throw;
    }
  }
  return b.counts[i];
}

template <class Index, class Key, class Keys>
std::uint32_t index_of(Index& index, Keys& keys, const Key& key) {
  // A new key takes the current length of `keys` as its index, which is where push_back then puts
  // it.
  const auto [it, added] = index.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
  if (added) {
    try {
      keys.push_back(key);
    } catch (...) {
      // Without this the index would keep a position that the next new key is also given.
      index.erase(it);
      throw;
    }
  }
  return it->second;
}

template <class T>
T& grown(std::vector<T>& v, std::uint32_t i) {
  // New slots start at zero. Asking for index 5 in an array of 2 makes it 6 long, so the slots
  // between belong to items this bucket has not seen.
  if (v.size() <= i) v.resize(i + 1);
  return v[i];
}

}  // namespace

void key_history_add(KeyHistoryBuckets& buckets, std::int32_t first_day,
                     const SessionTally& tally) {
  KeyHistoryBuckets::Counts& counts = bucket_of(buckets, first_day);
  for (int g = 0; g < 3; ++g) {
    KeyHistoryBuckets::Group& group = buckets.groups[static_cast<std::size_t>(g)];
    const TallyGroup& from = group_of(tally, g);
    for (const TallyItem& it : from.items()) {
      const std::uint32_t i = index_of(group.key_index, group.keys, it.key);
      TallyItem& to = grown(counts.items[static_cast<std::size_t>(g)], i);
      // The slot may have just been made and hold no key yet. Slots skipped by growing keep none,
      // so readers go by position, not by this field.
      to.key = it.key;
      to.tries += it.tries;
      to.errors += it.errors;
      to.timed += it.timed;
      to.time_ms += it.time_ms;
    }
    for (const ConfusionCount& c : from.confusions()) {
      const std::uint32_t i =
          index_of(group.pair_index, group.pairs, std::pair(c.expected, c.actual));
      grown(counts.confusions[static_cast<std::size_t>(g)], i) += c.count;
    }
  }
}

// 0 days means all time and must not pass for a short period: 31 gives days, while 32 and 0 give
// weeks.
KeyHistoryBucket key_history_bucket_for(int days) noexcept {
  return days > 0 && days <= kKeyHistoryDailyDays ? KeyHistoryDaily : KeyHistoryWeekly;
}

Status key_history_collect(HistoryStore* store, const WeakQuery* query, KeyHistoryBucket bucket,
                           KeyHistoryBuckets* out) noexcept {
  if (store == nullptr || query == nullptr || out == nullptr || query->days < 0) {
    return StatusInvalidArgument;
  }
  *out = KeyHistoryBuckets{};
  HistorySummaryFilter filter;
  filter.set_id = query->set_id;
  filter.input_method = query->input_method;
  filter.since = query->days > 0;
  // Widened before the multiplication, so that a large number of days does not overflow an int; 30
  // days are 2592000 seconds.
  filter.since_unix = seconds_before(query->now, std::int64_t{query->days} * kSecondsPerDay);
  try {
    Collector c{bucket, out, nullptr, 0};
    out->bucket = bucket;
    const Status s = history_tally_by_day(store, filter, tally_for, &c);
    // No further call of tally_for comes to flush the last session, so it is added here, inside
    // the try because adding allocates.
    if (s == StatusOk) c.flush();
    if (s != StatusOk) *out = KeyHistoryBuckets{};
    return s;
  } catch (const std::bad_alloc&) {
    *out = KeyHistoryBuckets{};
    return StatusOutOfMemory;
  }
}

std::vector<KeyHistoryPoint> key_history_series(const KeyHistoryBuckets& buckets,
                                                const KeyHistoryItem& item) {
  const auto g = static_cast<std::size_t>(item.group);
  const KeyHistoryBuckets::Group& group = buckets.groups[g];
  // The item's index and its confusion's, found once for every bucket.
  std::vector<std::uint32_t> items;
  for (std::uint32_t i = 0; i < group.keys.size(); ++i) {
    if (same_key(item.group, group.keys[i], item.item)) items.push_back(i);
  }
  std::vector<std::uint32_t> confusions;
  // Without a confusion to look for, the loop ends at once and typed_as_count stays 0.
  for (std::uint32_t i = 0; !item.typed_as.empty() && i < group.pairs.size(); ++i) {
    if (same_key(item.group, group.pairs[i].first, item.item) &&
        same_key(item.group, group.pairs[i].second, item.typed_as)) {
      confusions.push_back(i);
    }
  }
  std::vector<KeyHistoryPoint> points;
  points.reserve(buckets.counts.size());
  std::vector<double> means;
  std::vector<double> rates;
  for (std::size_t b = 0; b < buckets.counts.size(); ++b) {
    const std::vector<TallyItem>& counts = buckets.counts[b].items[g];
    const std::vector<std::int64_t>& pairs = buckets.counts[b].confusions[g];
    KeyHistoryPoint p{};
    p.first_day = buckets.first_days[b];
    means.clear();
    rates.clear();
    for (const TallyItem& it : counts) {
      // The two limits are checked apart: an item with enough tries but too few timed ones enters
      // only the median of the error rates.
      if (it.timed >= kWeakMinTries) means.push_back(weak_mean_ms(it.timed, it.time_ms));
      if (it.tries >= kWeakMinTries) rates.push_back(error_rate_percent(it.tries, it.errors));
    }
    for (std::uint32_t i : items) {
      // The item's index may come from another bucket and lie past the end of this one's array.
      // The point is still made, with zero counts.
      if (i >= counts.size()) continue;
      p.tries += counts[i].tries;
      p.errors += counts[i].errors;
      p.timed += counts[i].timed;
      p.time_ms += counts[i].time_ms;
    }
    for (std::uint32_t i : confusions) {
      if (i < pairs.size()) p.typed_as_count += pairs[i];
    }
    p.per_minute = speed_of(p.timed, p.time_ms);
    p.error_rate = rate_of(p.tries, p.errors);
    p.typed_as_rate = item.typed_as.empty() ? -1 : rate_of(p.tries, p.typed_as_count);
    // The median is taken over times and then turned into a speed: 200 and 400 ms give 300 ms, so
    // 200 per minute, not the 225 that averaging the two speeds would give.
    p.median_per_minute = weak_per_minute(median_of(means));
    p.median_error_rate = median_of(rates);
    points.push_back(p);
  }
  return points;
}
