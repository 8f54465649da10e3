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
// A slow character's (or kana unit's) excess is how far its mean time lies
// above kWeakSlowPracticeRatio times the learner's median, divided by this:
// one at 1.75 times the median weighs like a character at 13 % errors.
inline constexpr double kWeakSlowExcessScale = 5.0;
// Confusions ("typed X for Y") seen at least this often are targeted; the
// most frequent kWeakPairLimit of them add kWeakPairBonus to each exercise
// holding both characters, so the two are practised side by side.
inline constexpr std::int64_t kWeakPairMinCount = 3;
inline constexpr std::uint32_t kWeakPairLimit = 4;
inline constexpr double kWeakPairBonus = 1.0;
inline constexpr std::uint32_t kWeakNoticeKanaLimit = 4;  // kana units named in the notice

// Writes one weight per exercise of `set`, in the set's order, into the
// first set->count entries of `weights`. Each distinct character of the text
// and each kana unit of the analysis found in the exercise's reading (or its
// text, without one) has an excess: its error rate above kWeakRateBaseline
// (as a fraction) plus its slowness (see kWeakSlowExcessScale), counted only
// with kWeakMinTries tries (timed tries for the slowness). The weight is
// 1 + 20 x the largest excess + 5 x the others + 20 x the exercise's own
// rate excess + kWeakPairBonus for each targeted confusion whose two
// characters it holds, at most kWeakWeightCap. With a null analysis every
// weight is kWeakBaseWeight. Does nothing when the set is null or empty, or `weights`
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

// What weak-spots practice targets, for the notice at Start.
struct WeakNoticeTargets {
  WeakNoticeChars weak;  // by error rate, as weak_notice_characters
  // The slowest characters (speed rated at least WeakLevelNeedsPractice),
  // slowest first (ties: smaller code point).
  std::uint32_t slow[kWeakNoticeLimit];
  std::uint32_t slow_count;
  // The targeted confusions, most frequent first (ties: smaller code point).
  struct Pair {
    std::uint32_t expected;
    std::uint32_t typed_as;
    std::int64_t count;
  } pairs[kWeakPairLimit];
  std::uint32_t pair_count;
  // Kana units of romaji and kana runs with an excess, largest first (ties:
  // the analysis's order), as UTF-8.
  char kana[kWeakNoticeKanaLimit][kWeakKanaTextSize];
  std::uint32_t kana_count;
};

// Empty for a null analysis.
WeakNoticeTargets weak_notice_targets(const WeakAnalysis* analysis) noexcept;
