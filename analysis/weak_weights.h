// Weak-spots practice: exercise weights from a weak-spot analysis, the
// weighted draw, and the weak characters named in the start notice.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/weak_analysis.h"

struct ExerciseSet;

inline constexpr std::int32_t kWeakPracticeDays = 30;      // period analysed at Start
inline constexpr double kWeakRateBaseline = 3.0;           // only the rate above it counts
inline constexpr double kWeakBaseWeight = 1.0;             // an exercise with nothing to favour
inline constexpr double kWeakWorstCharFactor = 20.0;       // times the largest character excess
inline constexpr double kWeakOtherCharFactor = 5.0;        // times the other characters' excesses
inline constexpr double kWeakExerciseFactor = 20.0;        // times the exercise's own excess
inline constexpr double kWeakWeightCap = 8.0;              // no weight exceeds it
inline constexpr std::uint32_t kWeakNoticeLimit = 8;       // characters named in the notice
inline constexpr std::uint32_t kWeakRepeatAvoidDraws = 8;  // draws made to avoid a repeat

// Writes one weight per exercise of `set`, in the set's order, into the
// first set->count entries of `weights`. With a null analysis every weight is
// kWeakBaseWeight. Does nothing when the set is null or empty, or `weights`
// holds fewer than set->count entries.
void weak_exercise_weights(const WeakAnalysis* analysis, const ExerciseSet* set,
                           std::span<double> weights) noexcept;

// Draws an index for a random `fraction` in [0, 1): the first index whose
// weight exceeds what is left of fraction x (sum of the weights) after the
// weights before it. A negative fraction counts as 0; when no index qualifies
// (fraction 1 or more) the last one is drawn; 0 for an empty span.
std::uint32_t weak_weighted_pick(std::span<const double> weights, double fraction) noexcept;

// The weak characters to name, highest error rate first (ties: smaller code
// point), at most kWeakNoticeLimit of them.
struct WeakNoticeChars {
  std::uint32_t code_points[kWeakNoticeLimit];
  std::uint32_t count;
};

// Characters rated at least WeakLevelNeedsPractice. Empty for a null analysis.
WeakNoticeChars weak_notice_characters(const WeakAnalysis* analysis) noexcept;
