// Practice session engine: whole scripted runs (keystrokes with clock values
// against expected statuses, counters, events and elapsed times) for text
// input, the clock rules and key input, array growth, stored exercises, and
// allocation failures at every point of a run.
#include "core/practice_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fail_alloc.h"

namespace {

// Plays scripts of steps against the practice session engine and compares statuses, counters,
// events and typed text. The small builder functions make the steps, run_step() turns a step into
// engine calls, and run_scripts() plays a script on a fresh session from start() and checks what
// is left at the end. The steps of one script share that session, so their order matters. Clock
// values are passed in by hand, so nothing waits for real time. The tests at the end replay the
// same kind of steps while allocations fail and compare snapshots taken before and after.
enum class Op { Add, Type, Char, Back, Finish, Limit, Check, Keys, Pause, Guide };

// One line of a script. Check compares the clock queries at `now`.
struct Step {
  Op op;
  std::uint64_t now = 0;
  std::string text;  // Add: the exercise; Type: the committed UTF-8 run
  // Finish, Check and Guide have no status of their own and report StatusOk, so this stays at its
  // default for them.
  Status want = StatusOk;
  std::uint32_t value = 0;                  // Char: the code point; Limit: ms; Check: elapsed
  int paused = 0;                           // Check only
  int time_up = 0;                          // Check only
  std::vector<std::uint32_t> points = {};   // Add: the exercise decoded up front
  std::vector<std::uint32_t> reading = {};  // Add: its reading, none when empty
  // Keys: one key per code point of `text`, `value` ms apart. Guide: the
  // expected guide (text is the done part) and `value` the next key.
  std::string todo = {}, pending = {}, wrong = {};
};

Step make(Op op, std::uint64_t now, std::string text = {}, Status want = StatusOk,
          std::uint32_t value = 0) {
  // Members without a parameter keep their defaults here; the builders below fill in what their
  // operation needs on top.
  Step step{};
  step.op = op;
  step.now = now;
  step.text = std::move(text);
  step.want = want;
  step.value = value;
  return step;
}
Step add(const std::string& text, Status want = StatusOk) {
  Step step = make(Op::Add, 0, text, want);
  // Decoding here and not in run_step() keeps this allocation of the test out of the runs in which
  // allocations are made to fail.
  step.points = text_code_points(text);
  return step;
}
// The whole text is one committed run, so all its characters carry the same clock value.
// Characters at different times need a step each.
Step type(std::uint64_t now, std::string text, Status want = StatusOk) {
  return make(Op::Type, now, std::move(text), want);
}
// Goes through the call for a single code point and not through UTF-8, so both ways into the
// engine are used.
Step chr(std::uint64_t now, std::uint32_t cp, Status want = StatusOk) {
  return make(Op::Char, now, {}, want, cp);
}
Step back(std::uint64_t now, Status want = StatusOk) {
  return make(Op::Back, now, {}, want);
}
Step finish(std::uint64_t now) {
  return make(Op::Finish, now);
}
Step limit(std::uint32_t ms, Status want) {
  return make(Op::Limit, 0, {}, want, ms);
}
// The text is what is shown and stored, and the reading is what key input judges.
Step add_read(const std::string& text, const std::string& reading, Status want = StatusOk) {
  Step step = add(text, want);
  step.reading = text_code_points(reading);
  return step;
}
// Spreads the keys over time: keys(1000, "sy") presses s at 1000 and y at 1100. Each key has to be
// accepted with StatusOk; a key that is refused with another status needs key().
Step keys(std::uint64_t now, std::string text, std::uint32_t apart = 100) {
  return make(Op::Keys, now, std::move(text), StatusOk, apart);
}
Step key(std::uint64_t now, std::string one, Status want = StatusOk) {
  return make(Op::Keys, now, std::move(one), want, 0);
}
Step pause(std::uint64_t now, Status want = StatusOk) {
  return make(Op::Pause, now, {}, want);
}
// A step with the default next of 0 expects that no key is asked for, as after the last key of an
// exercise. The done part travels in `text` and the next key in `value`.
Step guide(std::string done, std::string todo, std::string pending = {}, std::string wrong = {},
           std::uint32_t next = 0) {
  Step step = make(Op::Guide, 0, std::move(done), StatusOk, next);
  step.todo = std::move(todo);
  step.pending = std::move(pending);
  step.wrong = std::move(wrong);
  return step;
}
// `elapsed` counts from the first keystroke, while `now` is the raw clock: with a first key at
// 1000, check(3000, 2000) is right.
Step check(std::uint64_t now, std::uint32_t elapsed, int paused = 0, int time_up = 0) {
  Step step = make(Op::Check, now, {}, StatusOk, elapsed);
  step.paused = paused;
  step.time_up = time_up;
  return step;
}

struct Script {
  const char* name;
  JudgeMode mode;
  std::uint32_t time_limit;
  bool pause_between;
  std::vector<Step> steps;
  // The numbers stand for elapsed time, correct characters, attempts, correct attempts, misses,
  // corrections and completed exercises, in that order.
  SessionResult result;
  std::vector<InputEvent> events;  // empty: not checked
  std::u32string typed;            // the typed text at the end
  // This and the method come last with defaults, so that scripts for text input without an idle
  // limit can leave them out.
  std::uint32_t idle = 0;          // the idle limit
  InputMethod method = InputMethodText;
};

// Returns the status of the engine call for the caller to compare. Check and Guide do their
// comparing here, so a mismatch in them shows up as a failed expectation and not as a status.
Status run_step(PracticeSession* s, const Step& step) {
  switch (step.op) {
    case Op::Add:
      // An empty reading means the plain call, so a script cannot pass an empty reading to the
      // engine; a test further down does that directly.
      if (step.reading.empty()) {
        return practice_session_add_exercise(s, step.points.data(),
                                             static_cast<std::uint32_t>(step.points.size()));
      }
      return practice_session_add_exercise_with_reading(
          s, step.points.data(), static_cast<std::uint32_t>(step.points.size()),
          step.reading.data(), static_cast<std::uint32_t>(step.reading.size()));
    case Op::Keys: {
      std::uint64_t now = step.now;
      for (const std::uint32_t k : text_code_points(step.text)) {
        // Stops at the first key that is not accepted and returns its status; the keys after it
        // are never pressed. A wrong key is still StatusOk, because it was judged.
        if (const Status st = practice_session_feed_key(s, k, now); st != StatusOk) return st;
        now += step.value;
      }
      return StatusOk;
    }
    case Op::Pause:
      return practice_session_pause(s, step.now);
    case Op::Guide: {
      PracticeGuide g;
      practice_session_guide(s, &g);
      EXPECT_EQ(g.done, step.text);
      EXPECT_EQ(g.todo, step.todo);
      EXPECT_EQ(g.pending, step.pending);
      EXPECT_EQ(g.wrong, step.wrong);
      EXPECT_EQ(practice_session_next_key(s), step.value);
      // A standing wrong key and the guide's wrong part have to agree, so the expected value is
      // derived from the text and needs no field of its own.
      EXPECT_EQ(practice_session_wrong_key_stands(s), step.wrong.empty() ? 0 : 1);
      return StatusOk;
    }
    case Op::Type:
      // The length is passed explicitly, so a run that is cut off in the middle of a character
      // reaches the engine as it is.
      return practice_session_feed_utf8(s, step.text.data(), step.text.size(), step.now);
    case Op::Char:
      return practice_session_feed_char(s, step.value, step.now);
    case Op::Back:
      return practice_session_backspace(s, step.now);
    case Op::Finish:
      practice_session_finish(s, step.now);
      return StatusOk;
    case Op::Limit:
      return practice_session_set_time_limit(s, step.value);
    case Op::Check:
      // Asks all three queries at the same clock value. They take the session as it is, so a check
      // may look far ahead and the script can go on at an earlier time.
      EXPECT_EQ(practice_session_elapsed(s, step.now), step.value);
      EXPECT_EQ(practice_session_is_paused(s, step.now), step.paused);
      EXPECT_EQ(practice_session_is_time_up(s, step.now), step.time_up);
      return StatusOk;
  }
  // Reached only for a value outside the enumeration. No script expects this status, so such a
  // step fails.
  return StatusUnknown;
}

// Applies only the settings that a script turns on, so the others run with the engine's defaults.
// All of this has to come before the first step: the input method is refused once an exercise is
// there, and the time limit once the clock has started.
PracticeSessionPtr start(const Script& script) {
  PracticeSessionPtr s(practice_session_create(script.mode));
  EXPECT_TRUE(s);
  if (script.time_limit) {
    EXPECT_EQ(practice_session_set_time_limit(s.get(), script.time_limit), StatusOk);
  }
  if (script.pause_between) {
    EXPECT_EQ(practice_session_set_pause_between(s.get(), 1), StatusOk);
  }
  if (script.idle) {
    EXPECT_EQ(practice_session_set_idle_limit(s.get(), script.idle), StatusOk);
  }
  if (script.method != InputMethodText) {
    EXPECT_EQ(practice_session_set_input_method(s.get(), script.method), StatusOk);
  }
  return s;
}

// Compares member by member so that a failure names the counter that is off.
void expect_result(const SessionResult& got, const SessionResult& want) {
  EXPECT_EQ(got.elapsed_ms, want.elapsed_ms);
  EXPECT_EQ(got.correct_chars, want.correct_chars);
  EXPECT_EQ(got.attempts, want.attempts);
  EXPECT_EQ(got.correct_attempts, want.correct_attempts);
  EXPECT_EQ(got.misses, want.misses);
  EXPECT_EQ(got.corrections, want.corrections);
  EXPECT_EQ(got.completed, want.completed);
}

void expect_events(const PracticeSession* s, const std::vector<InputEvent>& want) {
  std::uint32_t n = 0;
  const InputEvent* got = practice_session_events(s, &n);
  // A hard stop, because the loop below reads `n` entries from both lists.
  ASSERT_EQ(n, want.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].t_ms, want[i].t_ms);
    EXPECT_EQ(got[i].problem_seq, want[i].problem_seq);
    EXPECT_EQ(got[i].pos, want[i].pos);
    EXPECT_EQ(got[i].expected, want[i].expected);
    EXPECT_EQ(got[i].actual, want[i].actual);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].correct, want[i].correct);
  }
}

std::u32string typed_text(const PracticeSession* s) {
  std::uint32_t n = 0;
  const std::uint32_t* p = practice_session_typed(s, &n);
  // With nothing typed the pointer may be null, so it is not used to build the string.
  return n ? std::u32string(p, p + n) : std::u32string();
}

// Short names for the kind column of the event tables. A row reads time, exercise number,
// position, expected, actual, kind, correct, with the time counted from the first keystroke.
constexpr std::uint8_t C = EventKindChar;
constexpr std::uint8_t B = EventKindBackspace;

// The first script as an example: the clock starts with the a at 1000, so the x at 1200 is logged
// at 200 and position 1, and the b at 1300 is judged at that same position. The c at 1500
// completes the exercise, which gives 500 ms, 3 correct characters, 4 attempts, 3 of them right,
// and 1 miss. The check at 5000 still reads 4000, because the clock runs on without a hold, while
// the result stops at the last keystroke.
const std::vector<Script>& scripts() {
  // Built once and kept, so the returned reference stays valid. In the first script that keeps
  // errors, a, x, y and b make 4 attempts with 2 misses, and the two Backspaces count as
  // corrections and not as attempts. In the first hold script "ab" is done at 10000; the c at
  // 25000 is stamped 11000, since only 1000 ms of the pause count, and the d one second later gets
  // 12000.
  static const std::vector<Script> all = {
      {"strict: a miss is logged at the same position, the run ends at completion",
       JudgeStrict,
       0,
       false,
       {add("abc"), type(1000, "a"), type(1200, "x"), type(1300, "b"), chr(1500, 'c'),
        chr(1600, 'd', StatusInvalidState), type(1600, "d", StatusInvalidState), back(1700),
        check(5000, 4000)},
       {500, 3, 4, 3, 1, 0, 1},
       {{0, 0, 0, 'a', 'a', C, 1},
        {200, 0, 1, 'b', 'x', C, 0},
        {300, 0, 1, 'b', 'b', C, 1},
        {500, 0, 2, 'c', 'c', C, 1}},
       U"abc"},
      {"strict: a committed run stops after its first miss",
       JudgeStrict,
       0,
       false,
       {add("axc"), type(100, "abc")},
       {0, 1, 2, 1, 1, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {0, 0, 1, 'x', 'b', C, 0}},
       U"a"},
      {"strict: backspace changes nothing and does not start the clock",
       JudgeStrict,
       0,
       false,
       {back(10), add("ab"), back(20), type(50, "a"), back(60), check(80, 30)},
       {0, 1, 1, 1, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}},
       U"a"},
      {"free: wrong last char, typing past the end, deleting back and retyping",
       JudgeFree,
       0,
       false,
       {add("ab"), type(0, "a"), type(100, "x"), type(200, "y"), back(300), back(400),
        type(500, "b"), type(600, "b", StatusInvalidState)},
       {500, 2, 4, 2, 2, 2, 1},
       {{0, 0, 0, 'a', 'a', C, 1},
        {100, 0, 1, 'b', 'x', C, 0},
        {200, 0, 2, 0, 'y', C, 0},
        {300, 0, 2, 0, 'y', B, 0},
        {400, 0, 1, 'b', 'x', B, 0},
        {500, 0, 1, 'b', 'b', C, 1}},
       U"ab"},
      {"free: a run goes on past a miss; the unfinished prefix counts",
       JudgeFree,
       0,
       false,
       {add("abcd"), type(7, "axc"), back(9), back(9), back(9), back(9)},
       {2, 0, 3, 2, 1, 3, 0},
       {},
       U""},
      {"free: nothing typed, backspace does nothing; first char is stamped 0",
       JudgeFree,
       0,
       false,
       {add("ab"), back(50), type(1000, "a")},
       {0, 1, 1, 1, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}},
       U"a"},
      {"completion drops the rest of a committed run",
       JudgeFree,
       0,
       false,
       {add("ab"), type(3, "abcd"), type(4, "x", StatusInvalidState), back(5, StatusInvalidState)},
       {0, 2, 2, 2, 0, 0, 1},
       {},
       U"ab"},
      {"no exercise: feed is refused, an empty run is fine",
       JudgeFree,
       0,
       false,
       {type(1, "a", StatusInvalidState), chr(1, 'a', StatusInvalidState), type(1, ""),
        back(1, StatusInvalidState), add("", StatusInvalidArgument), check(2, 0)},
       {0, 0, 0, 0, 0, 0, 0},
       {},
       U""},
      {"hold: a long pause counts 1000 ms",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(0, "a"), type(10000, "b"), check(10500, 10500), check(11000, 11000, 0),
        check(11001, 11000, 1), add("cd"), check(20000, 11000, 1), type(25000, "c"),
        check(25000, 11000), type(26000, "d"), check(27000, 13000)},
       {12000, 4, 4, 4, 0, 0, 2},
       {{0, 0, 0, 'a', 'a', C, 1},
        {10000, 0, 1, 'b', 'b', C, 1},
        {11000, 1, 0, 'c', 'c', C, 1},
        {12000, 1, 1, 'd', 'd', C, 1}},
       U"cd"},
      {"hold: a short pause counts as it is",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(0, "ab"), add("c"), type(500, "c"), check(500, 500, 0)},
       {500, 3, 3, 3, 0, 0, 2},
       {{0, 0, 0, 'a', 'a', C, 1}, {0, 0, 1, 'b', 'b', C, 1}, {500, 1, 0, 'c', 'c', C, 1}},
       U"c"},
      {"hold: the first keystroke at clock 0 and the next at 10500",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(0, "a"), type(10000, "b"), add("cd"), type(10500, "c")},
       {10500, 3, 3, 3, 0, 0, 1},
       {},
       U"c"},
      {"hold: finishing while held counts at most 1000 ms of it",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(100, "ab"), finish(50100), check(99999, 1000, 0, 1)},
       {1000, 2, 2, 2, 0, 0, 1},
       {},
       U"ab"},
      {"limit: a keystroke at 60000 ends the session unlogged",
       JudgeStrict,
       60000,
       true,
       {add("abcdef"), type(5000, "a"), chr(64999, 'b'), check(64999, 59999),
        check(65000, 60000, 0, 1), chr(65000, 'c', StatusInvalidState), check(99999, 60000, 0, 1),
        chr(70000, 'd', StatusInvalidState), back(70000, StatusOk), add("x", StatusInvalidState),
        limit(1000, StatusInvalidState)},
       {60000, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {59999, 0, 1, 'b', 'b', C, 1}},
       U"ab"},
      {"limit: no hold with a limit, even with pause between on",
       JudgeStrict,
       60000,
       true,
       {add("a"), type(0, "a"), check(30000, 30000, 0, 0), add("b"), type(40000, "b"),
        check(40000, 40000)},
       {40000, 2, 2, 2, 0, 0, 2},
       {},
       U"b"},
      {"limit: set after the clock started keeps the old limit",
       JudgeFree,
       0,
       false,
       {limit(60000, StatusOk), limit(0, StatusOk), add("abc"), type(10, "a"),
        limit(5, StatusInvalidState), type(100000, "b")},
       {99990, 2, 2, 2, 0, 0, 0},
       {},
       U"ab"},
      {"running result: last keystroke time, not now",
       JudgeFree,
       0,
       false,
       {add("abc"), type(10, "a"), type(2010, "b"), check(9999, 9989)},
       {2000, 2, 2, 2, 0, 0, 0},
       {},
       U"ab"},
      {"finish without a keystroke gives 0; queries go on after it",
       JudgeStrict,
       0,
       false,
       {add("abc"), finish(5000), finish(9000), check(9000, 0, 0, 1),
        type(9500, "a", StatusInvalidState)},
       {0, 0, 0, 0, 0, 0, 0},
       {},
       U""},
      {"finish counts idle time after the last keystroke",
       JudgeFree,
       0,
       false,
       {add("abc"), type(1000, "a"), finish(4000), type(5000, "b", StatusInvalidState)},
       {3000, 1, 1, 1, 0, 0, 0},
       {},
       U"a"},
      {"adding before completion abandons the typed text",
       JudgeFree,
       0,
       false,
       {add("abc"), type(0, "ab"), add("de"), type(10, "d")},
       {10, 1, 3, 3, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {0, 0, 1, 'b', 'b', C, 1}, {10, 1, 0, 'd', 'd', C, 1}},
       U"d"},
      {"a clock going backwards stamps 0, never wraps",
       JudgeFree,
       0,
       false,
       {add("abc"), type(5000, "a"), type(4000, "b"), check(3000, 0)},
       {0, 2, 2, 2, 0, 0, 0},
       {},
       U"ab"},
      {"kana and an IME run; a wrong kana in strict",
       JudgeStrict,
       0,
       false,
       {add("にほんご"), type(100, "にほ"), type(300, "ん"), type(400, "ごご")},
       {300, 4, 4, 4, 0, 0, 1},
       {{0, 0, 0, U'に', U'に', C, 1},
        {0, 0, 1, U'ほ', U'ほ', C, 1},
        {200, 0, 2, U'ん', U'ん', C, 1},
        {300, 0, 3, U'ご', U'ご', C, 1}},
       U"にほんご"},
      {"invalid UTF-8 in a run is judged as U+FFFD",
       JudgeFree,
       0,
       false,
       {add("a\xEF\xBF\xBD"), type(0, "a\xC3")},
       {0, 2, 2, 2, 0, 0, 1},
       {{0, 0, 0, 'a', 'a', C, 1}, {0, 0, 1, 0xFFFD, 0xFFFD, C, 1}},
       U"a\uFFFD"},
  };
  return all;
}

void run_scripts(const std::vector<Script>& all) {
  for (const Script& script : all) {
    SCOPED_TRACE(script.name);
    // A session of its own for each script, so a failure in one cannot disturb the next.
    PracticeSessionPtr s = start(script);
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      // Goes on after a mismatch, so the steps that follow and the final result are still
      // reported.
      EXPECT_EQ(run_step(s.get(), script.steps[i]), script.steps[i].want);
    }
    SessionResult r;
    practice_session_result(s.get(), &r);
    expect_result(r, script.result);
    // An empty list switches the comparison off; it does not claim that no events were logged.
    if (!script.events.empty()) expect_events(s.get(), script.events);
    // For key input this is the finished kana and not the keys: after "syasinn" it is しゃしん.
    EXPECT_EQ(typed_text(s.get()), script.typed);
  }
}

TEST(PracticeSession, ScriptedRuns) {
  run_scripts(scripts());
}

// The kind of a judged key in key input. Backspace is logged with the same kind as in text input.
constexpr std::uint8_t K = EventKindKey;
constexpr Status IS = StatusInvalidState;

// The clock rules beyond the hold: the idle limit and the explicit pause,
// alone, together and with the hold and the time limit.
const std::vector<Script>& clock_scripts() {
  // In the first script the b comes 10000 ms after the a, of which 3000 count, so it is stamped
  // 3000. Finishing at 30000 adds another capped 3000, which gives 6000. The clock still runs at a
  // gap of exactly 3000 and is shown held from 3001 on. In the timed script with a pause at 10000,
  // the b at 70000 is stamped 10000, and the 60000 limit is reached 50000 ms later, at 120000.
  static const std::vector<Script> all = {
      {"idle: a long gap counts 3000 ms and the clock is shown held",
       JudgeStrict,
       0,
       false,
       {add("abc"), type(1000, "a"), check(3000, 2000), check(4000, 3000, 0), check(4001, 3000, 1),
        check(9000, 3000, 1), type(11000, "b"), check(11500, 3500), finish(30000),
        check(40000, 6000, 0, 1)},
       {6000, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {3000, 0, 1, 'b', 'b', C, 1}},
       U"ab",
       kIdleLimitMs},
      {"idle: gaps up to the limit count in full",
       JudgeStrict,
       0,
       false,
       {add("abcd"), type(0, "a"), type(3000, "b"), type(6001, "c"), check(6001, 6000)},
       {6000, 3, 3, 3, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {3000, 0, 1, 'b', 'b', C, 1}, {6000, 0, 2, 'c', 'c', C, 1}},
       U"abc",
       kIdleLimitMs},
      {"idle: a timed test counts no idle time",
       JudgeStrict,
       60000,
       false,
       {add("abc"), type(0, "a"), check(10000, 3000, 1, 0), type(10000, "b"),
        check(67000, 6000, 1, 0)},
       {3000, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {3000, 0, 1, 'b', 'b', C, 1}},
       U"ab",
       kIdleLimitMs},
      {"idle and the hold: the hold's 1000 ms win",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(0, "ab"), check(2000, 1000, 1), add("c"), type(5000, "c")},
       {1000, 3, 3, 3, 0, 0, 2},
       {},
       U"c",
       kIdleLimitMs},
      {"pause: the clock stops at the pause until the next keystroke",
       JudgeStrict,
       0,
       false,
       {add("abc"), type(1000, "a"), pause(1500), check(1600, 500, 1), check(99999, 500, 1),
        pause(2000), type(50000, "b"), check(50100, 600)},
       {500, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {500, 0, 1, 'b', 'b', C, 1}},
       U"ab"},
      {"pause: the time before it follows the idle limit",
       JudgeStrict,
       0,
       false,
       {add("abc"), type(0, "a"), pause(10000), check(10000, 3000, 1), type(20000, "b")},
       {3000, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {3000, 0, 1, 'b', 'b', C, 1}},
       U"ab",
       kIdleLimitMs},
      {"pause: in a hold the hold's cap applies",
       JudgeStrict,
       0,
       true,
       {add("ab"), type(0, "ab"), pause(500), check(600, 500, 1), add("c"), type(9000, "c")},
       {500, 3, 3, 3, 0, 0, 2},
       {{0, 0, 0, 'a', 'a', C, 1}, {0, 0, 1, 'b', 'b', C, 1}, {500, 1, 0, 'c', 'c', C, 1}},
       U"c"},
      {"pause: a timed test waits",
       JudgeStrict,
       60000,
       false,
       {add("abc"), type(0, "a"), pause(10000), check(70000, 10000, 1, 0), type(70000, "b"),
        check(120000, 60000, 0, 1), type(120000, "c", IS)},
       {60000, 2, 2, 2, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {10000, 0, 1, 'b', 'b', C, 1}},
       U"ab"},
      {"pause: at the time limit it ends the session",
       JudgeStrict,
       60000,
       false,
       {add("abc"), type(0, "a"), pause(60000, IS), check(70000, 60000, 0, 1), pause(70000, IS)},
       {60000, 1, 1, 1, 0, 0, 0},
       {},
       U"a"},
      {"pause: before the first keystroke there is nothing to hold",
       JudgeStrict,
       0,
       false,
       {add("ab"), pause(100), check(200, 0), type(5000, "a"), check(5100, 100)},
       {0, 1, 1, 1, 0, 0, 0},
       {{0, 0, 0, 'a', 'a', C, 1}},
       U"a"},
      {"pause: finishing fixes the time of the pause",
       JudgeStrict,
       0,
       false,
       {add("abc"), type(0, "a"), pause(2000), finish(9000), check(9500, 2000, 0, 1)},
       {2000, 1, 1, 1, 0, 0, 0},
       {},
       U"a"},
      {"pause: a backspace ends it like any keystroke",
       JudgeFree,
       0,
       false,
       {add("abc"), type(0, "a"), pause(1000), back(5000), check(5500, 1500)},
       {1000, 0, 1, 1, 0, 1, 0},
       {{0, 0, 0, 'a', 'a', C, 1}, {1000, 0, 0, 'a', 'a', B, 0}},
       U""},
  };
  return all;
}

TEST(PracticeSession, ClockRulesForIdleGapsAndPauses) {
  run_scripts(clock_scripts());
}

// Checks the reason for a standing clock and not only that it stands. Each case plays its steps
// and then asks for the state at one clock value.
TEST(PracticeSession, WhyTheClockStandsStill) {
  struct Case {
    const char* name;
    bool pause_between;
    std::uint32_t idle;
    std::vector<Step> steps;
    std::uint64_t at;
    PracticePause want;
  };
  // The limits are tested on both sides: an idle gap of 3000 is still typing and 3001 is idle; a
  // hold of 1000 still runs and 1001 stands. With both an idle limit and a hold in force after a
  // finished exercise, the hold is the reason given, and an explicit pause goes before the hold.
  const Case cases[] = {
      {"before the first keystroke", false, kIdleLimitMs, {add("ab")}, 99999, PauseNone},
      {"typing", false, kIdleLimitMs, {add("ab"), type(0, "a")}, 3000, PauseNone},
      {"idle", false, kIdleLimitMs, {add("ab"), type(0, "a")}, 3001, PauseIdle},
      {"no idle limit", false, 0, {add("ab"), type(0, "a")}, 99999, PauseNone},
      {"hold", true, kIdleLimitMs, {add("ab"), type(0, "ab")}, 1001, PauseHold},
      {"hold, first second", true, kIdleLimitMs, {add("ab"), type(0, "ab")}, 1000, PauseNone},
      {"explicit", false, 0, {add("ab"), type(0, "a"), pause(10)}, 10, PauseExplicit},
      {"explicit in a hold", true, 0, {add("ab"), type(0, "ab"), pause(10)}, 20, PauseExplicit},
      {"resumed", false, 0, {add("abc"), type(0, "a"), pause(10), type(20, "b")}, 30, PauseNone},
      {"ended", false, kIdleLimitMs, {add("ab"), type(0, "a"), finish(10)}, 99999, PauseNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PracticeSessionPtr s(practice_session_create(JudgeStrict));
    ASSERT_EQ(practice_session_set_pause_between(s.get(), c.pause_between), StatusOk);
    ASSERT_EQ(practice_session_set_idle_limit(s.get(), c.idle), StatusOk);
    // These steps only set the scene, so one that fails ends the test before the state is asked
    // for.
    for (const Step& step : c.steps) ASSERT_EQ(run_step(s.get(), step), StatusOk);
    EXPECT_EQ(practice_session_pause_state(s.get(), c.at), c.want);
    // The plain yes or no query has to agree with the reason: paused whenever there is one.
    EXPECT_EQ(practice_session_is_paused(s.get(), c.at), c.want != PauseNone ? 1 : 0);
  }
  // Without a session the query answers as for one that is not paused, while the calls that would
  // change something report the bad argument.
  EXPECT_EQ(practice_session_pause_state(nullptr, 0), PauseNone);
  EXPECT_EQ(practice_session_pause(nullptr, 0), StatusInvalidArgument);
  EXPECT_EQ(practice_session_set_idle_limit(nullptr, 0), StatusInvalidArgument);
}

// Separates the raw gap since the latest keystroke from the part of it that the clock counts.
TEST(PracticeSession, IdleTimeSinceTheLatestKeystroke) {
  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  ASSERT_EQ(practice_session_set_time_limit(s.get(), 60000), StatusOk);
  ASSERT_EQ(practice_session_set_idle_limit(s.get(), kIdleLimitMs), StatusOk);
  ASSERT_EQ(run_step(s.get(), add("abcd")), StatusOk);
  EXPECT_EQ(practice_session_idle_ms(s.get(), 5000), 0u);  // the clock has not started
  ASSERT_EQ(run_step(s.get(), type(1000, "a")), StatusOk);
  ASSERT_EQ(run_step(s.get(), type(2000, "b")), StatusOk);
  // The whole gap, not the part of it the clock counts.
  EXPECT_EQ(practice_session_idle_ms(s.get(), 32000), 30000u);
  // A clock value before the latest keystroke, at 2000, gives 0 and does not wrap round to a huge
  // number.
  EXPECT_EQ(practice_session_idle_ms(s.get(), 1500), 0u);
  // Ending the test at that moment keeps the time typed so far and the idle cap.
  practice_session_finish(s.get(), 32000);
  // 1000 ms lie between the two keystrokes. The gap of 30000 up to the end adds only the idle
  // limit.
  EXPECT_EQ(practice_session_elapsed(s.get(), 32000), 1000u + kIdleLimitMs);
  // An ended session has no idle time, however late the query comes.
  EXPECT_EQ(practice_session_idle_ms(s.get(), 40000), 0u);
  EXPECT_EQ(practice_session_idle_ms(nullptr, 1), 0u);
}

// Romaji and kana input: judging, the guide, wrong keys in both judge modes,
// Backspace on keys, readings, and the clock rules as for characters.
const std::vector<Script>& key_scripts() {
  // In the first script the guide offers "shashinn" but takes "sy" too and then goes on from
  // there. The y is therefore logged as right although the expected key is h: the expected column
  // holds the guide's proposal, not the only right key. The counters are in keys (8 attempts, 7
  // right, 1 miss), while the correct characters are the 4 kana. In the script with the hold, the
  // k at 20000 is stamped 1100 (100 + 1000), and the k at 30000 comes 9900 ms after the i and is
  // stamped 4200 (1200 + 3000).
  static const std::vector<Script> all = {
      {"romaji strict: a wrong key is one miss and the guide stays",
       JudgeStrict,
       0,
       false,
       {add_read("写真", "しゃしん"), guide("", "shashinn", "", "", 's'), keys(1000, "sy"),
        guide("sy", "ashinn", "sy", "", 'a'), key(1200, "x"), guide("sy", "ashinn", "sy", "", 'a'),
        keys(1300, "asinn"), guide("syasinn", ""), key(1800, "n", IS)},
       {700, 4, 8, 7, 1, 0, 1},
       {{0, 0, 0, 's', 's', K, 1},
        {100, 0, 0, 'h', 'y', K, 1},
        {200, 0, 0, 'a', 'x', K, 0},
        {300, 0, 0, 'a', 'a', K, 1},
        {400, 0, 2, 's', 's', K, 1},
        {500, 0, 2, 'h', 'i', K, 1},
        {600, 0, 3, 'n', 'n', K, 1},
        {700, 0, 3, 'n', 'n', K, 1}},
       U"しゃしん",
       0,
       InputMethodRomaji},
      {"romaji free: wrong keys stand until Backspace, which then goes back over kana",
       JudgeFree,
       0,
       false,
       {add("かな"), keys(0, "kx"), key(200, "a"), guide("k", "ana", "k", "xa", kBackspaceKey),
        back(300), back(400), guide("k", "ana", "k", "", 'a'), keys(500, "a"),
        guide("ka", "na", "", "", 'n'), back(600), guide("k", "ana", "k", "", 'a'),
        keys(700, "ana")},
       {900, 2, 7, 5, 2, 3, 1},
       {{0, 0, 0, 'k', 'k', K, 1},
        {100, 0, 0, 'a', 'x', K, 0},
        {200, 0, 0, kBackspaceKey, 'a', K, 0},
        {300, 0, 0, kBackspaceKey, 'a', B, 0},
        {400, 0, 0, 'a', 'x', B, 0},
        {500, 0, 0, 'a', 'a', K, 1},
        {600, 0, 0, 'a', 'a', B, 0},
        {700, 0, 0, 'a', 'a', K, 1},
        {800, 0, 1, 'n', 'n', K, 1},
        {900, 0, 1, 'a', 'a', K, 1}},
       U"かな",
       0,
       InputMethodRomaji},
      {"kana strict: が is か and then ゛",
       JudgeStrict,
       0,
       false,
       {add_read("学校", "がっこう"), guide("", "か゛っこう", "", "", U'か'), keys(0, "か"),
        guide("か", "゛っこう", "か", "", U'゛'), key(100, "く"), keys(200, "゛っこう")},
       {500, 4, 6, 5, 1, 0, 1},
       {{0, 0, 0, U'か', U'か', K, 1},
        {100, 0, 0, U'゛', U'く', K, 0},
        {200, 0, 0, U'゛', U'゛', K, 1},
        {300, 0, 1, U'っ', U'っ', K, 1},
        {400, 0, 2, U'こ', U'こ', K, 1},
        {500, 0, 3, U'う', U'う', K, 1}},
       U"がっこう",
       0,
       InputMethodKana},
      {"kana free: later keys are wrong while one stands",
       JudgeFree,
       0,
       false,
       {add("サクラ"), keys(0, "さ"), key(100, "か"), key(200, "く"),
        guide("さ", "くら", "", "かく", kBackspaceKey), back(300), back(400), keys(500, "クら")},
       {600, 3, 5, 3, 2, 2, 1},
       {{0, 0, 0, U'さ', U'さ', K, 1},
        {100, 0, 1, U'く', U'か', K, 0},
        {200, 0, 1, kBackspaceKey, U'く', K, 0},
        {300, 0, 1, kBackspaceKey, U'く', B, 0},
        {400, 0, 1, U'く', U'か', B, 0},
        {500, 0, 1, U'く', U'ク', K, 1},
        {600, 0, 2, U'ら', U'ら', K, 1}},
       U"サクラ",
       0,
       InputMethodKana},
      {"key input takes no characters; an untypeable text needs its reading",
       JudgeStrict,
       0,
       false,
       {add("漢字", StatusInvalidArgument), chr(0, 'k', IS), add_read("漢字", "かんじ"),
        chr(0, 'k', IS), type(0, "k", IS), keys(0, "kanji")},
       {400, 3, 5, 5, 0, 0, 1},
       {},
       U"かんじ",
       0,
       InputMethodRomaji},
      {"text input takes no keys",
       JudgeStrict,
       0,
       false,
       {add("ab"), key(0, "a", IS), type(0, "ab")},
       {0, 2, 2, 2, 0, 0, 1},
       {},
       U"ab"},
      {"key input: the hold after an exercise and the idle limit",
       JudgeStrict,
       0,
       true,
       {add("か"), keys(0, "ka"), add("きく"), keys(20000, "ki"), keys(30000, "ku")},
       {4300, 3, 6, 6, 0, 0, 2},
       {{0, 0, 0, 'k', 'k', K, 1},
        {100, 0, 0, 'a', 'a', K, 1},
        {1100, 1, 0, 'k', 'k', K, 1},
        {1200, 1, 0, 'i', 'i', K, 1},
        {4200, 1, 1, 'k', 'k', K, 1},
        {4300, 1, 1, 'u', 'u', K, 1}},
       U"きく",
       kIdleLimitMs,
       InputMethodRomaji},
      {"key input: a key at the time limit ends the session",
       JudgeStrict,
       60000,
       false,
       {add("かきく"), keys(0, "ka"), key(60000, "k", IS), check(70000, 60000, 0, 1)},
       {60000, 1, 2, 2, 0, 0, 0},
       {},
       U"か",
       0,
       InputMethodRomaji},
      {"kana strict: backspace changes nothing",
       JudgeStrict,
       0,
       false,
       {add("あ"), back(10), keys(20, "あ")},
       {0, 1, 1, 1, 0, 0, 1},
       {{0, 0, 0, U'あ', U'あ', K, 1}},
       U"あ",
       0,
       InputMethodKana},
  };
  return all;
}

TEST(PracticeSession, KeyInputScriptedRuns) {
  run_scripts(key_scripts());
}

// Walks one exercise through the queries for key input: in the middle of a kana unit, at its end
// and at completion.
TEST(PracticeSession, KeyInputQueries) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  ASSERT_EQ(practice_session_set_input_method(s.get(), InputMethodRomaji), StatusOk);
  const auto text = text_code_points("東京");
  const auto reading = text_code_points("とうきょう");
  // 東京 has 2 code points and its reading 5; everything judged and counted below refers to the 5.
  ASSERT_EQ(practice_session_add_exercise_with_reading(s.get(), text.data(), 2, reading.data(), 5),
            StatusOk);
  std::uint32_t n = 0;
  const std::uint32_t* judged = practice_session_judged(s.get(), &n);
  EXPECT_EQ(std::u32string(judged, judged + n), U"とうきょう");
  EXPECT_STREQ(practice_session_exercise_reading(s.get(), 0), "とうきょう");
  // to and u finish two kana, and ky is a unit that is still open, so the prefix and the typed
  // text stop at とう.
  for (char k : std::string("touky")) ASSERT_EQ(practice_session_feed_key(s.get(), k, 0), StatusOk);
  EXPECT_EQ(practice_session_correct_prefix(s.get()), 2u);
  const std::uint32_t* typed = practice_session_typed(s.get(), &n);
  EXPECT_EQ(std::u32string(typed, typed + n), U"とう");
  EXPECT_EQ(practice_session_next_key(s.get()), static_cast<std::uint32_t>('o'));
  SessionResult r;
  practice_session_result(s.get(), &r);
  EXPECT_EQ(r.correct_chars, 2u);  // きょ is not done yet
  ASSERT_EQ(practice_session_feed_key(s.get(), 'o', 0), StatusOk);
  // Given a full minute after the first key, so that the rates below are simply the counts.
  ASSERT_EQ(practice_session_feed_key(s.get(), 'u', 60000), StatusOk);
  practice_session_result(s.get(), &r);
  EXPECT_EQ(r.correct_chars, 5u);
  EXPECT_EQ(r.completed, 1u);
  // to, u, kyo and u are 7 right keys in 60000 ms. They make 5 kana, so the speed below is 5 per
  // minute.
  EXPECT_DOUBLE_EQ(session_result_keys_per_minute(r), 7.0);
  EXPECT_DOUBLE_EQ(session_result_speed(r), 5.0);
  // 0 stands for no key, once the exercise is complete.
  EXPECT_EQ(practice_session_next_key(s.get()), 0u);

  // Text input reports the next character and a wrong one standing.
  PracticeSessionPtr t(practice_session_create(JudgeFree));
  ASSERT_EQ(practice_session_add_exercise(t.get(), text.data(), 2), StatusOk);
  EXPECT_EQ(practice_session_next_key(t.get()), static_cast<std::uint32_t>(U'東'));
  ASSERT_EQ(practice_session_feed_char(t.get(), 'x', 0), StatusOk);
  EXPECT_EQ(practice_session_wrong_key_stands(t.get()), 1);
  // When errors are kept, a wrong character has to be deleted first, so Backspace is the next key
  // and not 東.
  EXPECT_EQ(practice_session_next_key(t.get()), kBackspaceKey);
  // Filled beforehand to show that the call empties each part for text input and does not leave
  // old contents behind.
  PracticeGuide g{"x", "y", "z", "w"};
  practice_session_guide(t.get(), &g);
  EXPECT_TRUE(g.done.empty() && g.todo.empty() && g.pending.empty() && g.wrong.empty());
  // No time has passed, so there is no rate; -1 marks that and avoids a division by zero.
  EXPECT_EQ(session_result_keys_per_minute(SessionResult{}), -1.0);
}

TEST(PracticeSession, WhichExercisesEachInputMethodCanType) {
  struct Case {
    const char* text;
    int text_input, romaji, kana;
  };
  // Kanji need a reading for both kinds of key input, Latin letters can be typed in romaji only,
  // and a sign such as ♪ only as text. ゎ shows that romaji can reach a kana that kana input
  // cannot.
  const Case cases[] = {
      {"しゃしん", 1, 1, 1}, {"写真", 1, 0, 0},   {"コーヒー、ください。", 1, 1, 1},
      {"Tシャツ", 1, 1, 0},  {"ＡＢＣ", 1, 1, 0}, {"がっこう　ゔ", 1, 1, 1},
      {"ゎ", 1, 1, 0},       {"♪", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const auto cps = text_code_points(c.text);
    const auto n = static_cast<std::uint32_t>(cps.size());
    EXPECT_EQ(input_method_can_type(InputMethodText, cps.data(), n), c.text_input) << c.text;
    EXPECT_EQ(input_method_can_type(InputMethodRomaji, cps.data(), n), c.romaji) << c.text;
    EXPECT_EQ(input_method_can_type(InputMethodKana, cps.data(), n), c.kana) << c.text;
  }
  const std::uint32_t a = 'a';
  // An empty text counts as not typeable even for text input, in line with adding an exercise,
  // which refuses it.
  EXPECT_EQ(input_method_can_type(InputMethodText, &a, 0), 0);
  EXPECT_EQ(input_method_can_type(InputMethodRomaji, nullptr, 1), 0);
  // A value outside the enumeration can type nothing; it is not treated as text input.
  EXPECT_EQ(input_method_can_type(static_cast<InputMethod>(9), &a, 1), 0);
}

TEST(PracticeSession, StoresExercisesWithHashesOfTheirUtf8) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  // 0xD800 is a surrogate and 0x110000 lies beyond the last code point, so neither has a UTF-8
  // form.
  const std::vector<std::uint32_t> bad = {'a', 0xD800, 0x110000, U'語'};
  ASSERT_EQ(practice_session_add_exercise(s.get(), bad.data(), 4), StatusOk);
  const auto good = text_code_points("東京 tokyo");
  ASSERT_EQ(practice_session_add_exercise(s.get(), good.data(), 8), StatusOk);

  ASSERT_EQ(practice_session_exercise_count(s.get()), 2u);
  ExerciseHash h = 0;
  // Each bad code point becomes one U+FFFD, which is EF BF BD in UTF-8. The hash is taken over
  // this stored form, so it can be recomputed from the text that the session returns.
  const std::string replaced = "a\xEF\xBF\xBD\xEF\xBF\xBD語";
  EXPECT_EQ(practice_session_exercise(s.get(), 0, &h), replaced);
  EXPECT_EQ(h, text_hash(replaced.data(), replaced.size()));
  // The hash is optional: a null pointer asks for the text alone.
  EXPECT_STREQ(practice_session_exercise(s.get(), 1, nullptr), "東京 tokyo");
  // Two exercises are stored, so index 2 is the first one past the end.
  EXPECT_EQ(practice_session_exercise(s.get(), 2, &h), nullptr);
  EXPECT_EQ(practice_session_judge_mode(s.get()), JudgeFree);
}

TEST(PracticeSession, KeepsTheJudgedReadingWhenItIsNotTheText) {
  struct Case {
    InputMethod method;
    const char* text;
    const char* reading;  // null: none given
    const char* stored;   // null: none kept
  };
  // A reading is kept only if key input judges by it and it differs from the text. Text input
  // drops it, and a reading equal to the text would store the same thing twice.
  const Case cases[] = {
      {InputMethodRomaji, "猫に小判", "ねこにこばん", "ねこにこばん"},
      {InputMethodKana, "猫に小判", "ねこにこばん", "ねこにこばん"},
      {InputMethodText, "猫に小判", "ねこにこばん", nullptr},
      {InputMethodRomaji, "さくら", "さくら", nullptr},
      {InputMethodRomaji, "さくら", nullptr, nullptr},
      {InputMethodRomaji, "さくら", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + (c.reading ? c.reading : "(none)"));
    PracticeSessionPtr s(practice_session_create(JudgeStrict));
    ASSERT_EQ(practice_session_set_input_method(s.get(), c.method), StatusOk);
    EXPECT_EQ(practice_session_input_method(s.get()), c.method);
    const auto text = text_code_points(c.text);
    const auto reading = text_code_points(c.reading ? c.reading : "");
    // A missing reading goes in as a null pointer and an empty one as a length of 0; both mean
    // that the text is judged.
    ASSERT_EQ(practice_session_add_exercise_with_reading(
                  s.get(), text.data(), static_cast<std::uint32_t>(text.size()),
                  c.reading ? reading.data() : nullptr, static_cast<std::uint32_t>(reading.size())),
              StatusOk);
    EXPECT_STREQ(practice_session_exercise(s.get(), 0, nullptr), c.text);
    const char* stored = practice_session_exercise_reading(s.get(), 0);
    if (c.stored) {
      EXPECT_STREQ(stored, c.stored);
    } else {
      EXPECT_EQ(stored, nullptr);
    }
    EXPECT_EQ(practice_session_exercise_reading(s.get(), 1), nullptr);
    // The method is fixed once an exercise is there, because that exercise was prepared for it.
    // The refused call leaves the old method in place, as the next line checks.
    EXPECT_EQ(practice_session_set_input_method(s.get(), InputMethodText), StatusInvalidState);
    EXPECT_EQ(practice_session_input_method(s.get()), c.method);
  }
  EXPECT_EQ(practice_session_set_input_method(nullptr, InputMethodKana), StatusInvalidArgument);
  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  EXPECT_EQ(practice_session_set_input_method(s.get(), static_cast<InputMethod>(3)),
            StatusInvalidArgument);
  EXPECT_STREQ(input_method_setting_value(InputMethodText), "");
  EXPECT_STREQ(input_method_setting_value(InputMethodRomaji), "romaji");
  EXPECT_STREQ(input_method_setting_value(InputMethodKana), "kana");
  // An unknown method gives the same empty value as text input and not a null pointer, so the
  // result can be used as a string in either case.
  EXPECT_STREQ(input_method_setting_value(static_cast<InputMethod>(7)), "");
  EXPECT_EQ(practice_session_exercise_reading(nullptr, 0), nullptr);
}

// Goes well past a handful of entries in each array, then reads everything back to see that
// growing kept the contents and their order.
TEST(PracticeSession, ArraysGrowAndKeepTheirEntries) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  // Each add leaves the exercise before it unfinished, which is allowed; the abandoned ones stay
  // in the list.
  for (int i = 0; i < 40; ++i) {
    const std::string text = "ex" + std::to_string(i);
    const auto points = text_code_points(text);
    ASSERT_EQ(practice_session_add_exercise(s.get(), points.data(), points.size()), StatusOk);
  }
  std::vector<std::uint32_t> long_text(300, 'q');
  ASSERT_EQ(practice_session_add_exercise(s.get(), long_text.data(), 300), StatusOk);
  // The first key comes at clock 0, so an event's time equals its index, which the loop below
  // relies on.
  for (int i = 0; i < 299; ++i) ASSERT_EQ(practice_session_feed_char(s.get(), 'q', i), StatusOk);
  // Errors are kept here, so the wrong last character is stored as well: 300 typed characters, a
  // right prefix of 299, and an exercise that is full but not complete.
  ASSERT_EQ(practice_session_feed_char(s.get(), 'w', 299), StatusOk);

  ASSERT_EQ(practice_session_exercise_count(s.get()), 41u);
  for (std::uint32_t i = 0; i < 40; ++i)
    EXPECT_EQ(practice_session_exercise(s.get(), i, nullptr), "ex" + std::to_string(i));
  std::uint32_t n = 0;
  const std::uint32_t* typed = practice_session_typed(s.get(), &n);
  ASSERT_EQ(n, 300u);
  EXPECT_EQ(std::count(typed, typed + 299, 'q'), 299);
  const InputEvent* events = practice_session_events(s.get(), &n);
  ASSERT_EQ(n, 300u);
  for (std::uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(events[i].pos, i);
    EXPECT_EQ(events[i].t_ms, i);
    // Exercises are numbered from 0, so the 41st has the number 40.
    EXPECT_EQ(events[i].problem_seq, 40u);
  }
  EXPECT_EQ(practice_session_correct_prefix(s.get()), 299u);
  EXPECT_FALSE(practice_session_is_exercise_complete(s.get()));
}

// Calls that change a session report a null one with a status, while queries answer with a neutral
// value, so a caller that only reads needs no check of its own.
TEST(PracticeSession, NullSessionAndArguments) {
  const std::uint32_t a = 'a';
  EXPECT_EQ(practice_session_set_time_limit(nullptr, 1), StatusInvalidArgument);
  EXPECT_EQ(practice_session_set_pause_between(nullptr, 1), StatusInvalidArgument);
  EXPECT_EQ(practice_session_add_exercise(nullptr, &a, 1), StatusInvalidArgument);
  EXPECT_EQ(practice_session_feed_char(nullptr, 'a', 0), StatusInvalidArgument);
  EXPECT_EQ(practice_session_feed_utf8(nullptr, "a", 1, 0), StatusInvalidArgument);
  EXPECT_EQ(practice_session_backspace(nullptr, 0), StatusInvalidArgument);
  EXPECT_EQ(practice_session_correct_prefix(nullptr), 0u);
  EXPECT_EQ(practice_session_is_exercise_complete(nullptr), 0);
  // Starts at 7 to show that the call writes the 0 itself; a caller may loop up to the count
  // without looking at the pointer.
  std::uint32_t n = 7;
  EXPECT_EQ(practice_session_typed(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(practice_session_events(nullptr, &n), nullptr);
  EXPECT_EQ(practice_session_elapsed(nullptr, 5), 0u);
  // A null session counts as ended, which stops a caller that runs until the time is up.
  EXPECT_EQ(practice_session_is_time_up(nullptr, 5), 1);
  EXPECT_EQ(practice_session_is_paused(nullptr, 5), 0);
  practice_session_finish(nullptr, 5);
  // Filled with numbers that are all different from 0, so a member left uncleared would show.
  SessionResult r{1, 2, 3, 4, 5, 6, 7};
  practice_session_result(nullptr, &r);
  expect_result(r, SessionResult{});
  EXPECT_EQ(practice_session_exercise_count(nullptr), 0u);
  EXPECT_EQ(practice_session_exercise(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(practice_session_time_limit(nullptr), 0u);
  practice_session_destroy(nullptr);

  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  EXPECT_EQ(practice_session_add_exercise(s.get(), nullptr, 1), StatusInvalidArgument);
  EXPECT_EQ(practice_session_add_exercise(s.get(), &a, 0), StatusInvalidArgument);
  EXPECT_EQ(practice_session_feed_utf8(s.get(), nullptr, 1, 0), StatusInvalidArgument);
  // A null pointer is refused only with a length; an empty run has nothing to read and succeeds.
  EXPECT_EQ(practice_session_feed_utf8(s.get(), nullptr, 0, 0), StatusOk);
  EXPECT_EQ(practice_session_set_time_limit(s.get(), 60000), StatusOk);
  EXPECT_EQ(practice_session_time_limit(s.get()), 60000u);
}

// Speed is correct characters per minute and accuracy the percentage of right attempts.
TEST(SessionResult, SpeedAndAccuracy) {
  struct Case {
    SessionResult r;
    double speed;
    double accuracy;
  };
  // 300 of 320 attempts give 93.75. No elapsed time or no attempts give -1, which differs from the
  // true 0 of the third row, where everything typed was wrong. In the last row 4294967295 * 60000
  // does not fit in 32 bits, so the product needs a wider type to come out at 60000.
  const Case cases[] = {
      {{0, 10, 0, 0, 0, 0, 0}, -1, -1},
      {{60000, 300, 320, 300, 20, 3, 5}, 300, 93.75},
      {{30000, 0, 4, 0, 4, 0, 0}, 0, 0},
      {{4294967295u, 4294967295u, 4294967295u, 4294967295u, 0, 0, 0}, 60000, 100},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(session_result_speed(c.r), c.speed);
    EXPECT_DOUBLE_EQ(session_result_accuracy(c.r), c.accuracy);
  }
}

// What must not move when a call fails for lack of memory. Taking one does
// not allocate, so the failure walk only ever hits the engine's allocations.
struct Snapshot {
  SessionResult result;
  // Only the number of events is kept, which is enough to notice an entry left behind by a failed
  // call.
  std::uint32_t events;
  std::uint32_t typed_count;
  // A hash stands in for the typed text, because a copy would have to allocate.
  ExerciseHash typed;
  std::uint32_t exercises;
  int complete;

  static Snapshot of(const PracticeSession* s) {
    Snapshot snap{};
    practice_session_result(s, &snap.result);
    practice_session_events(s, &snap.events);
    const std::uint32_t* typed = practice_session_typed(s, &snap.typed_count);
    // The length is in bytes, hence the factor. With nothing typed it is 0.
    snap.typed = text_hash(typed, snap.typed_count * sizeof *typed);
    snap.exercises = practice_session_exercise_count(s);
    snap.complete = practice_session_is_exercise_complete(s);
    return snap;
  }
  // elapsed_ms is not compared: equality covers the counters, the lists and the completion, but
  // not the clock.
  bool operator==(const Snapshot& o) const {
    const auto& a = result;
    const auto& b = o.result;
    return a.correct_chars == b.correct_chars && a.attempts == b.attempts &&
           a.correct_attempts == b.correct_attempts && a.misses == b.misses &&
           a.corrections == b.corrections && a.completed == b.completed && events == o.events &&
           typed_count == o.typed_count && typed == o.typed && exercises == o.exercises &&
           complete == o.complete;
  }
};

TEST(PracticeSession, OutOfMemoryAtEveryPointLeavesTheSessionAsItWas) {
  // Long enough to grow every array at least once; the long runs take the
  // heap path of feed_utf8.
  std::vector<Step> steps;
  for (int i = 0; i < 34; ++i) steps.push_back(add("exercise " + std::to_string(i)));
  steps.push_back(add(std::string(400, 'k')));
  // Three runs of 40 leave 120 right characters of the 400, so the exercise never completes and
  // the steps after it are accepted.
  for (int i = 0; i < 3; ++i) steps.push_back(type(10 + i, std::string(40, 'k')));
  // 200 wrong characters followed by 200 Backspaces bring the typed text back to the 120 right
  // ones, while the event list grows by 400.
  for (int i = 0; i < 200; ++i) steps.push_back(type(200 + i, "x"));
  for (int i = 0; i < 200; ++i) steps.push_back(back(400 + i));
  steps.push_back(finish(1000));

  // Only the settings and steps matter here; the expected result, events and text stay empty
  // because this script does not go through run_scripts().
  const Script script{"oom", JudgeFree, 0, false, steps, {}, {}, {}};
  Snapshot want{};
  {
    PracticeSessionPtr s = start(script);
    for (const Step& step : steps) ASSERT_EQ(run_step(s.get(), step), StatusOk);
    // The state after a run without failures, which each run with a failure has to reach as well.
    want = Snapshot::of(s.get());
  }

  int failures_seen = 0;
  const long points = fail_alloc_each(
      [&] {
        PracticeSessionPtr s(practice_session_create(JudgeFree));
        // Creating the session allocates too. A failure there gives null, and there is no state to
        // compare, so it is counted and tried once more.
        if (!s) {
          ++failures_seen;
          s.reset(practice_session_create(JudgeFree));
        }
        for (const Step& step : steps) {
          // Taken before each step, since it is not known beforehand which step will meet the
          // failure.
          const Snapshot before = Snapshot::of(s.get());
          Status st = run_step(s.get(), step);
          if (st == StatusOutOfMemory) {
            ++failures_seen;
            EXPECT_TRUE(Snapshot::of(s.get()) == before);
            // The same step again: it has to succeed now, which shows that the failed call left
            // nothing behind that blocks a second try.
            st = run_step(s.get(), step);
          }
          EXPECT_EQ(st, StatusOk);
        }
        // A retried step must not count twice. If the failed try had logged an event or moved a
        // counter, the end state would differ from the undisturbed run.
        EXPECT_TRUE(Snapshot::of(s.get()) == want);
      },
      [](bool) {});
  EXPECT_GT(points, 0);
  // Guards against an empty proof: without a failure that reached the engine, the comparisons
  // above would never have run.
  EXPECT_GT(failures_seen, 0);
}

// What must not move when a key input call fails for lack of memory.
struct KeySnapshot {
  Snapshot base;
  ExerciseHash guide;
  static KeySnapshot of(const PracticeSession* s) {
    PracticeGuide g;
    practice_session_guide(s, &g);
    ExerciseHash h = text_hash(g.done.data(), g.done.size());
    h ^= text_hash(g.todo.data(), g.todo.size()) * 3;
    h ^= text_hash(g.pending.data(), g.pending.size()) * 5;
    h ^= text_hash(g.wrong.data(), g.wrong.size()) * 7;
    return {Snapshot::of(s), h};
  }
  // The base covers what was typed and logged, and the guide shows a unit in progress, which the
  // finished kana alone would not reveal.
  bool operator==(const KeySnapshot& o) const { return base == o.base && guide == o.guide; }
};

TEST(PracticeSession, KeyInputOutOfMemoryAtEveryPointLeavesTheSessionAsItWas) {
  for (const InputMethod method : {InputMethodRomaji, InputMethodKana}) {
    SCOPED_TRACE(input_method_setting_value(method));
    const bool romaji = method == InputMethodRomaji;
    std::vector<Step> steps;
    // These are added and left untyped. They make the engine store readings that differ from their
    // texts, which is a path of its own.
    for (int i = 0; i < 3; ++i) steps.push_back(add_read("写真機", "しゃしんき"));
    std::string word;
    // A long text that needs no reading, built from small kana, a doubled consonant and sound
    // marks, so that units of several keys come up again and again.
    for (int i = 0; i < 40; ++i) word += romaji ? "きゃっちゃー" : "がっぱ";
    steps.push_back(add(word));
    // Right keys, a key that is wrong at its place, and Backspaces. In the first romaji round the
    // q stands as a wrong key, the first Backspace removes it, and the second takes back the "-"
    // before it.
    for (int i = 0; i < 40; ++i) {
      steps.push_back(keys(100 + i, romaji ? "kyatcha-" : "か゛っは゜"));
      steps.push_back(key(200 + i, romaji ? "q" : "ぬ"));
      steps.push_back(back(300 + i));
      steps.push_back(back(300 + i));
    }
    steps.push_back(finish(1000));
    const Script script{"oom", JudgeFree, 0, false, steps, {}, {}, {}, 0, method};
    KeySnapshot want{};
    {
      PracticeSessionPtr s = start(script);
      for (const Step& step : steps) ASSERT_EQ(run_step(s.get(), step), StatusOk);
      // The reference run feeds each group of keys through run_step(); the runs below feed the
      // same keys one by one and have to end in the same state.
      want = KeySnapshot::of(s.get());
    }
    // Taken apart up front: the test's own allocations must not be the ones
    // that fail.
    std::vector<std::vector<std::uint32_t>> step_keys;
    // A step that is not a run of keys gets one dummy entry, so that the loop over its keys goes
    // round exactly once and runs the step itself.
    for (const Step& step : steps)
      step_keys.push_back(step.op == Op::Keys ? text_code_points(step.text)
                                              : std::vector<std::uint32_t>(1));
    int failures_seen = 0;
    fail_alloc_each(
        [&] {
          PracticeSessionPtr s(practice_session_create(JudgeFree));
          while (!s) s.reset(practice_session_create(JudgeFree));
          // Has to match what start() did for the reference run, and has to come before the first
          // exercise.
          ASSERT_EQ(practice_session_set_input_method(s.get(), method), StatusOk);
          for (std::size_t i = 0; i < steps.size(); ++i) {
            // A run of keys is fed one key at a time so that each key is
            // retried on its own.
            const Step& step = steps[i];
            const std::vector<std::uint32_t>& ks = step_keys[i];
            // Retrying a whole run would press the keys before the failed one a second time, and
            // the end state could not match.
            for (std::size_t k = 0; k < ks.size(); ++k) {
              const KeySnapshot before = KeySnapshot::of(s.get());
              auto run = [&] {
                // k * value gives the same clock values as run_step(): with 100 ms between keys,
                // the third key comes at now + 200.
                return step.op == Op::Keys
                           ? practice_session_feed_key(s.get(), ks[k], step.now + k * step.value)
                           : run_step(s.get(), step);
              };
              Status st = run();
              if (st == StatusOutOfMemory) {
                ++failures_seen;
                EXPECT_TRUE(KeySnapshot::of(s.get()) == before);
                // The lambda repeats exactly the same call, with the same key and clock value.
                st = run();
              }
              EXPECT_EQ(st, StatusOk);
            }
          }
          EXPECT_TRUE(KeySnapshot::of(s.get()) == want);
        },
        [](bool) {});
    // Counted for each method separately, so both romaji and kana input must have met at least one
    // failure.
    EXPECT_GT(failures_seen, 0);
  }
}

}  // namespace
