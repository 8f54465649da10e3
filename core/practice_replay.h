// The replay of a practice run: every exercise typed in it, with the places
// where wrong keys or characters were typed and what was typed there
// instead, read from the session's keystroke log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

struct PracticeSession;

// A place of an exercise where something wrong was typed.
struct ReplayMiss {
  std::uint32_t pos;     // first code point of the place in `judged`
  std::uint32_t length;  // its code points: a kana unit in key input (しゃ), else 1
  std::uint32_t count;   // wrong keystrokes there
  std::string typed;     // what they typed, in order (UTF-8)
};

struct ReplayExercise {
  std::string text;                   // the exercise (UTF-8)
  std::string reading;                // the kana judged when it is not the text, else ""
  std::vector<std::uint32_t> judged;  // the reading, or the text, as code points
  std::vector<ReplayMiss> misses;     // by place, in text order
};

struct PracticeReplay {
  std::vector<ReplayExercise> exercises;  // those with keystrokes, in the order typed
  std::uint32_t misses = 0;               // wrong keystrokes of the whole run
};

// Builds the replay of `session` (running or finished) into *out. Backspaces
// are not listed; in key input the keys typed over a standing wrong key
// belong to its place; characters typed past the end of an exercise belong
// to its last place.
// StatusOk; StatusInvalidArgument (null session or out); StatusOutOfMemory
// (*out is left empty).
[[nodiscard]] Status practice_replay_build(const PracticeSession* session,
                                           PracticeReplay* out) noexcept;
