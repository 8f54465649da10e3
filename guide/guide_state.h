// Where guided training stands, from the learner's recent figures and the
// guide's settings alone: each key's confidence, the keys included, the
// focus, and the confusions and slow transitions to drill. Nothing else is
// kept, so the state follows the history: deleting a session gives back the
// state from before it.
//
// A key's confidence is its recent speed over the target speed: 1 is the
// target. It counts in full once the key has kGuideMinSamples timed tries
// and in proportion before that, so a key with no data has 0. With the
// accuracy option the confidence is also at most the ratio of
// kGuideErrorTarget to the key's error rate (so 10 % errors halves it).
// A key is learned at confidence 1. The lessons of a learner begin with the
// start set; the next key of the order is added when every included key is
// learned; the newest lesson in the history tells how many keys it had.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/recent_keys.h"
#include "guide/guide_keys.h"

inline constexpr std::int64_t kGuideMinSamples = 10;
inline constexpr double kGuideErrorTarget = 5.0;  // percent: 95 % accuracy
inline constexpr double kGuideAccuracyCap = 2.0;  // the most an accurate key's ratio counts
// Confusions seen at least this often are drilled, the most frequent four.
inline constexpr std::int64_t kGuideConfusionMinCount = 3;
inline constexpr std::uint32_t kGuideConfusionLimit = 4;
// Transitions with at least this many samples are rated; those whose mean
// time is at least kGuideSlowRatio times the median of those means are slow,
// and the slowest three are drilled.
inline constexpr std::int64_t kGuideTransitionMinCount = 10;
inline constexpr double kGuideSlowRatio = 1.25;
inline constexpr std::uint32_t kGuideTransitionLimit = 3;

struct GuideSettings {
  double target = 0;  // in the input's unit; 0 or out of range: the default
  bool require_accuracy = false;
  std::uint32_t focus_key = 0;  // picked by hand; 0 (or a key not included): automatic
};

struct GuideKey {
  std::uint32_t key;
  std::int64_t tries;
  std::int64_t errors;
  std::int64_t timed;
  double speed;       // in the input's unit; -1 without timed tries
  double accuracy;    // percent; -1 without tries
  double confidence;  // 1 at the target
  bool included;
  bool learned;  // confidence of at least 1
};

// Two keys: a confusion (the expected one typed as the second) or a
// transition (the second typed after the first).
struct GuidePair {
  std::uint32_t first;
  std::uint32_t second;
  std::int64_t count;
  double mean_ms;  // transitions only
};

struct GuideState {
  GuideInput input = GuideInputEnglish;
  double target = 0;  // in the input's unit
  bool require_accuracy = false;
  std::vector<GuideKey> keys;  // the whole order
  std::uint32_t included = 0;  // the first `included` keys are in the lessons
  std::uint32_t recorded = 0;  // keys of the newest recorded lesson; 0 for none
  std::uint32_t focus = 0;     // index of the focus key
  bool focus_by_hand = false;
  std::uint32_t learned = 0;           // included keys learned
  std::vector<GuidePair> confusions;   // most frequent first, both keys included
  std::vector<GuidePair> transitions;  // slowest first, both keys included
  bool all_included() const noexcept { return included == keys.size(); }
};

// The target of `settings` in range, or the input's default.
double guide_target(GuideInput input, const GuideSettings& settings) noexcept;

// Computes the state from `recent` (the input's guided sessions, as
// recent_keys_read gives them). `extra_keys` adds that many keys beyond
// what the history gives (the learner asked for the next key).
// Throws std::bad_alloc.
void guide_state_compute(GuideInput input, const RecentKeys& recent, const GuideSettings& settings,
                         std::uint32_t extra_keys, GuideState* out);

// The query that reads the figures of `input`'s guided sessions.
RecentKeysQuery guide_recent_query(GuideInput input) noexcept;
