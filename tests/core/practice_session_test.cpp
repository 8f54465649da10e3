// Practice session engine: whole scripted runs (keystrokes with clock values
// against expected statuses, counters, events and elapsed times), array growth,
// stored exercises, and allocation failures at every point of a run.
#include "core/practice_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fail_alloc.h"

namespace {

enum class Op { Add, Type, Char, Back, Finish, Limit, Check };

// One line of a script. Check compares the clock queries at `now`.
struct Step {
  Op op;
  std::uint64_t now = 0;
  std::string text;  // Add: the exercise; Type: the committed UTF-8 run
  Status want = StatusOk;
  std::uint32_t value = 0;                 // Char: the code point; Limit: ms; Check: elapsed
  int paused = 0;                          // Check only
  int time_up = 0;                         // Check only
  std::vector<std::uint32_t> points = {};  // Add: the exercise decoded up front
};

Step make(Op op, std::uint64_t now, std::string text = {}, Status want = StatusOk,
          std::uint32_t value = 0) {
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
  step.points = text_code_points(text);
  return step;
}
Step type(std::uint64_t now, std::string text, Status want = StatusOk) {
  return make(Op::Type, now, std::move(text), want);
}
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
  SessionResult result;
  std::vector<InputEvent> events;  // empty: not checked
  std::u32string typed;            // the typed text at the end
};

Status run_step(PracticeSession* s, const Step& step) {
  switch (step.op) {
    case Op::Add:
      return practice_session_add_exercise(s, step.points.data(),
                                           static_cast<std::uint32_t>(step.points.size()));
    case Op::Type:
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
      EXPECT_EQ(practice_session_elapsed(s, step.now), step.value);
      EXPECT_EQ(practice_session_is_paused(s, step.now), step.paused);
      EXPECT_EQ(practice_session_is_time_up(s, step.now), step.time_up);
      return StatusOk;
  }
  return StatusUnknown;
}

PracticeSessionPtr start(const Script& script) {
  PracticeSessionPtr s(practice_session_create(script.mode));
  EXPECT_TRUE(s);
  if (script.time_limit) {
    EXPECT_EQ(practice_session_set_time_limit(s.get(), script.time_limit), StatusOk);
  }
  if (script.pause_between) {
    EXPECT_EQ(practice_session_set_pause_between(s.get(), 1), StatusOk);
  }
  return s;
}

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
  return n ? std::u32string(p, p + n) : std::u32string();
}

constexpr std::uint8_t C = EventKindChar;
constexpr std::uint8_t B = EventKindBackspace;

const std::vector<Script>& scripts() {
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

TEST(PracticeSession, ScriptedRuns) {
  for (const Script& script : scripts()) {
    SCOPED_TRACE(script.name);
    PracticeSessionPtr s = start(script);
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(run_step(s.get(), script.steps[i]), script.steps[i].want);
    }
    SessionResult r;
    practice_session_result(s.get(), &r);
    expect_result(r, script.result);
    if (!script.events.empty()) expect_events(s.get(), script.events);
    EXPECT_EQ(typed_text(s.get()), script.typed);
  }
}

TEST(PracticeSession, StoresExercisesWithHashesOfTheirUtf8) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  const std::vector<std::uint32_t> bad = {'a', 0xD800, 0x110000, U'語'};
  ASSERT_EQ(practice_session_add_exercise(s.get(), bad.data(), 4), StatusOk);
  const auto good = text_code_points("東京 tokyo");
  ASSERT_EQ(practice_session_add_exercise(s.get(), good.data(), 8), StatusOk);

  ASSERT_EQ(practice_session_exercise_count(s.get()), 2u);
  ExerciseHash h = 0;
  const std::string replaced = "a\xEF\xBF\xBD\xEF\xBF\xBD語";
  EXPECT_EQ(practice_session_exercise(s.get(), 0, &h), replaced);
  EXPECT_EQ(h, text_hash(replaced.data(), replaced.size()));
  EXPECT_STREQ(practice_session_exercise(s.get(), 1, nullptr), "東京 tokyo");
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
  EXPECT_STREQ(input_method_setting_value(static_cast<InputMethod>(7)), "");
  EXPECT_EQ(practice_session_exercise_reading(nullptr, 0), nullptr);
}

TEST(PracticeSession, ArraysGrowAndKeepTheirEntries) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  for (int i = 0; i < 40; ++i) {
    const std::string text = "ex" + std::to_string(i);
    const auto points = text_code_points(text);
    ASSERT_EQ(practice_session_add_exercise(s.get(), points.data(), points.size()), StatusOk);
  }
  std::vector<std::uint32_t> long_text(300, 'q');
  ASSERT_EQ(practice_session_add_exercise(s.get(), long_text.data(), 300), StatusOk);
  for (int i = 0; i < 299; ++i) ASSERT_EQ(practice_session_feed_char(s.get(), 'q', i), StatusOk);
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
    EXPECT_EQ(events[i].problem_seq, 40u);
  }
  EXPECT_EQ(practice_session_correct_prefix(s.get()), 299u);
  EXPECT_FALSE(practice_session_is_exercise_complete(s.get()));
}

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
  std::uint32_t n = 7;
  EXPECT_EQ(practice_session_typed(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(practice_session_events(nullptr, &n), nullptr);
  EXPECT_EQ(practice_session_elapsed(nullptr, 5), 0u);
  EXPECT_EQ(practice_session_is_time_up(nullptr, 5), 1);
  EXPECT_EQ(practice_session_is_paused(nullptr, 5), 0);
  practice_session_finish(nullptr, 5);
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
  EXPECT_EQ(practice_session_feed_utf8(s.get(), nullptr, 0, 0), StatusOk);
  EXPECT_EQ(practice_session_set_time_limit(s.get(), 60000), StatusOk);
  EXPECT_EQ(practice_session_time_limit(s.get()), 60000u);
}

TEST(SessionResult, SpeedAndAccuracy) {
  struct Case {
    SessionResult r;
    double speed;
    double accuracy;
  };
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
  std::uint32_t events;
  std::uint32_t typed_count;
  ExerciseHash typed;
  std::uint32_t exercises;
  int complete;

  static Snapshot of(const PracticeSession* s) {
    Snapshot snap{};
    practice_session_result(s, &snap.result);
    practice_session_events(s, &snap.events);
    const std::uint32_t* typed = practice_session_typed(s, &snap.typed_count);
    snap.typed = text_hash(typed, snap.typed_count * sizeof *typed);
    snap.exercises = practice_session_exercise_count(s);
    snap.complete = practice_session_is_exercise_complete(s);
    return snap;
  }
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
  for (int i = 0; i < 3; ++i) steps.push_back(type(10 + i, std::string(40, 'k')));
  for (int i = 0; i < 200; ++i) steps.push_back(type(200 + i, "x"));
  for (int i = 0; i < 200; ++i) steps.push_back(back(400 + i));
  steps.push_back(finish(1000));

  const Script script{"oom", JudgeFree, 0, false, steps, {}, {}, {}};
  Snapshot want{};
  {
    PracticeSessionPtr s = start(script);
    for (const Step& step : steps) ASSERT_EQ(run_step(s.get(), step), StatusOk);
    want = Snapshot::of(s.get());
  }

  int failures_seen = 0;
  const long points = fail_alloc_each(
      [&] {
        PracticeSessionPtr s(practice_session_create(JudgeFree));
        if (!s) {
          ++failures_seen;
          s.reset(practice_session_create(JudgeFree));
        }
        for (const Step& step : steps) {
          const Snapshot before = Snapshot::of(s.get());
          Status st = run_step(s.get(), step);
          if (st == StatusOutOfMemory) {
            ++failures_seen;
            EXPECT_TRUE(Snapshot::of(s.get()) == before);
            st = run_step(s.get(), step);
          }
          EXPECT_EQ(st, StatusOk);
        }
        EXPECT_TRUE(Snapshot::of(s.get()) == want);
      },
      [](bool) {});
  EXPECT_GT(points, 0);
  EXPECT_GT(failures_seen, 0);
}

}  // namespace
