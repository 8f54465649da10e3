// The result summary of a finished run against hand-written texts, with the
// goal states from the real goal_check, and the per-key result on the real
// layouts.
#include "app/results_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "keyboard/keyboard_layout.h"

namespace {

// Builds a result with the misses derived as attempts minus correct attempts, so run(10000, 30,
// 100, 96) has 4 misses. The values are unsigned: correct_attempts must not exceed attempts, or
// the difference wraps to a huge count.
SessionResult run(std::uint32_t elapsed_ms, std::uint32_t correct_chars, std::uint32_t attempts,
                  std::uint32_t correct_attempts, std::uint32_t corrections = 0,
                  std::uint32_t completed = 0) {
  SessionResult r{};
  r.elapsed_ms = elapsed_ms;
  r.correct_chars = correct_chars;
  r.attempts = attempts;
  r.correct_attempts = correct_attempts;
  r.misses = attempts - correct_attempts;
  r.corrections = corrections;
  r.completed = completed;
  return r;
}

// With has_previous left at 0, the expected line has no "Last time" part; the previous speed
// matters only when the flag is set.
SessionComparison compared(int comparable, int is_new_best, int has_best, double best_cpm,
                           int has_previous = 0, double previous_cpm = 0) {
  SessionComparison c{};
  c.comparable = comparable;
  c.is_new_best = is_new_best;
  c.has_best = has_best;
  c.best_cpm = best_cpm;
  c.has_previous = has_previous;
  c.previous_cpm = previous_cpm;
  return c;
}

// Zero means no target: goal(0, 95) sets only the accuracy flag, which gives a goal line without a
// speed part.
Goal goal(double cpm, double accuracy) {
  Goal g{};
  g.has_target_cpm = cpm > 0;
  g.target_cpm = cpm;
  g.has_target_accuracy = accuracy > 0;
  g.target_accuracy = accuracy;
  return g;
}

// Puts together what the summary functions read. With a goal, goal_check judges the same result
// that is stored in the input, so the states cannot disagree with the figures; without one, the
// goal fields keep their initial values.
ResultsSummaryInput input(const SessionResult& r, RecordOutcome outcome,
                          const SessionComparison& cmp = {}, const Goal* g = nullptr) {
  ResultsSummaryInput in;
  in.result = r;
  in.outcome = outcome;
  in.comparison = cmp;
  if (g) {
    in.has_goal = 1;
    in.goal = *g;
    goal_check(g, &r, &in.speed_state, &in.accuracy_state);
  }
  return in;
}

struct RecordCase {
  const char* name;
  ResultsSummaryInput in;
  const char* english;
};

// Each case is one outcome of storing a run, and the goal line follows only where a comparable run
// was compared. The ten-second run makes 180.0 chars/min with 96 of 100 attempts right, so against
// goal(200, 95) it has 20.0 to go in speed and has achieved the accuracy.
TEST(ResultsSummary, RecordLineFollowsTheHistoryAndTheGoal) {
  const Goal speed_and_accuracy = goal(200, 95);
  const Goal accuracy_only = goal(0, 95);
  const Goal reached = goal(150, 90);
  // 30 correct characters in 10 s is 180 characters per minute.
  const SessionResult ten_seconds = run(10000, 30, 100, 96);
  ResultsSummaryInput no_history = input(run(12000, 5, 5, 5), RecordNoHistory);
  no_history.history_notice =
      "Could not open your history (x). Practice results will not be saved.";
  // The save status is worded into the message here, unlike in the compare failure below, so the
  // two cases carry different statuses.
  ResultsSummaryInput save_failed = input(ten_seconds, RecordSaveFailed);
  save_failed.save_status = StatusOutOfMemory;
  ResultsSummaryInput compare_failed = input(ten_seconds, RecordCompareFailed);
  compare_failed.save_status = StatusInvalidArgument;  // not shown: always the database text

  // The signed figure is this run minus the previous one: 180.0 - 150.0 gives +30.0, 180.0 - 190.5
  // gives -10.5, and an equal speed still prints +0.0. For accuracy, 80 of 100 is 80.0%, which
  // leaves 15.0% to a target of 95.0%. The six-second case has a goal too, yet expects no goal
  // line, since the run is not comparable.
  const RecordCase cases[] = {
      {"no history, no notice", input(ten_seconds, RecordNoHistory), ""},
      {"no history", no_history,
       "Could not open your history (x). Practice results will not be saved."},
      {"nothing typed", input(run(0, 0, 0, 0), RecordNothingTyped),
       "Nothing was typed, so no record was saved."},
      {"save failed", save_failed, "Could not save the record (Out of memory)."},
      {"compare failed", compare_failed,
       "Could not save the record (Could not read or write the history database)."},
      {"six seconds with a goal",
       input(run(6000, 30, 31, 30), RecordCompared, compared(0, 0, 0, 0), &speed_and_accuracy),
       "Record saved. Practice shorter than 10 seconds is not compared with your personal best."},
      {"first comparable run", input(ten_seconds, RecordCompared, compared(1, 1, 0, 0)),
       "Your first record with these settings"},
      {"faster later run", input(ten_seconds, RecordCompared, compared(1, 1, 1, 150.0, 1, 150.0)),
       "New personal best (previous best 150.0 chars/min)    Last time 150.0 chars/min (+30.0)"},
      {"slower later run", input(ten_seconds, RecordCompared, compared(1, 0, 1, 200.0, 1, 190.5)),
       "Personal best 200.0 chars/min    Last time 190.5 chars/min (-10.5)"},
      {"equal to the previous",
       input(ten_seconds, RecordCompared, compared(1, 0, 1, 180.0, 1, 180.0)),
       "Personal best 180.0 chars/min    Last time 180.0 chars/min (+0.0)"},
      {"goal to go and achieved",
       input(ten_seconds, RecordCompared, compared(1, 0, 1, 200.0), &speed_and_accuracy),
       "Personal best 200.0 chars/min\nGoal:  Speed 200 chars/min: 20.0 to go   Accuracy 95.0%: "
       "achieved!"},
      {"both goals achieved", input(ten_seconds, RecordCompared, compared(1, 1, 0, 0), &reached),
       "Your first record with these settings\nGoal:  Speed 150 chars/min: achieved!   Accuracy "
       "90.0%: achieved!"},
      {"accuracy goal only, to go",
       input(run(20000, 40, 100, 80), RecordCompared, compared(1, 1, 0, 0), &accuracy_only),
       "Your first record with these settings\nGoal:  Accuracy 95.0%: 15.0% to go"},
      // Only Backspace for 10 s: accuracy cannot be measured, so the whole
      // target is still to go.
      {"accuracy goal without attempts",
       input(run(10000, 0, 0, 0, 3), RecordCompared, compared(1, 1, 0, 0), &accuracy_only),
       "Your first record with these settings\nGoal:  Accuracy 95.0%: 95.0% to go"},
      {"no goal row", input(ten_seconds, RecordCompared, compared(1, 1, 0, 0), nullptr),
       "Your first record with these settings"},
  };
  for (const RecordCase& c : cases) {
    // Names the case in a failure message, as all cases share the same EXPECT line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(results_record_line(c.in, LanguageEnglish), c.english);
  }
}

// One millisecond under the limit; the ten-second runs above sit exactly on it and are judged.
TEST(ResultsSummary, GoalIsNotJudgedBelowTheThreshold) {
  // A run of 9999 ms with both targets: the goal waits for a longer run.
  const Goal g = goal(200, 95);
  const ResultsSummaryInput in =
      input(run(9999, 30, 30, 30), RecordCompared, compared(1, 1, 0, 0), &g);
  EXPECT_EQ(in.speed_state, GoalTooShort);
  // The goal line brings its own leading newline, because it is appended straight to the record
  // line.
  EXPECT_EQ(results_goal_line(in, LanguageEnglish),
            "\nGoal: checked only for practice of 10 seconds or longer.");
  EXPECT_EQ(results_goal_line(in, LanguageJapanese), "\n目標：10 秒以上の練習で判定します。");
}

TEST(ResultsSummary, WholeSummaryInBothLanguages) {
  // Stop right after Start: nothing measured, nothing stored.
  const ResultsSummaryInput empty = input(run(0, 0, 0, 0), RecordNothingTyped);
  // With no time and no attempts there is nothing to divide by, so both figures read as still
  // measuring instead of showing 0.0.
  EXPECT_EQ(results_summary_text(empty, LanguageEnglish),
            "Speed: Measuring (not enough data)    Accuracy: Measuring (not enough data)\n"
            "Correct characters: 0   Completed: 0   Errors: 0   Corrections: 0   Time: 0.0 s\n"
            "Nothing was typed, so no record was saved.");
  EXPECT_EQ(results_summary_text(empty, LanguageJapanese),
            "入力速度：計測中（データ不足）　　正確性：計測中（データ不足）\n"
            "正しく入力した文字：0 文字　完了：0 問　誤入力：0 回　訂正：0 回　時間：0.0 秒\n"
            "入力がなかったため、記録は保存していません。");

  const Goal g = goal(200, 95);
  // Errors come out as 100 - 96 = 4, and 30 characters in 10 s as 180.0. The same input is
  // formatted in both languages, so the numbers must agree and only the wording and spacing
  // differ.
  const ResultsSummaryInput slower =
      input(run(10000, 30, 100, 96, 2, 3), RecordCompared, compared(1, 0, 1, 200.0, 1, 190.5), &g);
  EXPECT_EQ(results_summary_text(slower, LanguageEnglish),
            "Speed: 180.0 chars/min    Accuracy: 96.0 %\n"
            "Correct characters: 30   Completed: 3   Errors: 4   Corrections: 2   Time: 10.0 s\n"
            "Personal best 200.0 chars/min    Last time 190.5 chars/min (-10.5)\n"
            "Goal:  Speed 200 chars/min: 20.0 to go   Accuracy 95.0%: achieved!");
  EXPECT_EQ(results_summary_text(slower, LanguageJapanese),
            "入力速度：180.0 文字/分　　正確性：96.0 %\n"
            "正しく入力した文字：30 文字　完了：3 問　誤入力：4 回　訂正：2 回　時間：10.0 秒\n"
            "自己ベスト 200.0 文字/分　　前回 190.5 文字/分（-10.5）\n"
            "目標　入力速度 200 文字/分：あと 20.0　正確性 95.0%：達成！");
}

// The correct flag follows from comparing the two characters, so typed(0, 'x'), with nothing
// expected, is a wrong event.
InputEvent typed(std::uint32_t expected, std::uint32_t actual, std::uint32_t pos = 0) {
  InputEvent e{};
  e.kind = EventKindChar;
  e.pos = pos;
  e.expected = expected;
  e.actual = actual;
  e.correct = expected == actual ? 1 : 0;
  return e;
}

// Looks the key up in the layout, since an index found in one layout need not hold in the other. A
// character without a key fails the test and gives -1.
int key_of(const KeyboardLayout* layout, std::uint32_t cp) {
  int key = -1;
  EXPECT_TRUE(keyboard_layout_find_key(layout, cp, &key, nullptr));
  return key;
}

// The four events expecting a are two misses and two right keys, which gives "x2" and a typed
// count of 4. The misses lie at positions 0 and 1 and are charged separately. The Backspace also
// carries an expected a but must not raise that count, and the x past the end is wrong yet belongs
// to no key, so the total stays 2.
TEST(ResultsKeys, MissesAreChargedToTheExpectedKey) {
  InputEvent backspace{};
  backspace.kind = EventKindBackspace;
  backspace.expected = 'a';
  const std::vector<InputEvent> events = {
      typed('a', 's'),       typed('a', 'a'),
      typed('a', 'q', 1),                      // two misses where a was expected
      typed('a', 'a', 1),    typed('B', 'B'),  // Shift is never charged
      typed(' ', ' '),       backspace,
      typed(0, 'x'),          // typed past the end
      typed(0x3042, 0x3042),  // no key types it
  };
  for (int id : {LayoutJis, LayoutUs}) {
    const KeyboardLayout* layout = keyboard_layout_get(id);
    SCOPED_TRACE(layout->name);
    KeyResults keys;
    ASSERT_EQ(
        results_key_levels(layout, events.data(), static_cast<std::uint32_t>(events.size()), &keys),
        StatusOk);
    ASSERT_EQ(keys.levels.size(), static_cast<std::size_t>(layout->key_count));
    EXPECT_EQ(keys.miss_total, 2u);
    const int a = key_of(layout, 'a');
    // The event holds a capital B, but the key looked up is the one for b: both are typed on the
    // same key.
    const int b = key_of(layout, 'b');
    const int space = key_of(layout, ' ');
    // Walks the whole layout rather than the three keys of interest, so a charge that lands on
    // some other key fails too.
    for (int k = 0; k < layout->key_count; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (k == a) {
        EXPECT_EQ(keys.levels[i], 3);
        EXPECT_EQ(keys.texts[i], "x2");
        EXPECT_EQ(keys.typed[i], 4u);
      } else if (k == b || k == space) {
        // Level 1 is a key typed without a miss; it carries no miss text.
        EXPECT_EQ(keys.levels[i], 1) << k;
        EXPECT_EQ(keys.texts[i], "");
      } else {
        EXPECT_EQ(keys.levels[i], 0) << k;  // the Shift keys among them
        EXPECT_EQ(keys.typed[i], 0u) << k;
      }
    }
  }
}

// じしょ typed "zisyo" where the guide shows "jisho", then a wrong key: the
// keys pressed light up, H stays dark, and the miss is charged to the key
// the guide asked for.
TEST(ResultsKeys, RightKeysLightTheKeyTypedInRomaji) {
  PracticeSessionPtr session(practice_session_create(JudgeStrict));
  ASSERT_EQ(practice_session_set_input_method(session.get(), InputMethodRomaji), StatusOk);
  const std::vector<std::uint32_t> text = text_code_points("じしょじ");
  ASSERT_EQ(practice_session_add_exercise(session.get(), text.data(),
                                          static_cast<std::uint32_t>(text.size())),
            StatusOk);
  std::uint64_t now = 100;
  // The time is advanced before each key is fed, so the events are stamped 200, 300 and so on, in
  // rising order.
  for (char key : std::string("zisyoq")) {
    ASSERT_EQ(practice_session_feed_key(session.get(), static_cast<unsigned char>(key), now += 100),
              StatusOk);
  }
  std::uint32_t count = 0;
  // The events are read through the session's own pointer and not copied here, so the session has
  // to stay alive until the levels are computed.
  const InputEvent* events = practice_session_events(session.get(), &count);
  const KeyboardLayout* layout = keyboard_layout_get(LayoutUs);
  KeyResults keys;
  ASSERT_EQ(results_key_levels(layout, events, count, &keys, InputMethodRomaji), StatusOk);
  // z lights although the guide showed j: a right key is counted where it was pressed, a wrong one
  // where the guide pointed.
  for (char c : std::string("zisyo"))
    EXPECT_EQ(keys.levels[static_cast<std::size_t>(key_of(layout, static_cast<unsigned char>(c)))],
              1)
        << c;
  // The q came where the guide asked for the j of the next じ: the miss is
  // the j's, the key the learner was to press.
  EXPECT_EQ(keys.texts[static_cast<std::size_t>(key_of(layout, 'j'))], "x1");
  EXPECT_EQ(keys.miss_total, 1u);
  // h was only suggested and q was only pressed by mistake; neither counts as typed.
  for (char c : std::string("hq"))
    EXPECT_EQ(keys.typed[static_cast<std::size_t>(key_of(layout, static_cast<unsigned char>(c)))],
              0u)
        << c;
}

// "hunokure" against ふんおくれ: every o refused where the second n of ん is
// asked for is one place missed, charged once; so is a place retried after
// Backspace, until a right key moves on.
TEST(ResultsKeys, APlaceTheLearnerIsStuckAtCountsOnce) {
  // Builds key events by hand, so that position, expected key and pressed key can be set freely
  // without a session deciding what the guide asks for.
  auto key = [](std::uint32_t pos, std::uint32_t expected, std::uint32_t actual) {
    InputEvent e{};
    e.kind = EventKindKey;
    e.pos = pos;
    e.expected = expected;
    e.actual = actual;
    e.correct = expected == actual ? 1 : 0;
    return e;
  };
  // A Backspace at the stuck position: it must not end the place, or the o after it would be
  // charged a second time.
  InputEvent erase = key(1, 'n', 'o');
  erase.kind = EventKindBackspace;
  std::vector<InputEvent> events = {key(0, 'h', 'h'), key(0, 'u', 'u'), key(1, 'n', 'n')};
  // With the one after the Backspace, 22 wrong o's fall on position 1, and together they make a
  // single miss.
  for (int i = 0; i < 21; ++i) events.push_back(key(1, 'n', 'o'));
  events.push_back(erase);
  events.push_back(key(1, 'n', 'o'));
  events.push_back(key(1, 'n', 'n'));
  events.push_back(key(2, 'o', 'i'));  // a new place: charged
  events.push_back(key(2, 'o', 'o'));
  const KeyboardLayout* layout = keyboard_layout_get(LayoutUs);
  KeyResults keys;
  ASSERT_EQ(results_key_levels(layout, events.data(), static_cast<std::uint32_t>(events.size()),
                               &keys, InputMethodRomaji),
            StatusOk);
  const auto n = static_cast<std::size_t>(key_of(layout, 'n'));
  const auto o = static_cast<std::size_t>(key_of(layout, 'o'));
  EXPECT_EQ(keys.texts[n], "x1");
  EXPECT_EQ(keys.typed[n], 3u);  // the right n, the stuck place once, the second right n
  EXPECT_EQ(keys.texts[o], "x1");
  // One miss for the stuck n and one for the i typed where o was asked for.
  EXPECT_EQ(keys.miss_total, 2u);
  // By finger: h, u and n are the right index finger's, o the right ring finger's.
  EXPECT_EQ(keys.finger_typed[FingerRightIndex], 5u);
  EXPECT_EQ(keys.finger_missed[FingerRightIndex], 1u);
  EXPECT_EQ(keys.finger_typed[FingerRightRing], 2u);
  EXPECT_EQ(keys.finger_missed[FingerRightRing], 1u);
  EXPECT_EQ(keys.finger_typed[FingerLeftIndex], 0u);
}

// A null event list is accepted with a count of 0, an empty run, but refused with a count of 3. A
// null layout and a null output are refused even when there are no events.
TEST(ResultsKeys, EmptyRunAndBadArguments) {
  const KeyboardLayout* layout = keyboard_layout_get(LayoutJis);
  KeyResults keys;
  ASSERT_EQ(results_key_levels(layout, nullptr, 0, &keys), StatusOk);
  EXPECT_EQ(keys.miss_total, 0u);
  for (std::uint8_t level : keys.levels) EXPECT_EQ(level, 0);
  EXPECT_EQ(results_key_levels(nullptr, nullptr, 0, &keys), StatusInvalidArgument);
  EXPECT_EQ(results_key_levels(layout, nullptr, 3, &keys), StatusInvalidArgument);
  EXPECT_EQ(results_key_levels(layout, nullptr, 0, nullptr), StatusInvalidArgument);
}

}  // namespace
