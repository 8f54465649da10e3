// Romaji and kana runs for the tool-window tests and demos: keys fed one by
// one to the practice engine, at chosen gaps, and recorded by the real
// recording code with their input method.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/practice_session.h"
#include "history/history_store.h"

// One exercise and the keys pressed on it (UTF-8, one key per code point:
// ASCII in romaji, the key's kana in kana input, '\b' for Backspace).
struct KeyExercise {
  std::string text;
  std::string reading;  // "" when the text is kana itself
  std::string keys;
};

struct KeyRun {
  const char* set_id = "ja:words";
  const char* genre = "単語";
  InputMethod input = InputMethodRomaji;
  JudgeMode judge = JudgeStrict;
  std::int64_t started_unix = 0;
  std::vector<KeyExercise> exercises;
  std::uint32_t gap_ms = 200;  // before each key
  std::string slow_keys;       // keys (UTF-8) that come after slow_gap_ms instead
  std::uint32_t slow_gap_ms = 600;
};

// Runs the session and records it; returns its id (-1 on failure, which also
// fails the current test).
std::int64_t record_key_run(HistoryStore* store, const KeyRun& run);
