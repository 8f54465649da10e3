// Guided lessons typed through the engine and recorded for the benchmarks.
#include "bench/analysis/guided_lessons.h"

#include <vector>

#include "core/exercise_set.h"
#include "core/practice_session.h"
#include "guide/guide_plan.h"
#include "history/history_record.h"

namespace {

// Types every exercise of the plan's file into the session and returns whether that file parsed.
// Each loop turn asks the session for its next expected key and feeds it, as a character for
// English input and as a key otherwise. The clock is passed by reference, so times keep rising
// from one lesson to the next.
bool type_lesson(PracticeSession* session, const GuidePlan& plan, std::uint64_t& clock) {
  ExerciseSet set;
  const bool parsed =
      exercise_set_parse(&set, plan.exercise_file.data(), plan.exercise_file.size()) == StatusOk;
  const bool text = plan.state.input == GuideInputEnglish;
  std::uint32_t keys = 0;
  // The test on parsed keeps the loop from running over a set whose parse failed.
  for (std::uint32_t i = 0; parsed && i < set.count; ++i) {
    const Exercise& ex = set.items[i];
    const std::vector<std::uint32_t> reading =
        ex.reading ? text_code_points(ex.reading) : std::vector<std::uint32_t>{};
    if (practice_session_add_exercise_with_reading(
            session, ex.code_points, ex.length, reading.data(),
            static_cast<std::uint32_t>(reading.size())) != StatusOk)
      break;
    while (!practice_session_is_exercise_complete(session)) {
      clock += 150;
      // On every 29th turn a wrong key goes in just before the right one, at the same clock time.
      // Only turns are counted, so turn 29 feeds two keys and turn 30 one.
      if (++keys % 29 == 0)
        (void)(text ? practice_session_feed_char(session, '#', clock)
                    : practice_session_feed_key(session, 'q', clock));
      const std::uint32_t key = practice_session_next_key(session);
      const Status s = text ? practice_session_feed_char(session, key, clock)
                            : practice_session_feed_key(session, key, clock);
      if (s != StatusOk) break;
    }
  }
  exercise_set_free(&set);
  return parsed;
}

}  // namespace

bool record_guided_lessons(HistoryStore* store, const GuideWordIndex& index, int lessons) {
  std::uint64_t clock = 1000;
  for (int n = 0; n < lessons; ++n) {
    GuidePlan plan;
    if (guide_plan_next(store, index, GuideSettings{}, 0, 7000 + n, &plan) != StatusOk)
      return false;
    PracticeSessionPtr session(practice_session_create(JudgeStrict));
    (void)practice_session_set_input_method(session.get(), guide_input_method(index.input));
    if (!type_lesson(session.get(), plan, clock)) return false;
    practice_session_finish(session.get(), clock);
    SessionRecordInfo info;
    info.started_unix = 1800000000;
    info.set_id = guide_set_id(index.input);
    info.set_version_hash = plan.set_version;
    info.genre = "guided";
    info.practice = kGuidePractice;
    info.input_method = input_method_setting_value(guide_input_method(index.input));
    // Saving ends each turn because the next guide_plan_next reads the same store.
    if (history_save_session(store, &info, session.get(), nullptr) != StatusOk) return false;
  }
  return true;
}
