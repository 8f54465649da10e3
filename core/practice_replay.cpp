// The replay of a practice run from its keystroke log.
#include "core/practice_replay.h"

#include <algorithm>
#include <new>

#include "core/kana_text.h"
#include "core/practice_session.h"
#include "core/text.h"

namespace {

// The exercise at `index` as the replay shows it, before its misses.
ReplayExercise exercise_of(const PracticeSession* s, std::uint32_t index) {
  ReplayExercise ex;
  ex.text = practice_session_exercise(s, index, nullptr);
  const char* reading = practice_session_exercise_reading(s, index);
  if (reading) ex.reading = reading;
  ex.judged = text_code_points(reading ? ex.reading : ex.text);
  return ex;
}

// The place a wrong keystroke at `pos` marks: the kana unit it belongs to in
// key input, else the character (the last one for a position past the end).
ReplayMiss place_of(const ReplayExercise& ex, std::uint32_t pos, bool key_input) {
  const auto n = static_cast<std::uint32_t>(ex.judged.size());
  ReplayMiss miss{n ? std::min(pos, n - 1) : 0, 1, 0, {}};
  if (!key_input) return miss;
  while (miss.pos + miss.length < n &&
         kana_joins_previous(kana_fold(ex.judged[miss.pos + miss.length])))
    ++miss.length;
  return miss;
}

void add_miss(ReplayExercise& ex, const InputEvent& e, bool key_input) {
  ReplayMiss place = place_of(ex, e.pos, key_input);
  auto at = std::lower_bound(ex.misses.begin(), ex.misses.end(), place.pos,
                             [](const ReplayMiss& m, std::uint32_t pos) { return m.pos < pos; });
  if (at == ex.misses.end() || at->pos != place.pos) at = ex.misses.insert(at, std::move(place));
  ++at->count;
  char utf8[4];
  at->typed.append(utf8, text_encode_code_point(e.actual, utf8));
}

}  // namespace

Status practice_replay_build(const PracticeSession* session, PracticeReplay* out) noexcept {
  if (!session || !out) return StatusInvalidArgument;
  *out = PracticeReplay{};
  const bool key_input = practice_session_input_method(session) != InputMethodText;
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(session, &count);
  try {
    PracticeReplay replay;
    const std::uint32_t exercises = practice_session_exercise_count(session);
    std::uint32_t current = exercises;  // the exercise of replay.exercises.back()
    for (std::uint32_t i = 0; i < count; ++i) {
      const InputEvent& e = events[i];
      if (e.problem_seq >= exercises) continue;
      if (e.problem_seq != current) {
        replay.exercises.push_back(exercise_of(session, e.problem_seq));
        current = e.problem_seq;
      }
      if (e.kind == EventKindBackspace || e.correct) continue;
      add_miss(replay.exercises.back(), e, key_input);
      ++replay.misses;
    }
    *out = std::move(replay);
    return StatusOk;
  } catch (const std::bad_alloc&) {
    *out = PracticeReplay{};
    return StatusOutOfMemory;
  }
}
