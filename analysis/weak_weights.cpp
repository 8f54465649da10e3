// Weak-spots practice: exercise weights, the weighted draw and the choice of
// the weak characters named at Start.
#include "analysis/weak_weights.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/exercise_set.h"
#include "core/text.h"

namespace {

// How far a rate lies above the baseline, as a fraction; 0 without enough
// tries or at or below the baseline.
double rate_excess(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries < kWeakMinTries) return 0.0;
  const double rate = error_rate_percent(tries, errors);
  return rate > kWeakRateBaseline ? (rate - kWeakRateBaseline) / 100.0 : 0.0;
}

// How far a mean time lies above the "needs practice" pace.
double slow_excess(std::int64_t timed, std::int64_t time_ms, double median_ms) noexcept {
  if (timed < kWeakMinTries || !(median_ms > 0.0)) return 0.0;
  const double ratio = weak_mean_ms(timed, time_ms) / median_ms;
  return ratio > kWeakSlowPracticeRatio ? (ratio - kWeakSlowPracticeRatio) / kWeakSlowExcessScale
                                        : 0.0;
}

double char_excess(const WeakAnalysis& a, const CharStat& c) noexcept {
  return rate_excess(c.tries, c.errors) + slow_excess(c.timed, c.time_ms, a.char_median_ms);
}

double kana_excess(const WeakAnalysis& a, const KanaStat& k) noexcept {
  return rate_excess(k.tries, k.errors) + slow_excess(k.timed, k.time_ms, a.key_median_ms);
}

bool holds(std::span<const std::uint32_t> text, std::uint32_t code_point) noexcept {
  return std::find(text.begin(), text.end(), code_point) != text.end();
}

bool holds_run(std::span<const std::uint32_t> text, std::span<const std::uint32_t> run) noexcept {
  return !run.empty() &&
         std::search(text.begin(), text.end(), run.begin(), run.end()) != text.end();
}

// A kana unit with an excess, decoded once per weighting.
struct WeakUnit {
  std::vector<std::uint32_t> code_points;
  double excess;
};

std::vector<WeakUnit> weak_units(const WeakAnalysis& a) {
  std::vector<WeakUnit> units;
  for (std::uint32_t i = 0; a.kana != nullptr && i < a.kana_count; ++i) {
    const double d = kana_excess(a, a.kana[i]);
    if (d > 0.0) units.push_back({text_code_points(a.kana[i].unit), d});
  }
  return units;
}

// Keeps the best `N` values by score, highest first; a value scoring the
// same as one already kept goes after it (callers offer them in code-point
// order, so ties keep the smaller one ahead).
template <class T, std::uint32_t N>
struct Ranked {
  T items[N];
  double scores[N];
  std::uint32_t count = 0;

  void offer(const T& value, double score) noexcept {
    std::uint32_t at = count;
    while (at > 0 && scores[at - 1] < score) --at;
    if (at >= N) return;
    for (std::uint32_t j = std::min(count, N - 1); j > at; --j) {
      items[j] = items[j - 1];
      scores[j] = scores[j - 1];
    }
    items[at] = value;
    scores[at] = score;
    if (count < N) ++count;
  }
};

void targeted_pairs(const WeakAnalysis& a, WeakNoticeTargets* out) noexcept {
  Ranked<WeakNoticeTargets::Pair, kWeakPairLimit> pairs;
  for (std::uint32_t i = 0; a.chars != nullptr && i < a.char_count; ++i) {
    const CharStat& c = a.chars[i];
    if (c.typed_as == 0 || c.typed_as_count < kWeakPairMinCount) continue;
    pairs.offer({c.code_point, c.typed_as, c.typed_as_count},
                static_cast<double>(c.typed_as_count));
  }
  std::copy_n(pairs.items, pairs.count, out->pairs);
  out->pair_count = pairs.count;
}

double exercise_weight(const WeakAnalysis& analysis, const Exercise& exercise,
                       const std::vector<WeakUnit>& units, const WeakNoticeTargets& pairs,
                       std::span<const std::uint32_t> judged) noexcept {
  const std::span<const std::uint32_t> text(exercise.code_points, exercise.length);
  double worst = 0.0;
  double sum = 0.0;
  auto add = [&](double d) {
    worst = std::max(worst, d);
    sum += d;
  };
  for (std::uint32_t i = 0; i < exercise.length; ++i) {
    const std::uint32_t cp = exercise.code_points[i];
    const CharStat* ch = weak_analysis_find_char(&analysis, cp);
    if (ch == nullptr) continue;
    const double d = char_excess(analysis, *ch);
    // Only characters that add something need the repeat check, which keeps
    // the quadratic search to the few weak ones.
    if (d <= 0.0 || holds(text.first(i), cp)) continue;
    add(d);
  }
  for (const WeakUnit& u : units) {
    if (holds_run(judged, u.code_points)) add(u.excess);
  }
  double w = kWeakBaseWeight + kWeakWorstCharFactor * worst + kWeakOtherCharFactor * (sum - worst);
  for (std::uint32_t i = 0; i < analysis.exercise_count; ++i) {
    const ExerciseStat& ex = analysis.exercises[i];
    if (ex.exercise_id != exercise.hash) continue;
    w += kWeakExerciseFactor * rate_excess(ex.tries, ex.errors);
    break;
  }
  for (std::uint32_t i = 0; i < pairs.pair_count; ++i) {
    if (holds(text, pairs.pairs[i].expected) && holds(text, pairs.pairs[i].typed_as)) {
      w += kWeakPairBonus;
    }
  }
  return std::min(w, kWeakWeightCap);
}

void weigh_all(const WeakAnalysis& analysis, const ExerciseSet& set, std::span<double> weights) {
  const std::vector<WeakUnit> units = weak_units(analysis);
  WeakNoticeTargets pairs{};
  targeted_pairs(analysis, &pairs);
  std::vector<std::uint32_t> reading;
  for (std::uint32_t i = 0; i < set.count; ++i) {
    const Exercise& e = set.items[i];
    std::span<const std::uint32_t> judged(e.code_points, e.length);
    if (!units.empty() && e.reading != nullptr) {
      reading = text_code_points(e.reading);
      judged = reading;
    }
    weights[i] = exercise_weight(analysis, e, units, pairs, judged);
  }
}

}  // namespace

void weak_exercise_weights(const WeakAnalysis* analysis, const ExerciseSet* set,
                           std::span<double> weights) noexcept {
  if (set == nullptr || set->items == nullptr || set->count == 0 || weights.size() < set->count) {
    return;
  }
  if (analysis != nullptr) {
    try {
      weigh_all(*analysis, *set, weights);
      return;
    } catch (const std::bad_alloc&) {
      // Without room for the kana units, weigh as a learner with no history.
    }
  }
  for (std::uint32_t i = 0; i < set->count; ++i) weights[i] = kWeakBaseWeight;
}

std::uint32_t weak_weighted_pick(std::span<const double> weights, double fraction) noexcept {
  if (weights.empty()) return 0;
  double total = 0.0;
  for (double w : weights) total += w;
  double target = total * (fraction < 0.0 ? 0.0 : fraction);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] > target) return static_cast<std::uint32_t>(i);
    target -= weights[i];
  }
  return static_cast<std::uint32_t>(weights.size() - 1);
}

WeakNoticeChars weak_notice_characters(const WeakAnalysis* analysis) noexcept {
  WeakNoticeChars notice{};
  if (analysis == nullptr || analysis->chars == nullptr) return notice;
  // Each round takes the best candidate ranked after the previous choice in
  // (rate descending, code point ascending) order, so the chosen ones need no
  // marks: a candidate is still free when it ranks after the last one taken.
  double last_rate = 0.0;
  std::uint32_t last_cp = 0;
  while (notice.count < kWeakNoticeLimit) {
    const CharStat* best = nullptr;
    double best_rate = 0.0;
    for (std::uint32_t i = 0; i < analysis->char_count; ++i) {
      const CharStat& ch = analysis->chars[i];
      if (weak_level(ch.tries, ch.errors) < WeakLevelNeedsPractice) continue;
      const double rate = error_rate_percent(ch.tries, ch.errors);
      if (notice.count > 0 &&
          !(rate < last_rate || (rate == last_rate && ch.code_point > last_cp))) {
        continue;
      }
      if (best == nullptr || rate > best_rate) {
        best = &ch;
        best_rate = rate;
      }
    }
    if (best == nullptr) break;
    notice.code_points[notice.count++] = best->code_point;
    last_rate = best_rate;
    last_cp = best->code_point;
  }
  return notice;
}

WeakNoticeTargets weak_notice_targets(const WeakAnalysis* analysis) noexcept {
  WeakNoticeTargets t{};
  if (analysis == nullptr) return t;
  t.weak = weak_notice_characters(analysis);
  targeted_pairs(*analysis, &t);
  Ranked<std::uint32_t, kWeakNoticeLimit> slow;
  for (std::uint32_t i = 0; analysis->chars != nullptr && i < analysis->char_count; ++i) {
    const CharStat& c = analysis->chars[i];
    if (weak_speed_level(c.timed, c.time_ms, analysis->char_median_ms) < WeakLevelNeedsPractice) {
      continue;
    }
    slow.offer(c.code_point, weak_mean_ms(c.timed, c.time_ms) / analysis->char_median_ms);
  }
  std::copy_n(slow.items, slow.count, t.slow);
  t.slow_count = slow.count;
  Ranked<std::uint32_t, kWeakNoticeKanaLimit> kana;
  for (std::uint32_t i = 0; analysis->kana != nullptr && i < analysis->kana_count; ++i) {
    const double d = kana_excess(*analysis, analysis->kana[i]);
    if (d > 0.0) kana.offer(i, d);
  }
  for (std::uint32_t j = 0; j < kana.count; ++j) {
    std::memcpy(t.kana[j], analysis->kana[kana.items[j]].unit, kWeakKanaTextSize);
  }
  t.kana_count = kana.count;
  return t;
}
