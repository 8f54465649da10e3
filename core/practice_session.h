// Practice session engine: judges every keystroke of one practice run, keeps
// the clock (hold between exercises, time limit), the counters and the keystroke log.
// The engine never reads a clock: every time-dependent call takes `now`, in ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/status.h"
#include "core/text.h"

// How a wrong character is handled; chosen once, at creation.
enum JudgeMode : std::uint32_t {
  JudgeStrict = 0,  // counted and logged, not accepted; Backspace does nothing
  JudgeFree = 1,    // counted, logged and kept in the typed text; Backspace deletes
};

// How the learner's keystrokes reach the session; chosen before the first
// exercise. The history stores it as input_method_setting_value gives.
enum InputMethod : std::uint32_t {
  InputMethodText = 0,    // committed characters: the keyboard or the system input method
  InputMethodRomaji = 1,  // one key at a time, the kana spelled in romaji
  InputMethodKana = 2,    // one key at a time, kana input on the JIS keyboard
};

enum EventKind : std::uint8_t {
  EventKindChar = 0,
  EventKindBackspace = 1,
  EventKindKey = 2,  // one key of romaji or kana input, right or wrong
};

// One keystroke of the log; the history store writes the fields as they are.
struct InputEvent {
  std::uint32_t t_ms;         // elapsed practice time at the keystroke
  std::uint32_t problem_seq;  // index of the exercise within the session
  std::uint32_t pos;          // position before the keystroke / of the deleted character
  std::uint32_t expected;     // exercise code point at pos, 0 at or past the end
  std::uint32_t actual;       // code point typed / deleted
  std::uint8_t kind;          // EventKind
  std::uint8_t correct;       // 1 when pos is inside the exercise and actual == expected
};

// A snapshot of the counters.
struct SessionResult {
  std::uint32_t elapsed_ms;
  std::uint32_t correct_chars;
  std::uint32_t attempts;
  std::uint32_t correct_attempts;
  std::uint32_t misses;
  std::uint32_t corrections;
  std::uint32_t completed;
};

// The state of one practice run; reached only through the functions below.
struct PracticeSession;

// A new session, or null when memory runs out. Freed by practice_session_destroy.
PracticeSession* practice_session_create(JudgeMode mode) noexcept;
// Frees the session with its exercise texts, arrays and log. Accepts null.
void practice_session_destroy(PracticeSession* session) noexcept;

// Caller-side owner.
struct PracticeSessionDestroy {
  void operator()(PracticeSession* session) const noexcept { practice_session_destroy(session); }
};
using PracticeSessionPtr = std::unique_ptr<PracticeSession, PracticeSessionDestroy>;

// StatusOk; StatusInvalidState once the clock has started (the old limit stays);
// StatusInvalidArgument for a null session. 0 means no limit.
[[nodiscard]] Status practice_session_set_time_limit(PracticeSession* session,
                                                     std::uint32_t ms) noexcept;
// Holds the clock after each completed exercise (non-zero = on; ignored while a
// time limit is set). StatusOk; StatusInvalidArgument for a null session.
[[nodiscard]] Status practice_session_set_pause_between(PracticeSession* session, int on) noexcept;

// Chooses how keystrokes are judged. StatusOk; StatusInvalidState once an
// exercise has been added (the old method stays); StatusInvalidArgument for a
// null session or a value that names no method.
[[nodiscard]] Status practice_session_set_input_method(PracticeSession* session,
                                                       InputMethod method) noexcept;
// InputMethodText for a null session.
InputMethod practice_session_input_method(const PracticeSession* session) noexcept;
// The value stored as the session's input_method: "" for InputMethodText (and
// any value that names no method), "romaji", "kana".
const char* input_method_setting_value(InputMethod method) noexcept;

// Makes a copy of the code points the new current exercise; its typed text
// starts empty. The clock and the counters are not touched.
// StatusOk; StatusInvalidArgument (null session or array, zero count);
// StatusInvalidState (session ended); StatusOutOfMemory (session unchanged).
[[nodiscard]] Status practice_session_add_exercise(PracticeSession* session,
                                                   const std::uint32_t* code_points,
                                                   std::uint32_t count) noexcept;
// As practice_session_add_exercise, with the exercise's kana reading (null or
// a zero count for none). With the key input methods the reading, when there
// is one, is the text that is judged; the text is still what is stored and
// hashed. Statuses as practice_session_add_exercise.
[[nodiscard]] Status practice_session_add_exercise_with_reading(
    PracticeSession* session, const std::uint32_t* code_points, std::uint32_t count,
    const std::uint32_t* reading, std::uint32_t reading_count) noexcept;

// Judges one typed character.
// StatusOk; StatusInvalidArgument; StatusInvalidState (no exercise, exercise
// complete, session ended, or the time limit is reached now: the session ends);
// StatusOutOfMemory (nothing recorded).
[[nodiscard]] Status practice_session_feed_char(PracticeSession* session, std::uint32_t code_point,
                                                std::uint64_t now) noexcept;

// Judges a committed run of UTF-8 text character by character. Stops at the
// first failure; in JudgeStrict after the first wrong character; and when the
// exercise becomes complete (the rest of the run is dropped then, StatusOk).
// An empty run is StatusOk in any state. Statuses as practice_session_feed_char.
[[nodiscard]] Status practice_session_feed_utf8(PracticeSession* session, const char* bytes,
                                                std::size_t length, std::uint64_t now) noexcept;

// Deletes the last typed character (JudgeFree only; JudgeStrict: StatusOk,
// nothing happens). Nothing typed: StatusOk. StatusInvalidState (no exercise,
// exercise complete, session ended, time limit reached now);
// StatusInvalidArgument; StatusOutOfMemory.
[[nodiscard]] Status practice_session_backspace(PracticeSession* session,
                                                std::uint64_t now) noexcept;

// Number of leading typed characters equal to the exercise; 0 when none is loaded.
std::uint32_t practice_session_correct_prefix(const PracticeSession* session) noexcept;
// 1 when the current exercise has been typed completely and correctly.
int practice_session_is_exercise_complete(const PracticeSession* session) noexcept;
// The typed code points of the current exercise (owned by the session, valid
// until the next call that changes it); `count` (may be null) receives their number.
const std::uint32_t* practice_session_typed(const PracticeSession* session,
                                            std::uint32_t* count) noexcept;

// Elapsed practice time in ms at `now` (hold rule applied, capped at the limit).
std::uint32_t practice_session_elapsed(const PracticeSession* session, std::uint64_t now) noexcept;
// 1 when the session has ended or the time limit has passed; 1 for null.
int practice_session_is_time_up(const PracticeSession* session, std::uint64_t now) noexcept;
// 1 while the clock is held and more than 1000 ms have passed since completion.
int practice_session_is_paused(const PracticeSession* session, std::uint64_t now) noexcept;

// Ends the session and fixes its elapsed time; does nothing if already ended.
void practice_session_finish(PracticeSession* session, std::uint64_t now) noexcept;
// Fills `out` with the counters (all zero for a null session).
void practice_session_result(const PracticeSession* session, SessionResult* out) noexcept;

// The keystroke log (owned by the session); `count` (may be null) receives its length.
const InputEvent* practice_session_events(const PracticeSession* session,
                                          std::uint32_t* count) noexcept;
std::uint32_t practice_session_exercise_count(const PracticeSession* session) noexcept;
// The UTF-8 text (owned by the session) of the exercise at `index`, and its
// hash into `hash` (may be null); null when `index` is not below the count.
const char* practice_session_exercise(const PracticeSession* session, std::uint32_t index,
                                      ExerciseHash* hash) noexcept;
// The UTF-8 kana string (owned by the session) that was judged for the
// exercise at `index` when it differs from the exercise's text (a key input
// method and a reading other than the text); null otherwise.
const char* practice_session_exercise_reading(const PracticeSession* session,
                                              std::uint32_t index) noexcept;
// JudgeStrict for a null session.
JudgeMode practice_session_judge_mode(const PracticeSession* session) noexcept;
std::uint32_t practice_session_time_limit(const PracticeSession* session) noexcept;

// Characters per minute: correct_chars * 60000 / elapsed_ms; -1 when elapsed_ms is 0.
double session_result_speed(const SessionResult& result) noexcept;
// Percent: correct_attempts * 100 / attempts; -1 when attempts is 0.
double session_result_accuracy(const SessionResult& result) noexcept;
