// Confidence per key, the included keys, the focus and the drills.
#include "guide/guide_state.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Rates the learner's keys and decides what the next lesson works on. guide_state_compute runs
// key_state over the whole order, fixes how many leading keys are included, then chooses the focus
// and the drills. That sequence matters, because the hand-picked focus and both pick functions ask
// included_index, which depends on the final included count. Nothing here reads the store: the
// caller passes in the figures, fetched with the query from guide_recent_query.
double ratio_of_samples(std::int64_t samples) noexcept {
  return std::min(1.0, static_cast<double>(samples) / static_cast<double>(kGuideMinSamples));
}

GuideKey key_state(GuideInput input, std::uint32_t key, const RecentKey* figures, double target_kpm,
                   bool require_accuracy) noexcept {
  // Without figures, speed and accuracy stay at -1 and confidence at 0, so the key cannot count as
  // learned.
  GuideKey k{key, 0, 0, 0, -1, -1, 0, false, false};
  if (figures == nullptr) return k;
  k.tries = figures->tries;
  k.errors = figures->errors;
  k.timed = figures->timed;
  if (k.timed > 0 && figures->time_ms > 0) {
    const double kpm =
        60000.0 * static_cast<double>(k.timed) / static_cast<double>(figures->time_ms);
    k.speed = guide_speed_in_unit(input, kpm);
    // The comparison is made in keys per minute, whatever unit is shown. 5 timed tries in 1500 ms
    // are 200 a minute; against a target of 200 the ratio of 1 is scaled by 5 / 10 to 0.5.
    k.confidence = kpm / target_kpm * ratio_of_samples(k.timed);
  }
  if (k.tries > 0) {
    const double error_percent =
        100.0 * static_cast<double>(k.errors) / static_cast<double>(k.tries);
    k.accuracy = 100.0 - error_percent;
    if (require_accuracy) {
      // An error rate of 0 cannot be divided by, so the cap is used directly.
      const double accurate = error_percent > 0
                                  ? std::min(kGuideAccuracyCap, kGuideErrorTarget / error_percent)
                                  : kGuideAccuracyCap;
      // Taking the minimum means accuracy can lower the confidence but never raise it. A fast key
      // with 4 errors in 20 tries has 20 percent errors and is held to 5 / 20 = 0.25.
      k.confidence = std::min(k.confidence, accurate * ratio_of_samples(k.tries));
    }
  } else if (require_accuracy) {
    k.confidence = 0;
  }
  k.learned = k.confidence >= 1.0;
  return k;
}

bool all_learned(const GuideState& s, std::uint32_t count) noexcept {
  // count must not exceed the number of keys; the loop in guide_state_compute tests that before it
  // calls.
  return std::all_of(s.keys.begin(), s.keys.begin() + count,
                     [](const GuideKey& k) { return k.learned; });
}

int included_index(const GuideState& s, std::uint32_t key) noexcept {
  const int i = guide_key_index(s.input, key);
  return i >= 0 && static_cast<std::uint32_t>(i) < s.included ? i : -1;
}

void pick_confusions(const RecentKeys& recent, GuideState& s) {
  for (const RecentConfusion& c : recent.confusions) {
    // Stopping at the first rare entry is right only while recent.confusions comes most frequent
    // first.
    if (s.confusions.size() == kGuideConfusionLimit || c.count < kGuideConfusionMinCount) break;
    if (c.expected == c.typed || included_index(s, c.expected) < 0 ||
        included_index(s, c.typed) < 0)
      continue;
    // Two keys mixed up in both directions take one slot: once d typed as f is listed, f typed as
    // d is skipped.
    const bool seen = std::any_of(
        s.confusions.begin(), s.confusions.end(),
        [&](const GuidePair& p) { return p.first == c.typed && p.second == c.expected; });
    if (!seen) s.confusions.push_back({c.expected, c.typed, c.count, 0});
  }
}

void pick_transitions(const RecentKeys& recent, GuideState& s) {
  std::vector<GuidePair> rated;
  for (const RecentTransition& t : recent.transitions) {
    if (t.count < kGuideTransitionMinCount || included_index(s, t.first) < 0 ||
        included_index(s, t.second) < 0)
      continue;
    rated.push_back({t.first, t.second, t.count,
                     static_cast<double>(t.time_ms) / static_cast<double>(t.count)});
  }
  if (rated.empty()) return;
  std::vector<double> means;
  means.reserve(rated.size());
  for (const GuidePair& p : rated) means.push_back(p.mean_ms);
  // With an even count this is the upper of the two middle values. For means of 100, 120, 140 and
  // 200 ms the median is 140, so a transition is slow from 175 ms.
  const auto middle = means.begin() + static_cast<std::ptrdiff_t>(means.size() / 2);
  std::nth_element(means.begin(), middle, means.end());
  const double median = *middle;
  std::stable_sort(rated.begin(), rated.end(),
                   [](const GuidePair& a, const GuidePair& b) { return a.mean_ms > b.mean_ms; });
  for (const GuidePair& p : rated) {
    // The pairs are sorted slowest first, so the first one under the limit ends the search.
    if (s.transitions.size() == kGuideTransitionLimit || p.mean_ms < kGuideSlowRatio * median)
      break;
    s.transitions.push_back(p);
  }
}

std::uint32_t recorded_keys(GuideInput input, const RecentKeys& recent) noexcept {
  if (recent.newest_session == 0) return 0;
  char* end = nullptr;
  const ExerciseHash hash = std::strtoull(recent.newest_set_version.c_str(), &end, 16);
  // A version with no hexadecimal number, or with anything after it, counts as no recorded lesson.
  if (end == recent.newest_set_version.c_str() || *end != '\0') return 0;
  return guide_count_of_version(input, hash);
}

}  // namespace

double guide_target(GuideInput input, const GuideSettings& settings) noexcept {
  const double t = settings.target;
  // NaN fails both comparisons and therefore gives the default as well.
  return t >= guide_min_target(input) && t <= guide_max_target(input) ? t
                                                                      : guide_default_target(input);
}

RecentKeysQuery guide_recent_query(GuideInput input) noexcept {
  RecentKeysQuery q;
  q.set_id = guide_set_id(input);
  q.practice = kGuidePractice;
  q.input_method = input_method_setting_value(guide_input_method(input));
  return q;
}

void guide_state_compute(GuideInput input, const RecentKeys& recent, const GuideSettings& settings,
                         std::uint32_t extra_keys, GuideState* out) {
  GuideState s;
  s.input = input;
  s.target = guide_target(input, settings);
  s.require_accuracy = settings.require_accuracy;
  const GuideOrder order = guide_order(input);
  const double target_kpm = guide_keys_per_minute(input, s.target);
  for (const std::uint32_t key : order.keys) {
    s.keys.push_back(
        key_state(input, key, recent_keys_find(recent, key), target_kpm, s.require_accuracy));
  }
  const auto total = static_cast<std::uint32_t>(s.keys.size());
  s.recorded = recorded_keys(input, recent);
  // Starting from the recorded count keeps keys that were already added, even if one has since
  // fallen below the target. The loop may then add several keys at once, and stops at the first
  // one not yet learned.
  s.included = std::max(order.start_count, s.recorded);
  while (s.included < total && all_learned(s, s.included)) ++s.included;
  // extra_keys is clamped before the addition, so a huge value cannot wrap the 32-bit sum.
  s.included = std::min(total, s.included + std::min(extra_keys, total));
  for (std::uint32_t i = 0; i < total; ++i) {
    GuideKey& k = s.keys[i];
    k.included = i < s.included;
    if (k.included && k.learned) ++s.learned;
    // The strict comparison leaves the focus on the earlier key when two are equally weak.
    if (k.included && k.confidence < s.keys[s.focus].confidence) s.focus = i;
  }
  const int by_hand = settings.focus_key != 0 ? included_index(s, settings.focus_key) : -1;
  if (by_hand >= 0) {
    s.focus = static_cast<std::uint32_t>(by_hand);
    s.focus_by_hand = true;
  }
  pick_confusions(recent, s);
  pick_transitions(recent, s);
  *out = std::move(s);
}
