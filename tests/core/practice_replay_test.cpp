// The replay of a run: the places of each exercise where something wrong was
// typed, what was typed there, and the exercises it lists.
#include "core/practice_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/practice_session.h"
#include "core/text.h"

namespace {

// Feeds scripted input to a real practice session and compares the replay built from it. Runner
// owns the session: add() makes an exercise the current one, type() judges input against it, and
// replay() builds the result at that point. An exercise has to be added before anything is typed,
// and the next add() moves on to a new one. misses_of() then reduces a replay's entries to plain
// Miss values that can be compared as a list.
struct Runner {
  PracticeSessionPtr s;
  Runner(JudgeMode mode, InputMethod method) : s(practice_session_create(mode)) {
    EXPECT_EQ(practice_session_set_input_method(s.get(), method), StatusOk);
  }
  // With no reading the length passed is 0 and the text itself is judged.
  void add(const char* text, const char* reading = "") {
    const std::vector<std::uint32_t> t = text_code_points(text);
    const std::vector<std::uint32_t> r = text_code_points(reading);
    ASSERT_EQ(practice_session_add_exercise_with_reading(
                  s.get(), t.data(), static_cast<std::uint32_t>(t.size()), r.data(),
                  static_cast<std::uint32_t>(r.size())),
              StatusOk);
  }
  // Keys or characters; '\b' is Backspace.
  void type(const char* utf8) {
    // The session's input method decides whether a code point goes in as a character or as a key.
    // The clock stays at 0, since these tests look at places and not at times.
    for (std::uint32_t cp : text_code_points(utf8)) {
      if (cp == '\b') {
        ASSERT_EQ(practice_session_backspace(s.get(), 0), StatusOk);
      } else if (practice_session_input_method(s.get()) == InputMethodText) {
        ASSERT_EQ(practice_session_feed_char(s.get(), cp, 0), StatusOk);
      } else {
        ASSERT_EQ(practice_session_feed_key(s.get(), cp, 0), StatusOk);
      }
    }
  }
  PracticeReplay replay() const {
    PracticeReplay r;
    EXPECT_EQ(practice_replay_build(s.get(), &r), StatusOk);
    return r;
  }
};

struct Miss {
  std::uint32_t pos, length, count;
  std::string typed;
  bool operator==(const Miss&) const = default;
};

// Keeps the replay's order, so the expected lists check the order of the places as well.
std::vector<Miss> misses_of(const ReplayExercise& ex) {
  std::vector<Miss> out;
  for (const ReplayMiss& m : ex.misses) out.push_back({m.pos, m.length, m.count, m.typed});
  return out;
}

TEST(PracticeReplay, TextInputListsEachExerciseWithItsWrongCharacters) {
  Runner r(JudgeStrict, InputMethodText);
  r.add("cat");
  r.type("cxaqqt");
  r.add("dog");
  r.type("dog");
  r.add("eel");  // added but never typed: not part of the replay
  const PracticeReplay replay = r.replay();
  ASSERT_EQ(replay.exercises.size(), 2u);
  EXPECT_EQ(replay.misses, 3u);
  EXPECT_EQ(replay.exercises[0].text, "cat");
  EXPECT_EQ(replay.exercises[0].reading, "");
  // Of "cxaqqt" the x is refused at place 1 and both q at place 2. The two q share one entry with
  // a count of 2, which makes three misses in all.
  EXPECT_EQ(misses_of(replay.exercises[0]), (std::vector<Miss>{{1, 1, 1, "x"}, {2, 1, 2, "qq"}}));
  EXPECT_EQ(replay.exercises[1].text, "dog");
  EXPECT_TRUE(replay.exercises[1].misses.empty());
}

TEST(PracticeReplay, KeepErrorsMarksWhereEachCharacterWasTyped) {
  Runner r(JudgeFree, InputMethodText);
  r.add("cat");
  r.type("cxyz\b\b\bat");  // the y lands on t; the z past the end on the last place
  const PracticeReplay replay = r.replay();
  ASSERT_EQ(replay.exercises.size(), 1u);
  EXPECT_EQ(misses_of(replay.exercises[0]), (std::vector<Miss>{{1, 1, 1, "x"}, {2, 1, 2, "yz"}}));
}

TEST(PracticeReplay, KeyInputMarksTheKanaUnitOfTheReading) {
  Runner r(JudgeFree, InputMethodRomaji);
  r.add("電車", "でんしゃ");
  // A wrong o after "sh" stands; the k over it belongs to the same place.
  r.type("dennshok\b\ba");
  const PracticeReplay replay = r.replay();
  ASSERT_EQ(replay.exercises.size(), 1u);
  EXPECT_EQ(replay.exercises[0].text, "電車");
  EXPECT_EQ(replay.exercises[0].reading, "でんしゃ");
  EXPECT_EQ(replay.exercises[0].judged.size(), 4u);
  // しゃ is one unit that starts at place 2 and covers two kana, hence the position and length of 2.
  EXPECT_EQ(misses_of(replay.exercises[0]), (std::vector<Miss>{{2, 2, 2, "ok"}}));
}

TEST(PracticeReplay, StuckPlaceListsEveryRefusedKey) {
  Runner r(JudgeStrict, InputMethodRomaji);
  r.add("ふんおくれ");
  // Before お a single n does not finish ん, so each of the five o is refused at place 1 until the
  // second n arrives.
  r.type("hunooooonokure");
  const PracticeReplay replay = r.replay();
  ASSERT_EQ(replay.exercises.size(), 1u);
  EXPECT_EQ(replay.misses, 5u);
  EXPECT_EQ(misses_of(replay.exercises[0]), (std::vector<Miss>{{1, 1, 5, "ooooo"}}));
}

TEST(PracticeReplay, Arguments) {
  PracticeReplay replay;
  EXPECT_EQ(practice_replay_build(nullptr, &replay), StatusInvalidArgument);
  Runner r(JudgeStrict, InputMethodText);
  EXPECT_EQ(practice_replay_build(r.s.get(), nullptr), StatusInvalidArgument);
  // A session without exercises is a valid one and gives an empty replay.
  EXPECT_EQ(practice_replay_build(r.s.get(), &replay), StatusOk);
  EXPECT_TRUE(replay.exercises.empty());
}

}  // namespace
