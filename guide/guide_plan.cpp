// Reading the learner's figures and building the next lesson from them.
#include "guide/guide_plan.h"

#include <new>

namespace {

// Turns stored figures into a GuideState and, for a lesson, feeds that state to the builder. Both
// store-reading entry points go through read_state, which computes the state whatever the read
// returned and hands the read status back beside it, so a failed read does not stop the lesson.
// The report compares two finished states and touches no store.
Status read_state(HistoryStore* store, GuideInput input, const GuideSettings& settings,
                  std::uint32_t extra_keys, GuideState* out) {
  RecentKeys recent;
  Status s = StatusOk;
  if (store != nullptr) {
    const RecentKeysQuery q = guide_recent_query(input);
    s = recent_keys_read(store, &q, &recent);
  }
  guide_state_compute(input, recent, settings, extra_keys, out);
  return s;
}

}  // namespace

Status guide_state_read(HistoryStore* store, GuideInput input, const GuideSettings& settings,
                        std::uint32_t extra_keys, GuideState* out) noexcept {
  if (out == nullptr) return StatusInvalidArgument;
  try {
    return read_state(store, input, settings, extra_keys, out);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status guide_plan_next(HistoryStore* store, const GuideWordIndex& index,
                       const GuideSettings& settings, std::uint32_t extra_keys, std::uint64_t seed,
                       GuidePlan* out) noexcept {
  if (out == nullptr) return StatusInvalidArgument;
  try {
    // Built in a local and moved out at the end, so running out of memory leaves the caller's old
    // plan as it was.
    GuidePlan plan;
    const Status s = read_state(store, index.input, settings, extra_keys, &plan.state);
    guide_lesson_build(index, plan.state, seed, &plan.lesson);
    plan.exercise_file = guide_lesson_file(plan.lesson);
    plan.set_version = guide_set_version(index.input, plan.state.included);
    *out = std::move(plan);
    return s;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

GuideReport guide_report(const GuideState& before, const GuideState& after) noexcept {
  GuideReport r{};
  if (before.focus < before.keys.size()) {
    r.focus_key = before.keys[before.focus].key;
    r.before = before.keys[before.focus].speed;
  }
  r.after = -1;
  // The earlier focus indexes both key lists, which assumes that both states follow the same key
  // order.
  if (before.focus < after.keys.size()) r.after = after.keys[before.focus].speed;
  r.learned = after.learned;
  r.included = after.included;
  // The counts are unsigned, so a smaller set must give 0 instead of wrapping: 8 to 10 gives 2, 10
  // to 8 gives 0.
  r.added = after.included > before.included ? after.included - before.included : 0;
  if (r.added > 0) r.next_key = after.keys[after.included - 1].key;
  return r;
}
