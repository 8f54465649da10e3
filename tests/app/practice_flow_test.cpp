// The practice flow as scripted runs: real exercise files, a fixed random
// sequence and clock values in, what the window is told to show (panels,
// styles, status line, next key, review list, log lines) out.
#include "app/practice_flow.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "app/exercise_catalog.h"
#include "app/practice_finish.h"
#include "core/text.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "tests/support/temp_dir.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// A fixed sequence of 15-bit values, repeated from the start when used up.
struct FixedRandom {
  std::vector<std::uint32_t> values;
  std::size_t next = 0;
  static std::uint32_t call(void* context) {
    auto* r = static_cast<FixedRandom*>(context);
    const std::uint32_t v = r->values[r->next % r->values.size()];
    ++r->next;
    return v;
  }
};

std::string utf8_of(const std::vector<std::uint32_t>& cps) {
  std::string out;
  for (std::uint32_t cp : cps) {
    char bytes[4];
    out.append(bytes, text_encode_code_point(cp, bytes));
  }
  return out;
}

class PracticeFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_display_language(LanguageEnglish);
    flow_.random = {FixedRandom::call, &random_};
  }

  void start(const std::string& lines, PracticeMode mode = PracticeModeFree,
             JudgeMode judge = JudgeStrict, int has_notes = 0, const WeakAnalysis* weak = nullptr,
             InputMethod method = InputMethodText) {
    path_ = dir_.path("set.txt");
    write_file(path_, std::string(kBom) + lines);
    FlowStart s;
    s.path = path_.c_str();
    s.set_id = "01_set";
    s.genre = "Set";
    s.category = category_;
    s.has_notes = has_notes;
    s.mode = mode;
    s.judge = judge;
    s.weak = weak;
    s.input_method = method;
    s.started_unix = 1700000000;
    s.now = 0;
    view_.clear();
    begin_practice_run(flow_, s, view_);
  }

  void type(const std::string& utf8, std::uint64_t now) {
    view_.clear();
    practice_on_text(flow_, utf8, now, view_);
  }
  // Types the character the exercise expects next.
  void type_next(std::uint64_t now) {
    const std::uint32_t at = practice_session_correct_prefix(flow_.run.run_session.get());
    type(current().substr(at, 1), now);
  }
  void keys(const std::string& ascii, std::uint64_t now) {
    for (const char c : ascii) {
      view_.clear();
      practice_on_key(flow_, static_cast<unsigned char>(c), now, view_);
    }
  }
  void key(std::uint32_t k, std::uint64_t now) {
    view_.clear();
    practice_on_key(flow_, k, now, view_);
  }
  void backspace(std::uint64_t now) {
    view_.clear();
    practice_on_backspace(flow_, now, view_);
  }
  void tick(std::uint64_t now) {
    view_.clear();
    practice_tick(flow_, now, view_);
  }

  std::string current() const {
    const Exercise* ex = practice_current_exercise(flow_);
    return ex ? ex->text : "";
  }
  std::string coming(std::uint32_t k) const {
    const Exercise* ex = practice_coming_exercise(flow_, k);
    return ex ? ex->text : "";
  }
  // The exercise panel's text before its note.
  std::string panel_text() const {
    const std::string all = utf8_of(view_.exercise.code_points);
    return all.substr(0, all.find('\n'));
  }

  TempDir dir_;
  std::string path_;
  int category_ = 0;  // the catalogue index the next start() gives
  FixedRandom random_{{0}};
  PracticeFlow flow_;
  FlowView view_;
};

TEST_F(PracticeFlowTest, ShuffleUsesThirtyBitValues) {
  // Pairs (r1, r2) give (r1 << 15) ^ r2. With r1 = 1 the first pick is
  // 32768 % 3 = 2 and the second 1 % 2 = 1: no swap at all.
  random_.values = {1, 0, 0, 1};
  start("abc\ndef\nghi\n");
  ASSERT_TRUE(practice_in_progress(flow_));
  EXPECT_EQ(flow_.run.run_order, (std::vector<std::uint32_t>{0, 1, 2}));
  // All zero: swap 2 with 0, then 1 with 0.
  random_ = {{0}};
  start("abc\ndef\nghi\n");
  EXPECT_EQ(flow_.run.run_order, (std::vector<std::uint32_t>{1, 2, 0}));
  EXPECT_EQ(current(), "def");
}

TEST_F(PracticeFlowTest, FreePracticeShowsEveryExerciseOnceBeforeAnyRepeats) {
  start("abc\ndef\nghi\n");
  EXPECT_EQ(view_.log.at(0), "開始 ジャンル=01_set 方式=0 判定=0 説明=0");
  EXPECT_TRUE(view_.controls_changed && view_.practising && view_.focus_input && view_.timer_on);
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    seen.push_back(current());
    type(current(), 1000 + i);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "def", "ghi"}));
  EXPECT_EQ(view_.log.back().rfind("次の問題 「", 0), 0u);
}

// Once every exercise has come, the next pass is shuffled afresh (with the
// next random values), not the same order again.
TEST_F(PracticeFlowTest, EachPassThroughTheSetIsShuffledAgain) {
  random_.values = {0, 0, 0, 0, 0, 0, 0, 1};
  start("aa\nbb\ncc\ndd\n");
  std::vector<std::string> first, second;
  for (int i = 0; i < 8; ++i) {
    (i < 4 ? first : second).push_back(current());
    type(current(), 1000 + 10 * static_cast<std::uint64_t>(i));
  }
  std::vector<std::string> each = second;
  std::sort(each.begin(), each.end());
  EXPECT_EQ(each, (std::vector<std::string>{"aa", "bb", "cc", "dd"}));
  EXPECT_EQ(first, (std::vector<std::string>{"bb", "cc", "dd", "aa"}));
  EXPECT_EQ(second, (std::vector<std::string>{"aa", "dd", "bb", "cc"}));
}

// In weak-spots mode an exercise the chosen input cannot type (kanji
// without a reading, in romaji input) is never drawn, however weak its
// characters: every draw, at every fraction, falls on one that can be typed.
TEST_F(PracticeFlowTest, WeakSpotsNeverDrawAnExerciseTheInputCannotType) {
  CharStat chars[2] = {};
  chars[0].code_point = U'字';
  chars[0].tries = 100;
  chars[0].errors = 90;
  chars[1].code_point = U'漢';
  chars[1].tries = 100;
  chars[1].errors = 90;
  WeakAnalysis analysis{};
  analysis.chars = chars;
  analysis.char_count = 2;
  for (std::uint32_t value : {0u, 0x1000u, 0x3FFFu, 0x7FFFu}) {
    SCOPED_TRACE(value);
    random_ = {{value, value}};
    start("漢字\nかな\nさし\n", PracticeModeWeak, JudgeStrict, 0, &analysis, InputMethodRomaji);
    ASSERT_TRUE(practice_in_progress(flow_));
    EXPECT_EQ(flow_.run.run_weights[0], 0.0);
    for (int draw = 0; draw < 6; ++draw) {
      ASSERT_NE(current(), "漢字") << "draw " << draw;
      keys(current() == "かな" ? "kana" : "sasi", 1000 + 100 * static_cast<std::uint64_t>(draw));
    }
  }
}

// The panel shows the exercises to come under the current one, in their own
// paler style; they come in that order, across the end of the shuffled
// order too, and the current one stays at the top while it is typed.
TEST_F(PracticeFlowTest, ThePanelShowsTheComingExercisesInTheOrderTheyCome) {
  start("abc\ndef\nghi\n");
  std::vector<std::string> shown;
  for (std::uint32_t k = 0; k < kComingShown; ++k) shown.push_back(coming(k));
  const std::string all = utf8_of(view_.exercise.code_points);
  EXPECT_EQ(all, current() + "\n" + shown[0] + "\n" + shown[1] + "\n" + shown[2]);
  EXPECT_EQ(view_.exercise.styles[4].text_color, ColorComingText);
  EXPECT_EQ(view_.exercise.style_index.back(), 4);
  const std::size_t length = current().size();
  type(current().substr(0, 1), 100);
  EXPECT_EQ(utf8_of(view_.exercise.code_points).substr(0, length), current());
  // Six exercises on: two rounds of three, each as it was shown coming.
  for (int i = 0; i < 6; ++i) {
    const std::string next = coming(0);
    ASSERT_FALSE(next.empty());
    type(current().substr(practice_session_correct_prefix(flow_.run.run_session.get())), 200 + i);
    EXPECT_EQ(current(), next) << i;
  }
}

TEST_F(PracticeFlowTest, StrictWrongKeyTurnsTheCurrentCharacterPinkUntilTheNextRightOne) {
  start("ab\n");
  ASSERT_EQ(view_.exercise.styles.size(), 5u);  // typed, current, rest, note, coming
  EXPECT_EQ(view_.exercise.style_index[0], 1);
  EXPECT_EQ(view_.exercise.styles[1].back_color, ColorCurrentBack);
  EXPECT_TRUE(view_.exercise.styles[1].fill_back && view_.exercise.styles[1].underline);
  EXPECT_EQ(view_.exercise.styles[0].text_color, ColorTypedText);
  EXPECT_EQ(view_.exercise.styles[0].font, FlowFontExerciseMono);

  type("x", 100);
  EXPECT_EQ(view_.exercise.styles[1].back_color, ColorCurrentWrongBack);
  // The wrong key is shown in the input box, in the error colour, not kept.
  EXPECT_EQ(utf8_of(view_.input.code_points), "x");
  EXPECT_EQ(view_.input.style_index, (std::vector<std::uint8_t>{1}));
  EXPECT_TRUE(view_.error_beep);
  EXPECT_EQ(view_.log.at(0), "  入力 st=0 完了=0 誤入力=1 経過=0");
  EXPECT_FALSE(view_.status_changed);  // the tick brings the status line

  type("a", 600);
  EXPECT_EQ(view_.exercise.styles[1].back_color, ColorCurrentBack);
  // "ab" with "a" typed, then the line of the exercise to come ("\nab").
  EXPECT_EQ(view_.exercise.style_index, (std::vector<std::uint8_t>{0, 1, 4, 4, 4}));
  EXPECT_EQ(utf8_of(view_.input.code_points), "a");
  EXPECT_EQ(view_.input.style_index, (std::vector<std::uint8_t>{0}));
  EXPECT_FALSE(view_.error_beep);
  EXPECT_EQ(view_.next_code_point, U'b');
}

TEST_F(PracticeFlowTest, FreeModeKeepsWrongCharactersRedAndAsksForBackspace) {
  start("ab\n", PracticeModeFree, JudgeFree);
  type("x", 100);
  EXPECT_EQ(view_.input.style_index, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(view_.input.styles[1].text_color, ColorWrongText);
  EXPECT_EQ(view_.keyboard, FlowKeyboardBackspace);
  EXPECT_EQ(view_.hint_message, MsgErrorStands);
  EXPECT_EQ(view_.exercise.styles[1].back_color, ColorCurrentWrongBack);

  backspace(200);
  EXPECT_EQ(view_.log.at(0), "  Backspace 経過=100");  // the clock started at 100
  EXPECT_TRUE(view_.input.code_points.empty());
  EXPECT_EQ(view_.exercise.styles[1].back_color, ColorCurrentBack);
  EXPECT_EQ(view_.keyboard, FlowKeyboardNextKey);
  EXPECT_EQ(view_.hint_message, MsgNone);
  EXPECT_EQ(view_.next_code_point, U'a');
}

// A skipped letter would make every later key wrong: keep-errors judging
// lets kFreeErrorsStanding wrong characters (or keys) stand, the first
// wrong one among them, and refuses the next keys unjudged, with the hint
// that says so. The same for text, romaji and kana input.
TEST_F(PracticeFlowTest, KeepErrorsLetsFiveMistakesStandCountingTheFirst) {
  struct Case {
    const char* name;
    const char* line;
    InputMethod method;
    std::u32string right;  // typed right first
    std::u32string wrong;  // then these, each wrong
  } const cases[] = {
      {"text", "abcdefghij\n", InputMethodText, U"a", U"cdefgh"},
      {"romaji", "かきくけこさしすせそ\n", InputMethodRomaji, U"ka", U"xxxxxx"},
      {"kana", "かきくけこさしすせそ\n", InputMethodKana, U"か", U"ぬぬぬぬぬぬ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.line, PracticeModeFree, JudgeFree, 0, nullptr, c.method);
    std::uint64_t now = 100;
    const auto press = [&](char32_t k) {
      now += 100;
      if (c.method == InputMethodText) {
        char bytes[4];
        type(std::string(bytes, text_encode_code_point(k, bytes)), now);
      } else {
        key(k, now);
      }
    };
    for (char32_t k : c.right) press(k);
    SessionResult r{};
    for (std::size_t i = 0; i < c.wrong.size(); ++i) {
      press(c.wrong[i]);
      practice_session_result(flow_.run.run_session.get(), &r);
      const std::uint32_t standing =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(i) + 1, kFreeErrorsStanding);
      EXPECT_EQ(r.misses, standing) << "key " << i;
      EXPECT_EQ(view_.keyboard, FlowKeyboardBackspace);
      // The hint says why the sixth is not taken; before, that one stands.
      EXPECT_EQ(view_.hint_message, i < kFreeErrorsStanding ? MsgErrorStands : MsgKeepErrorsLimit)
          << "key " << i;
    }
    EXPECT_EQ(r.attempts, c.right.size() + kFreeErrorsStanding);
    EXPECT_TRUE(view_.error_beep);
    EXPECT_FALSE(view_.input_changed);
    // One Backspace and a key is taken again.
    backspace(now += 100);
    press(c.wrong[0]);
    practice_session_result(flow_.run.run_session.get(), &r);
    EXPECT_EQ(r.misses, kFreeErrorsStanding + 1);
  }
  // The help text says the same number, in both languages.
  for (DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
    EXPECT_NE(std::string(message_text_in(language, MsgKeepErrorsLimit))
                  .find(" " + std::to_string(kFreeErrorsStanding) + " "),
              std::string::npos);
  }
  // And never past the end of the exercise.
  start("ab\n", PracticeModeFree, JudgeFree);
  type("ax", 100);
  type("b", 200);
  SessionResult r{};
  practice_session_result(flow_.run.run_session.get(), &r);
  EXPECT_EQ(r.attempts, 2u);
  EXPECT_EQ(view_.hint_message, MsgErrorStands);
}

TEST_F(PracticeFlowTest, JapaneseRunsShowNoNextKey) {
  start("ねこ\n");
  EXPECT_EQ(view_.keyboard, FlowKeyboardNextKey);
  EXPECT_EQ(view_.next_code_point, 0u);
  EXPECT_EQ(view_.hint_message, MsgJapaneseNoKey);
  EXPECT_EQ(view_.exercise.styles[0].font, FlowFontExerciseLarge);
  EXPECT_EQ(view_.input.styles[0].font, FlowFontInput);
}

TEST_F(PracticeFlowTest, StatusLineInEveryState) {
  // Waiting for the first key; running without figures for the first
  // second; running with live speed (and words per minute for English) and
  // accuracy; held after a noted exercise; held by an idle gap; paused by
  // the learner; then a one-minute test counting down and ending at the tick.
  start("abcd\tnote\nefgh\tnote\n", PracticeModeFree, JudgeStrict, 1);
  EXPECT_EQ(view_.status, message_format(MsgStatusLine, message_text(MsgTimerWaits), 0u, 0u));
  const std::string first = current();
  type(first.substr(0, 1), 1000);
  tick(1500);
  EXPECT_EQ(view_.status,
            message_format(MsgStatusLine, message_format(MsgTimeElapsed, 0.5).c_str(), 0u, 0u));
  type(first.substr(1, 1), 3000);
  tick(3500);
  const std::string live = message_format(MsgSpeedWithWords, 60.0, 12.0);
  EXPECT_EQ(view_.status, message_format(MsgStatusLive, message_format(MsgTimeElapsed, 2.5).c_str(),
                                         live.c_str(), 100.0, 0u, 0u));
  tick(6001);  // more than three seconds since the last key: held
  EXPECT_EQ(view_.status, message_format(MsgStatusLive, message_format(MsgIdleHeld, 5.0).c_str(),
                                         live.c_str(), 100.0, 0u, 0u));
  type(first.substr(2), 7000);  // the four-second gap counted three
  tick(8000);                   // one second after completion: still running
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimeElapsed, 6.0), 0), 0u);
  tick(8001);
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimerPaused, 6.0), 0), 0u);
  EXPECT_EQ(view_.log.at(0), "  計測停止=1 経過=6000");

  const std::string second = current();
  type(second.substr(0, 1), 9000);
  view_.clear();
  practice_pause(flow_, 9500, view_);
  EXPECT_TRUE(practice_is_paused_by_learner(flow_, 20000));
  EXPECT_EQ(view_.status.rfind(message_format(MsgPaused, 6.5), 0), 0u);
  type(second.substr(1, 1), 30000);  // resumes: the pause counted nothing
  EXPECT_FALSE(practice_is_paused_by_learner(flow_, 30000));
  tick(30100);
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimeElapsed, 6.6), 0), 0u);

  start("ab\n", PracticeModeTimed);
  for (std::uint64_t t = 1000; t <= 31000; t += 2000) type_next(t);
  tick(31000);
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimeLeft, 30.0), 0), 0u);
  for (std::uint64_t t = 33000; t <= 59000; t += 2000) type_next(t);
  tick(61000);
  EXPECT_TRUE(view_.finish && view_.timer_off);
}

// The live line counts what the run has done: exercises completed and
// keys missed, each where the line puts it.
TEST_F(PracticeFlowTest, TheLiveStatusLineCountsCompletedExercisesAndMisses) {
  start("abcd\nefgh\n");
  const std::string first = current();
  type("x", 1000);  // a miss
  type(first, 1500);
  type("y", 2000);  // two more misses on the second exercise
  type("z", 2200);
  tick(2500);
  SessionResult r{};
  practice_session_result(flow_.run.run_session.get(), &r);
  ASSERT_EQ(r.completed, 1u);
  ASSERT_EQ(r.misses, 3u);
  const std::string speed =
      message_format(MsgSpeedWithWords, session_result_speed(r), session_result_speed(r) / 5);
  EXPECT_EQ(view_.status, message_format(MsgStatusLive, message_format(MsgTimeElapsed, 1.5).c_str(),
                                         speed.c_str(), session_result_accuracy(r), 1u, 3u));
  // Without the figures (the line too long for its box) the same counts.
  EXPECT_EQ(view_.status_short,
            message_format(MsgStatusLine, message_format(MsgTimeElapsed, 1.5).c_str(), 1u, 3u));
}

// Esc while the clock is held already, by an idle gap or by the hold after
// an exercise with a note: the line says paused, the time shown is the one
// the hold had reached, and the next key goes on from it.
TEST_F(PracticeFlowTest, EscDuringAHoldPausesAtTheHeldTime) {
  start("abcd\tnote\nefgh\tnote\n", PracticeModeFree, JudgeStrict, 1);
  const std::string first = current();
  type(first.substr(0, 1), 1000);
  type(first.substr(1, 1), 2000);
  tick(9000);  // seven seconds since the last key: held at 1 + 3 seconds
  EXPECT_EQ(view_.status.rfind(message_format(MsgIdleHeld, 4.0), 0), 0u);
  view_.clear();
  practice_pause(flow_, 9000, view_);
  EXPECT_EQ(view_.status.rfind(message_format(MsgPaused, 4.0), 0), 0u);
  EXPECT_TRUE(practice_is_paused_by_learner(flow_, 15000));
  type(first.substr(2), 20000);  // completes at 4 s; the hold after the note follows
  EXPECT_EQ(practice_session_elapsed(flow_.run.run_session.get(), 20000), 4000u);
  tick(21500);
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimerPaused, 5.0), 0), 0u);
  view_.clear();
  practice_pause(flow_, 21500, view_);
  EXPECT_EQ(view_.status.rfind(message_format(MsgPaused, 5.0), 0), 0u);
  tick(40000);
  EXPECT_EQ(view_.status.rfind(message_format(MsgPaused, 5.0), 0), 0u);
  type(current().substr(0, 1), 60000);
  EXPECT_EQ(practice_session_elapsed(flow_.run.run_session.get(), 60000), 5000u);
  EXPECT_FALSE(practice_is_paused_by_learner(flow_, 60000));
}

TEST_F(PracticeFlowTest, AKeystrokeAfterTheMinuteAsksForTheFinish) {
  // Keys every two seconds: the one at 60 s of typing ends the test.
  start("abc\n", PracticeModeTimed);
  for (std::uint64_t t = 1000; t < 61000; t += 2000) {
    type_next(t);
    ASSERT_FALSE(view_.finish) << t;
  }
  type_next(61000);
  EXPECT_TRUE(view_.finish);
  EXPECT_FALSE(view_.exercise_changed);
}

TEST_F(PracticeFlowTest, ATimedTestWhoseLearnerStoppedSaysHowToGoOnAndEndsAfterTheIdleTime) {
  start("abcdefgh\n", PracticeModeTimed);
  type_next(1000);
  type_next(2000);
  tick(10000);  // eight seconds without a key: the test waits, and says how long
  EXPECT_EQ(view_.status,
            message_format(MsgStatusLine, message_format(MsgTimedIdle, 4.0, 22u).c_str(), 0u, 0u));
  EXPECT_TRUE(practice_is_paused_by_learner(flow_, 10000));  // Esc ends it now
  tick(2000 + kTimedIdleEndMs - 1);
  EXPECT_FALSE(view_.finish);
  tick(2000 + kTimedIdleEndMs);
  EXPECT_TRUE(view_.finish && view_.finish_idle && view_.timer_off);
  // Typing on before that goes on with the test as before.
  start("abcdefgh\n", PracticeModeTimed);
  type_next(1000);
  tick(20000);
  type_next(25000);
  tick(25100);
  EXPECT_FALSE(view_.finish);
  EXPECT_EQ(view_.status.rfind(message_format(MsgTimeLeft, 56.9), 0), 0u);
  // Free practice waits as long as it takes.
  start("abcdefgh\n");
  type_next(1000);
  tick(1000 + 10 * kTimedIdleEndMs);
  EXPECT_FALSE(view_.finish);
  EXPECT_FALSE(practice_is_paused_by_learner(flow_, 1000 + 10 * kTimedIdleEndMs));
}

TEST_F(PracticeFlowTest, AStuckLearnerIsToldWhyOnTheHintLine) {
  start("ふんおくれ\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodRomaji);
  keys("huno", 1000);
  EXPECT_EQ(view_.hint_text, "");  // one miss: the next key as usual
  EXPECT_EQ(view_.next_code_point, U'n');
  keys("o", 1100);
  EXPECT_EQ(view_.hint_text, "ん before a vowel, y or な行: type nn (んお: nno)");
  EXPECT_EQ(view_.next_code_point, U'n');  // the key stays lit
  keys("n", 1200);
  EXPECT_EQ(view_.hint_text, "");
  // Kana input names the kana and its key, stuck or not.
  start("が\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodKana);
  EXPECT_EQ(view_.hint_text, "Next key: か (T)   (left index finger)");
  key(U'か', 1000);
  EXPECT_EQ(view_.hint_text, "Next key: ゛ (@)   (right pinky)");
  key(U'か', 1100);
  key(U'か', 1200);
  EXPECT_EQ(view_.hint_text, "が: type か (T), then ゛ (@)");
  // A space the text does not have, in English text input, at once.
  start("catdog\n");
  type("cat ", 1000);
  EXPECT_EQ(view_.hint_text, "No space here: go on with the next character");
  EXPECT_EQ(view_.next_code_point, U'd');
}

TEST_F(PracticeFlowTest, TheKanjiLineIsMarkedAsFarAsItsReadingIsTyped) {
  start("今日は\t\tきょうは\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodRomaji);
  // The text line, then the reading: 今日 is the current part until きょう is typed.
  EXPECT_EQ(panel_text(), "今日は");
  EXPECT_EQ(std::vector<std::uint8_t>(view_.exercise.style_index.begin(),
                                      view_.exercise.style_index.begin() + 3),
            (std::vector<std::uint8_t>{1, 1, 2}));
  keys("kyou", 1000);
  EXPECT_EQ(std::vector<std::uint8_t>(view_.exercise.style_index.begin(),
                                      view_.exercise.style_index.begin() + 3),
            (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST_F(PracticeFlowTest, NotedExercisesGoToThePreviousPanelAndTheReviewListOnce) {
  start("ab\tfirst\n", PracticeModeFree, JudgeStrict, 1);
  const std::size_t note = utf8_of(view_.exercise.code_points).find("\nfirst");
  ASSERT_NE(note, std::string::npos);
  EXPECT_EQ(view_.exercise.style_index[note + 1], 3);
  type("ab", 100);
  EXPECT_TRUE(view_.review_changed && view_.review_enabled);
  EXPECT_EQ(utf8_of(view_.previous.code_points),
            std::string(message_text(MsgPrevious)) + "ab\u3000\u2026\u3000first");
  EXPECT_EQ(view_.previous.styles[1].font, FlowFontPreviousMono);
  type("ab", 200);  // the same exercise again: listed once
  EXPECT_EQ(flow_.review.review_count, 1u);
  EXPECT_EQ(flow_.review.review_notes, (std::vector<std::string>{"first"}));
}

TEST_F(PracticeFlowTest, WeakSpotsDrawByWeightAvoidRepeatsAndName) {
  // 'a' was mistyped often; "aaa" weighs far more than "bbb".
  CharStat chars[1] = {};
  chars[0].code_point = 'a';
  chars[0].tries = 100;
  chars[0].errors = 40;
  WeakAnalysis analysis{};
  analysis.chars = chars;
  analysis.char_count = 1;

  // Fraction 0: the first exercise whose weight covers it, "aaa".
  random_.values = {0};
  start("aaa\nbbb\n", PracticeModeWeak, JudgeStrict, 0, &analysis);
  ASSERT_TRUE(flow_.run.has_run_weights);
  EXPECT_GT(flow_.run.run_weights[0], flow_.run.run_weights[1]);
  EXPECT_EQ(current(), "aaa");
  EXPECT_EQ(view_.result, message_format(MsgWeakChars, 30, "a"));
  // Every draw gives "aaa" again: after eight tries it is shown anyway. The
  // draws are made as many ahead as the panel shows coming.
  for (std::uint32_t k = 0; k < kComingShown; ++k) EXPECT_EQ(coming(k), "aaa");
  type("aaa", 100);
  EXPECT_EQ(current(), "aaa");
  // A draw near 1 lands on the last exercise: the repeat is avoided. It is
  // the next draw, shown last among the coming ones, and typed in its turn.
  random_.values = {0, 0, 0x7FFF, 0x7FFF};
  random_.next = 0;
  type("aaa", 200);
  EXPECT_EQ(coming(kComingShown - 1), "bbb");
  for (std::uint32_t k = 0; k < kComingShown; ++k) type("aaa", 300 + k);
  EXPECT_EQ(current(), "bbb");

  start("aaa\nbbb\n", PracticeModeWeak);  // no history: every weight is 1
  EXPECT_EQ(flow_.run.run_weights, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(view_.result, message_format(MsgWeakNoData, 30));
}

TEST_F(PracticeFlowTest, RomajiRunsJudgeKeysAndFollowTheLearnersSpelling) {
  // 写真 has its reading; 漢字 has none and is left out of the run.
  start("写真\t\tしゃしん\n漢字\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodRomaji);
  ASSERT_TRUE(practice_in_progress(flow_));
  EXPECT_EQ(flow_.run.run_order, (std::vector<std::uint32_t>{0}));
  // The text, its reading, then the exercise that comes next (the same one:
  // it is the only one typeable).
  EXPECT_EQ(utf8_of(view_.exercise.code_points), "写真\nしゃしん\n写真");
  // The table's preferred spelling; a final ん takes "nn".
  EXPECT_EQ(utf8_of(view_.input.code_points), "shashinn");
  EXPECT_EQ(view_.next_code_point, U's');
  keys("sy", 1000);  // the learner's own spelling, followed from here on
  EXPECT_EQ(utf8_of(view_.input.code_points), "syashinn");
  EXPECT_EQ(view_.input.style_index, (std::vector<std::uint8_t>{0, 0, 2, 2, 2, 2, 2, 2}));
  keys("q", 1100);  // wrong: one error, shown, the guide does not move
  EXPECT_TRUE(view_.error_beep);
  EXPECT_EQ(utf8_of(view_.input.code_points), "syqashinn");
  EXPECT_EQ(view_.next_code_point, U'a');
  keys("aSHinn", 1200);  // Shift or Caps Lock does not matter for kana
  EXPECT_EQ(view_.log.back().rfind("次の問題", 0), 0u);  // complete: the next exercise
  SessionResult r{};
  practice_session_result(flow_.run.run_session.get(), &r);
  EXPECT_EQ(r.correct_chars, 4u);  // kana
  EXPECT_EQ(r.attempts, 9u);       // keys
  EXPECT_EQ(r.misses, 1u);
  EXPECT_EQ(practice_speed_unit(flow_.run), SpeedKeys);
}

TEST_F(PracticeFlowTest, KanaRunsTypeVoicedKanaAsTwoKeys) {
  start("がか\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodKana);
  ASSERT_TRUE(practice_in_progress(flow_));
  EXPECT_EQ(view_.keyboard, FlowKeyboardKanaKey);
  EXPECT_EQ(view_.next_code_point, U'か');
  key(U'か', 1000);
  EXPECT_EQ(view_.next_code_point, U'゛');
  key(U'゛', 1100);
  SessionResult r{};
  practice_session_result(flow_.run.run_session.get(), &r);
  EXPECT_EQ(r.correct_chars, 1u);
  EXPECT_EQ(view_.exercise.style_index, (std::vector<std::uint8_t>{0, 1, 4, 4, 4}));
}

TEST_F(PracticeFlowTest, NothingTypeableBeginsNoKeyRun) {
  start("漢字\n", PracticeModeFree, JudgeStrict, 0, nullptr, InputMethodRomaji);
  EXPECT_FALSE(practice_in_progress(flow_));
  EXPECT_EQ(view_.result, message_text(MsgNoTypeable));
}

TEST_F(PracticeFlowTest, WeakSpotsNoticeNamesSlowKeysAndMixUps) {
  // 'a' is often typed as 's'; 'b' takes more than twice the learner's median.
  CharStat chars[2] = {};
  chars[0].code_point = 'a';
  chars[0].tries = 100;
  chars[0].errors = 40;
  chars[0].typed_as = 's';
  chars[0].typed_as_count = 30;
  chars[1].code_point = 'b';
  chars[1].tries = 40;
  chars[1].timed = 40;
  chars[1].time_ms = 40 * 900;
  WeakAnalysis analysis{};
  analysis.chars = chars;
  analysis.char_count = 2;
  analysis.char_median_ms = 400;
  start("as\nbbb\nccc\n", PracticeModeWeak, JudgeStrict, 0, &analysis);
  const std::string parts = message_format(MsgWeakPartChars, "a") + message_text(MsgWeakPartJoin) +
                            message_format(MsgWeakPartSlow, "b") + message_text(MsgWeakPartJoin) +
                            message_format(MsgWeakPartPairs, "a\u2192s");
  EXPECT_EQ(view_.result, message_format(MsgWeakTargets, 30, parts.c_str()));
  // The exercise holding the mix-up and the slow key's both weigh more than
  // the one with neither.
  EXPECT_GT(flow_.run.run_weights[0], flow_.run.run_weights[2]);
  EXPECT_GT(flow_.run.run_weights[1], flow_.run.run_weights[2]);
}

TEST_F(PracticeFlowTest, AnUnreadableFileBeginsNoRun) {
  FlowStart s;
  const std::string missing = dir_.path("missing.txt");
  s.path = missing.c_str();
  begin_practice_run(flow_, s, view_);
  EXPECT_FALSE(practice_in_progress(flow_));
  EXPECT_EQ(view_.result, message_format(MsgLoadFailed, status_text(StatusReadFailed)));
  EXPECT_FALSE(view_.controls_changed);
}

TEST_F(PracticeFlowTest, FinishShowsTheKeysAndReturnsToIdle) {
  start("ab\n");
  type("x", 1000);
  type("ab", 2000);
  const ResultsSummaryInput in = practice_record_run(flow_, 3000, nullptr, "no history");
  EXPECT_EQ(in.outcome, RecordNoHistory);
  EXPECT_EQ(in.result.misses, 1u);
  view_.clear();
  practice_finish_view(flow_, in, keyboard_layout_get(LayoutUs), FinishAsked, view_);
  EXPECT_FALSE(practice_in_progress(flow_));
  ASSERT_EQ(view_.keyboard, FlowKeyboardLevels);
  int a = -1;
  ASSERT_TRUE(keyboard_layout_find_key(keyboard_layout_get(LayoutUs), 'a', &a, nullptr));
  EXPECT_EQ(view_.key_levels.at(static_cast<std::size_t>(a)), 3);
  EXPECT_EQ(view_.key_texts.at(static_cast<std::size_t>(a)), "x1");
  EXPECT_EQ(view_.hint_message, MsgKeysHadErrors);
  EXPECT_EQ(view_.status, message_text(MsgFinished));
  // Speed and accuracy large, the record line, the counters small.
  const std::string result = utf8_of(view_.result_panel.code_points);
  EXPECT_EQ(result.rfind(
                message_format(MsgResultHeadline,
                               results_speed_text(in.result, SpeedWords, LanguageEnglish).c_str(),
                               "66.7 %"),
                0),
            0u)
      << result;
  EXPECT_NE(result.find("\nno history\n"), std::string::npos) << result;
  EXPECT_EQ(view_.result_panel.style_index.front(), 1);
  EXPECT_EQ(view_.result_panel.styles.at(1).font, FlowFontResult);
  EXPECT_EQ(view_.result_panel.style_index.back(), 3);
  // The error rates by finger, for the keyboard to show beside its keys: a
  // and b are typed by the left hand's pinky and index finger, one a of two
  // wrong.
  ASSERT_EQ(view_.finger_texts.size(), static_cast<std::size_t>(kFingerCount));
  EXPECT_EQ(view_.finger_texts[FingerLeftPinky], "L pinky 50%");
  EXPECT_EQ(view_.finger_texts[FingerLeftIndex], "L index 0%");
  EXPECT_EQ(view_.finger_texts[FingerRightIndex], "");
  // A run with errors points to its replay, which the review button opens.
  EXPECT_EQ(utf8_of(view_.exercise.code_points), message_text(MsgPressStartWithReplay));
  EXPECT_TRUE(view_.review_changed && view_.review_enabled);
  ASSERT_EQ(flow_.replay.exercises.size(), 1u);
  EXPECT_EQ(flow_.replay.misses, 1u);
  EXPECT_TRUE(view_.controls_changed && !view_.practising && view_.focus_start);
  EXPECT_FALSE(view_.protect_end);

  start("ねこ\n");
  type("ねこ", 1000);
  view_.clear();
  practice_finish_view(flow_, practice_record_run(flow_, 2000, nullptr, nullptr),
                       keyboard_layout_get(LayoutJis), FinishTimeUp, view_);
  EXPECT_EQ(view_.keyboard, FlowKeyboardNeutral);
  EXPECT_EQ(utf8_of(view_.exercise.code_points), message_text(MsgPressStart));
  EXPECT_TRUE(view_.review_changed && !view_.review_enabled);  // no errors, no notes
  // The time limit ended it: no focus on Start, the end is protected.
  EXPECT_TRUE(view_.protect_end);
  EXPECT_FALSE(view_.focus_start);
  // No keys to count (text input of Japanese): no rates by finger.
  EXPECT_TRUE(view_.finger_texts.empty());

  // A test that ended without typing says so, and is not protected.
  start("ab\n", PracticeModeTimed);
  type("a", 1000);
  view_.clear();
  practice_finish_view(flow_, practice_record_run(flow_, 1000 + kTimedIdleEndMs, nullptr, nullptr),
                       keyboard_layout_get(LayoutUs), FinishIdle, view_);
  EXPECT_EQ(view_.status, "The test ended after 30 seconds without typing.");
  EXPECT_FALSE(view_.protect_end);
  EXPECT_TRUE(view_.focus_start);
}

// The end of a run decides what the window does with it: a pass of a course
// category leads to the next one, a miss shows the mark, and a stored run the
// learner stopped before the comparison minimum may be discarded.
TEST_F(PracticeFlowTest, FinishDecidesTheCourseAndTheDiscardOffer) {
  HistoryStore* opened = nullptr;
  ASSERT_EQ(history_open(&opened, dir_.path("history.sqlite3").c_str()), StatusOk);
  const std::unique_ptr<HistoryStore, void (*)(HistoryStore*) noexcept> history(opened,
                                                                                history_close);
  ExerciseCatalog catalog;
  catalog.entries.resize(3);
  catalog.entries[0].set_id = "01_ホームポジション_ja";  // 60 chars/min, 90 %
  catalog.entries[1].set_id = "my:mine";                 // not part of the course
  catalog.entries[2].set_id = "02_ひらがなの単語_ja";    // the last of this catalogue's course
  catalog.entries[0].category_label = "ホームポジション";
  catalog.entries[2].category_label = "ひらがなの単語";
  struct Case {
    int category;
    int keys;  // correct keys, one every 500 ms: 120 chars/min
    bool stored;
    FinishReason reason;
    CourseOutcome course;
    int next;
    bool discardable;
  };
  const Case cases[] = {
      {0, 30, true, FinishAsked, CoursePassed, 2, false},
      {0, 4, true, FinishAsked, CourseNotYet, -1, true},  // too short to pass, short to keep
      {0, 4, true, FinishTimeUp, CourseNotYet, -1, false},
      {0, 30, false, FinishAsked, CourseNotYet, -1, false},  // not stored: nothing passed
      {1, 30, true, FinishAsked, CourseNone, -1, false},
      {2, 4, false, FinishAsked, CourseNotYet, -1, false},
      {2, 30, true, FinishAsked, CoursePassed, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.category << ", " << c.keys << " keys");
    category_ = c.category;
    start("ab\n");
    std::uint64_t now = 1000;
    for (int i = 0; i < c.keys; ++i, now += 500) type_next(now);
    ResultsSummaryInput input =
        practice_record_run(flow_, now, c.stored ? history.get() : nullptr, nullptr);
    const FinishDecision decision =
        practice_finish_decide(flow_, catalog, history.get(), c.reason, input);
    EXPECT_EQ(input.course, c.course);
    EXPECT_EQ(decision.course_passed, c.course == CoursePassed);
    EXPECT_EQ(decision.next_category, c.next);
    EXPECT_EQ(input.course_next, c.next == 2 ? "ひらがなの単語" : "");
    if (c.course == CourseNotYet) {
      EXPECT_EQ(input.course_cpm, c.category == 0 ? 60 : 40);
    }
    EXPECT_EQ(decision.discardable_id, c.discardable ? input.session_id : 0);
    if (c.discardable) {
      EXPECT_GT(input.session_id, 0);
    }
    view_.clear();
    practice_finish_view(flow_, input, keyboard_layout_get(LayoutUs), c.reason, view_);
  }
}

}  // namespace
