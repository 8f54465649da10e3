// Recording romaji and kana runs through the engine (see the header).
#include "tests/tools/key_runs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "tests/tools/history_window_fixture.h"

// Plays the run on a fresh session under a simulated millisecond clock, then returns what
// save_fixture_session gives for it. A refused input method, exercise or key returns -1 before
// anything is saved.
std::int64_t record_key_run(HistoryStore* store, const KeyRun& run) {
  PracticeSessionPtr session(practice_session_create(run.judge));
  if (!session || practice_session_set_input_method(session.get(), run.input) != StatusOk) {
    ADD_FAILURE() << "input method refused";
    return -1;
  }
  const std::vector<std::uint32_t> slow = text_code_points(run.slow_keys);
  // One clock serves all exercises and isn't reset between them, so key times keep rising through
  // the session.
  std::uint64_t clock = 1000;
  for (const KeyExercise& exercise : run.exercises) {
    const std::vector<std::uint32_t> text = text_code_points(exercise.text);
    const std::vector<std::uint32_t> reading = text_code_points(exercise.reading);
    // Each exercise is added just before its own keys are fed. An empty reading goes in as null
    // with length 0.
    if (practice_session_add_exercise_with_reading(
            session.get(), text.data(), static_cast<std::uint32_t>(text.size()),
            reading.empty() ? nullptr : reading.data(),
            static_cast<std::uint32_t>(reading.size())) != StatusOk) {
      ADD_FAILURE() << "exercise refused: " << exercise.text;
      return -1;
    }
    for (std::uint32_t key : text_code_points(exercise.keys)) {
      // The gap comes before the key: with the default gaps and "a" slow, "ka" puts k at 1200 and
      // a at 1800.
      const bool is_slow = std::find(slow.begin(), slow.end(), key) != slow.end();
      clock += is_slow ? run.slow_gap_ms : run.gap_ms;
      const Status s = key == '\b' ? practice_session_backspace(session.get(), clock)
                                   : practice_session_feed_key(session.get(), key, clock);
      if (s != StatusOk) {
        ADD_FAILURE() << "key " << key << " refused on " << exercise.text;
        return -1;
      }
    }
  }
  // The session is finished, 100 ms after the last key, before it is saved.
  practice_session_finish(session.get(), clock + 100);
  SessionRecordInfo info;
  info.started_unix = run.started_unix;
  info.set_id = run.set_id;
  info.genre = run.genre;
  info.practice = "free";
  info.input_method = input_method_setting_value(run.input);
  return save_fixture_session(store, session.get(), info);
}
