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

constexpr std::int64_t kSecondsPerDay = 86400;

struct Collector {
  KeyHistoryBucket bucket;
  std::unordered_map<std::int32_t, std::size_t> index;  // first day -> bucket
  std::vector<std::int32_t> first_days;
  std::vector<std::unique_ptr<SessionTally>> tallies;
};

// A failure leaves the collector part-filled, which is fine: the walk then
// fails and everything collected is dropped.
SessionTally* tally_for(void* context, std::int32_t day) noexcept {
  auto& c = *static_cast<Collector*>(context);
  const std::int32_t first = c.bucket == KeyHistoryWeekly ? local_days_week_start(day) : day;
  try {
    if (const auto found = c.index.find(first); found != c.index.end()) {
      return c.tallies[found->second].get();
    }
    c.tallies.push_back(std::make_unique<SessionTally>());
    c.first_days.push_back(first);
    c.index.emplace(first, c.tallies.size() - 1);
    return c.tallies.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const TallyGroup& group_of(const SessionTally& t, KeyHistoryGroup g) noexcept {
  switch (g) {
    case KeyHistoryKeys:
      return t.keys;
    case KeyHistoryKana:
      return t.units;
    case KeyHistoryChars:
      break;
  }
  return t.chars;
}

// Whether a tally key (a code point, or a packed kana run) is `cps`.
bool same_key(KeyHistoryGroup g, std::uint64_t key, const std::vector<std::uint32_t>& cps) {
  if (g != KeyHistoryKana) return cps.size() == 1 && key == cps[0];
  std::uint32_t unpacked[kPackedRunLength];
  const int n = packed_run_unpack(key, unpacked);
  return static_cast<std::size_t>(n) == cps.size() && std::equal(cps.begin(), cps.end(), unpacked);
}

double median_of(std::vector<double>& values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double speed_of(std::int64_t timed, std::int64_t time_ms) noexcept {
  return timed >= kWeakMinTries ? weak_per_minute(weak_mean_ms(timed, time_ms)) : -1;
}

double rate_of(std::int64_t tries, std::int64_t count) noexcept {
  return tries >= kWeakMinTries ? error_rate_percent(tries, count) : -1;
}

KeyHistoryPoint point_of(const TallyGroup& group, const KeyHistoryItem& item) {
  KeyHistoryPoint p{};
  std::vector<double> means;
  std::vector<double> rates;
  for (const TallyItem& it : group.items()) {
    if (it.timed >= kWeakMinTries) means.push_back(weak_mean_ms(it.timed, it.time_ms));
    if (it.tries >= kWeakMinTries) rates.push_back(error_rate_percent(it.tries, it.errors));
    if (!same_key(item.group, it.key, item.item)) continue;
    p.tries += it.tries;
    p.errors += it.errors;
    p.timed += it.timed;
    p.time_ms += it.time_ms;
  }
  if (!item.typed_as.empty()) {
    for (const ConfusionCount& c : group.confusions()) {
      if (same_key(item.group, c.expected, item.item) &&
          same_key(item.group, c.actual, item.typed_as)) {
        p.typed_as_count += c.count;
      }
    }
  }
  const double median_ms = median_of(means);
  p.per_minute = speed_of(p.timed, p.time_ms);
  p.error_rate = rate_of(p.tries, p.errors);
  p.typed_as_rate = item.typed_as.empty() ? -1 : rate_of(p.tries, p.typed_as_count);
  p.median_per_minute = weak_per_minute(median_ms);
  p.median_error_rate = median_of(rates);
  return p;
}

std::int64_t seconds_before(std::int64_t now, std::int64_t seconds) noexcept {
  if (now < std::numeric_limits<std::int64_t>::min() + seconds) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return now - seconds;
}

}  // namespace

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
  filter.since_unix = seconds_before(query->now, std::int64_t{query->days} * kSecondsPerDay);
  try {
    Collector c;
    c.bucket = bucket;
    const Status s = history_tally_by_day(store, filter, tally_for, &c);
    if (s != StatusOk) return s;
    // Oldest first: the sessions came in id order, which a changed clock or
    // a merged history can put out of date order.
    std::vector<std::size_t> order(c.first_days.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return c.first_days[a] < c.first_days[b]; });
    out->bucket = bucket;
    out->first_days.reserve(order.size());
    out->tallies.reserve(order.size());
    for (std::size_t i : order) {
      out->first_days.push_back(c.first_days[i]);
      out->tallies.push_back(std::move(c.tallies[i]));
    }
    return StatusOk;
  } catch (const std::bad_alloc&) {
    *out = KeyHistoryBuckets{};
    return StatusOutOfMemory;
  }
}

std::vector<KeyHistoryPoint> key_history_series(const KeyHistoryBuckets& buckets,
                                                const KeyHistoryItem& item) {
  std::vector<KeyHistoryPoint> points;
  points.reserve(buckets.tallies.size());
  for (std::size_t i = 0; i < buckets.tallies.size(); ++i) {
    KeyHistoryPoint p = point_of(group_of(*buckets.tallies[i], item.group), item);
    p.first_day = buckets.first_days[i];
    points.push_back(p);
  }
  return points;
}
