// Weak-spots practice: exercise weights, the weighted draw and the choice of
// the weak characters named at Start.
#include "analysis/weak_weights.h"

#include <algorithm>

#include "core/exercise_set.h"

namespace {

// How far a rate lies above the baseline, as a fraction; 0 without enough
// tries or at or below the baseline.
double excess(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries < kWeakMinTries) return 0.0;
  const double rate = error_rate_percent(tries, errors);
  return rate > kWeakRateBaseline ? (rate - kWeakRateBaseline) / 100.0 : 0.0;
}

bool occurs_before(const std::uint32_t* text, std::uint32_t end,
                   std::uint32_t code_point) noexcept {
  return std::find(text, text + end, code_point) != text + end;
}

double exercise_weight(const WeakAnalysis& analysis, const Exercise& exercise) noexcept {
  double worst = 0.0;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < exercise.length; ++i) {
    const std::uint32_t cp = exercise.code_points[i];
    const CharStat* ch = weak_analysis_find_char(&analysis, cp);
    if (ch == nullptr) continue;
    const double d = excess(ch->tries, ch->errors);
    // Only characters that add something need the repeat check, which keeps
    // the quadratic search to the few weak ones.
    if (d <= 0.0 || occurs_before(exercise.code_points, i, cp)) continue;
    worst = std::max(worst, d);
    sum += d;
  }
  double w = kWeakBaseWeight + kWeakWorstCharFactor * worst + kWeakOtherCharFactor * (sum - worst);
  for (std::uint32_t i = 0; i < analysis.exercise_count; ++i) {
    const ExerciseStat& ex = analysis.exercises[i];
    if (ex.exercise_id != exercise.hash) continue;
    w += kWeakExerciseFactor * excess(ex.tries, ex.errors);
    break;
  }
  return std::min(w, kWeakWeightCap);
}

}  // namespace

void weak_exercise_weights(const WeakAnalysis* analysis, const ExerciseSet* set,
                           std::span<double> weights) noexcept {
  if (set == nullptr || set->items == nullptr || set->count == 0 || weights.size() < set->count) {
    return;
  }
  for (std::uint32_t i = 0; i < set->count; ++i) {
    weights[i] = analysis == nullptr ? kWeakBaseWeight : exercise_weight(*analysis, set->items[i]);
  }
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
