// Practice session engine: judges every keystroke of one practice run, keeps
// the clock (hold between exercises, pause, idle limit, time limit), the
// counters and the keystroke log. The engine never reads a clock: every
// time-dependent call takes `now`, in ms.
//
// Clock rules. The clock starts at the first keystroke. The time between two
// keystrokes counts in full, except:
// - after an exercise completed with the hold on (pause_between, no time
//   limit), at most 1000 ms of it count;
// - with an idle limit (kIdleLimitMs = 3000 ms is the one the practice flow
//   sets, in every mode), at most that much of it counts: a learner who looks
//   away does not lose speed, while 3 s is longer than any pause within
//   normal typing, even a beginner's;
// - after an explicit pause (practice_session_pause), nothing from the pause
//   to the next keystroke counts (the time before it counts by the rules above).
// The same capped time is what events are stamped with, what the elapsed
// query shows, what the time limit is measured against and what finishing
// fixes. While a hold, an idle gap or a pause keeps the clock still,
// practice_session_is_paused says so.
//
// Key input (romaji and kana): each key is judged against the judged kana
// string, the exercise's reading when it has one, else its text. Counters:
// correct_chars counts judged kana (kana per minute is session_result_speed),
// attempts, correct_attempts and misses count keys (keys per minute is
// session_result_keys_per_minute). In JudgeFree a wrong key stands until
// Backspace deletes it, and every key typed while one stands is wrong too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/status.h"
#include "core/stuck_hint.h"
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

// The longest gap between two keystrokes that counts in full when the idle
// limit is on (see the clock rules above).
inline constexpr std::uint32_t kIdleLimitMs = 3000;
// What the expected key is while a wrong key stands in JudgeFree: Backspace.
inline constexpr std::uint32_t kBackspaceKey = 0x08;

enum EventKind : std::uint8_t {
  EventKindChar = 0,
  EventKindBackspace = 1,
  EventKindKey = 2,  // one key of romaji or kana input, right or wrong
};

// One keystroke of the log; the history store writes the fields as they are.
// A character (kind 0) and a Backspace in text input (kind 1): pos is the
// typing position before the keystroke / of the deleted character, expected
// the exercise's code point there (0 at or past the end), actual the code
// point typed / deleted. A key (kind 2): pos is the index in the judged kana
// string of the first kana of the unit the key belongs to (a kana and the
// small ゃゅょぁぃぅぇぉゎ after it are one unit; a consonant doubled for っ
// belongs to っ), expected the key the guide asked for (its character: ASCII
// in romaji, the kana of the key in kana input, ゛ U+309B, ゜ U+309C;
// kBackspaceKey while a wrong key stands), actual the key typed, correct 1
// when it was accepted. A Backspace in key input (kind 1) carries the pos,
// expected and actual of the key it deletes.
struct InputEvent {
  std::uint32_t t_ms;         // elapsed practice time at the keystroke
  std::uint32_t problem_seq;  // index of the exercise within the session
  std::uint32_t pos;
  std::uint32_t expected;
  std::uint32_t actual;
  std::uint8_t kind;     // EventKind
  std::uint8_t correct;  // 1 when the keystroke was right
};

// Why the clock stands still at a moment (practice_session_pause_state).
enum PracticePause : std::uint32_t {
  PauseNone = 0,
  PauseHold = 1,      // more than 1000 ms after an exercise completed with the hold on
  PauseIdle = 2,      // more than the idle limit since the last keystroke
  PauseExplicit = 3,  // practice_session_pause, until the next keystroke
};

// What the practice flow draws for key input. Views into the session, valid
// until the next call that changes it; all empty for text input.
struct PracticeGuide {
  std::string_view done;     // the keys typed so far, as typed (UTF-8)
  std::string_view todo;     // the keys still to type, in the spelling that follows them
  std::string_view pending;  // the keys typed towards the kana in progress ("sh", "か")
  std::string_view wrong;    // the wrong keys standing in JudgeFree, in order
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
// Counts at most `ms` of each gap between keystrokes (0, the default, counts
// every gap in full). Allowed at any time. StatusOk; StatusInvalidArgument for
// a null session.
[[nodiscard]] Status practice_session_set_idle_limit(PracticeSession* session,
                                                     std::uint32_t ms) noexcept;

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
// 1 when an exercise whose judged string (its reading, or its text) is
// `code_points` can be typed with `method`; 0 when some character of it has
// no key sequence (kanji without a reading, and in kana input Latin letters
// and digits too), for an empty string and for a value that names no method.
// Text input takes any non-empty string. The practice flow leaves out of a
// key-input run the exercises this refuses.
int input_method_can_type(InputMethod method, const std::uint32_t* code_points,
                          std::uint32_t count) noexcept;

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

// Judges one key of romaji or kana input: the character the key types
// (ASCII in romaji; in kana input the kana of the key, ゛ U+309B, ゜ U+309C,
// a space for the space bar). Statuses as practice_session_feed_char, and
// StatusInvalidState with the text input method.
[[nodiscard]] Status practice_session_feed_key(PracticeSession* session, std::uint32_t key,
                                               std::uint64_t now) noexcept;

// Deletes the last typed character, or in key input the last key: the wrong
// key standing last, else the last accepted one (JudgeFree only; JudgeStrict:
// StatusOk, nothing happens). Nothing typed: StatusOk. StatusInvalidState (no
// exercise, exercise complete, session ended, time limit reached now);
// StatusInvalidArgument; StatusOutOfMemory.
[[nodiscard]] Status practice_session_backspace(PracticeSession* session,
                                                std::uint64_t now) noexcept;

// Holds the clock at `now` until the next keystroke (Esc in the practice
// flow). Pausing again changes nothing; a session whose clock has not started
// has nothing to hold (StatusOk). StatusInvalidState when the session has
// ended or the time limit is reached at `now` (the session ends then, as at a
// keystroke); StatusInvalidArgument for a null session.
[[nodiscard]] Status practice_session_pause(PracticeSession* session, std::uint64_t now) noexcept;

// Number of leading typed characters equal to the exercise; 0 when none is
// loaded. In key input: the number of judged kana typed completely.
std::uint32_t practice_session_correct_prefix(const PracticeSession* session) noexcept;
// 1 when the current exercise has been typed completely and correctly.
int practice_session_is_exercise_complete(const PracticeSession* session) noexcept;
// The typed code points of the current exercise (owned by the session, valid
// until the next call that changes it); `count` (may be null) receives their
// number. In key input: the judged kana typed completely.
const std::uint32_t* practice_session_typed(const PracticeSession* session,
                                            std::uint32_t* count) noexcept;
// The judged string of the current exercise as given (the reading, or the
// text; owned by the session); `count` (may be null) receives its length.
const std::uint32_t* practice_session_judged(const PracticeSession* session,
                                             std::uint32_t* count) noexcept;
// Fills `out` with the guide of the current exercise (all empty for text
// input, no exercise or a null session).
void practice_session_guide(const PracticeSession* session, PracticeGuide* out) noexcept;
// The key the learner should press next: kBackspaceKey while a wrong key or
// character stands in JudgeFree; in key input the guide's next key; in text
// input the next character of the exercise; 0 when there is none.
std::uint32_t practice_session_next_key(const PracticeSession* session) noexcept;
// 1 while a wrong key (key input) or character (text input) stands in JudgeFree.
int practice_session_wrong_key_stands(const PracticeSession* session) noexcept;
// Why the learner is stuck at the current place: the matcher's explanation
// once kStuckMissesBeforeHint keys in a row were refused there (keys typed
// while a wrong one stands do not count), a space the text does not have at
// once; StuckNone otherwise. Text input explains only the space.
StuckHint practice_session_stuck_hint(const PracticeSession* session) noexcept;

// Elapsed practice time in ms at `now` (hold rule applied, capped at the limit).
std::uint32_t practice_session_elapsed(const PracticeSession* session, std::uint64_t now) noexcept;
// 1 when the session has ended or the time limit has passed; 1 for null.
int practice_session_is_time_up(const PracticeSession* session, std::uint64_t now) noexcept;
// 1 while the clock stands still at `now` (see the clock rules): a hold past
// its first 1000 ms, an idle gap past the idle limit, or an explicit pause.
int practice_session_is_paused(const PracticeSession* session, std::uint64_t now) noexcept;
// Why the clock stands still at `now`; PauseNone while it runs, before the
// first keystroke, after the end and for a null session.
PracticePause practice_session_pause_state(const PracticeSession* session,
                                           std::uint64_t now) noexcept;

// Milliseconds from the latest keystroke to `now`, whatever of it the clock
// counts (capped at 32 bits); 0 before the first keystroke, after the end and
// for a null session.
std::uint32_t practice_session_idle_ms(const PracticeSession* session, std::uint64_t now) noexcept;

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
// Correct keystrokes per minute: correct_attempts * 60000 / elapsed_ms; -1
// when elapsed_ms is 0. For key input the keystrokes are keys; for text
// input they are committed characters.
double session_result_keys_per_minute(const SessionResult& result) noexcept;
