// The practice session's state and the steps its two source files share:
// practice_session.cpp (clock, exercises, text input, queries) and
// practice_session_keys.cpp (romaji and kana key input).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/kana_matcher.h"
#include "core/practice_session.h"
#include "core/romaji_matcher.h"

// A wrong key standing in JudgeFree until Backspace deletes it.
struct StandingKey {
  std::uint32_t key;
  std::uint32_t pos;
  std::uint32_t expected;
  std::uint8_t bytes;  // its length in wrong_utf8
};

struct PracticeSession {
  JudgeMode judge_mode = JudgeStrict;
  InputMethod input_method = InputMethodText;
  std::uint32_t time_limit_ms = 0;
  bool clock_started = false;
  std::uint64_t start_ms = 0;
  std::uint32_t last_elapsed_ms = 0;
  bool ended = false;
  std::uint32_t final_elapsed_ms = 0;
  bool pause_between = false;
  bool held = false;  // the hold after a completed exercise, from last_key_ms on
  std::uint32_t idle_limit_ms = 0;
  std::uint64_t last_key_ms = 0;  // clock value of the latest keystroke
  bool paused = false;            // an explicit pause, from pause_ms on
  std::uint64_t pause_ms = 0;
  std::unique_ptr<std::uint32_t[]> current;
  std::uint32_t current_length = 0;
  bool current_loaded = false;
  bool current_complete = false;
  // The exercise arrays grow together; their size is the exercise count.
  std::vector<std::unique_ptr<char[]>> exercise_texts;
  std::vector<ExerciseHash> exercise_hashes;
  // The judged kana string of each exercise when it is not the text; null else.
  std::vector<std::unique_ptr<char[]>> exercise_readings;
  // Its size is the typing position (text input).
  std::vector<std::uint32_t> typed;
  // Key input: the judged string of the current exercise, its matcher and
  // the wrong keys standing.
  std::vector<std::uint32_t> judged;
  RomajiMatcher romaji;
  KanaMatcher kana;
  std::vector<StandingKey> wrong;
  std::string wrong_utf8;
  // Keys or characters refused in a row at the current place (those typed
  // while a wrong one stands do not count), and the last of them.
  std::uint32_t stuck_misses = 0;
  std::uint32_t stuck_key = 0;
  std::vector<InputEvent> event_log;
  std::uint32_t attempts = 0;
  std::uint32_t correct_attempts = 0;
  std::uint32_t misses = 0;
  std::uint32_t corrections = 0;
  std::uint32_t completed = 0;
  std::uint32_t correct_chars = 0;
};

namespace session_internal {

inline constexpr std::size_t kFirstEventCapacity = 256;
inline constexpr std::size_t kFirstWrongCapacity = 16;

// Makes room for one more entry: first `first` entries, then doubling.
// Throws std::bad_alloc and leaves the array as it was when that fails.
template <class V>
void reserve_one(V& v, std::size_t first) {
  if (v.size() == v.capacity()) v.reserve(v.capacity() ? v.capacity() * 2 : first);
}

inline bool is_free(const PracticeSession* s) noexcept {
  return s->judge_mode == JudgeFree;
}

inline bool accepts_typing(const PracticeSession* s) noexcept {
  return s->current_loaded && !s->current_complete;
}

inline std::uint32_t exercise_count(const PracticeSession* s) noexcept {
  return static_cast<std::uint32_t>(s->exercise_texts.size());
}

// Starts the clock, or ends a hold, an idle gap or a pause, and stamps the
// keystroke into *elapsed. A keystroke at or past the time limit ends the
// session instead (StatusInvalidState).
Status clock_step(PracticeSession* s, std::uint64_t now, std::uint32_t* elapsed) noexcept;

// Counts the current exercise as completed with `length` correct characters
// and starts the hold when it is on.
void complete_exercise(PracticeSession* s, std::uint32_t length) noexcept;

// Backspace in key input, past the checks that precede it in text input.
Status key_backspace(PracticeSession* s, std::uint64_t now) noexcept;

// Loads the key matcher for the judged string. StatusOk;
// StatusInvalidArgument (untypeable); StatusOutOfMemory.
Status load_key_matcher(PracticeSession* s, std::span<const std::uint32_t> judged) noexcept;

// Counts a judged key or character towards the place the learner is stuck
// at: a right one ends it, a wrong one adds to it.
void note_stuck(PracticeSession* s, bool correct, std::uint32_t key) noexcept;

// Queries of key input.
std::uint32_t key_done(const PracticeSession* s) noexcept;
void key_guide(const PracticeSession* s, PracticeGuide* out) noexcept;
std::uint32_t key_next(const PracticeSession* s) noexcept;

}  // namespace session_internal
