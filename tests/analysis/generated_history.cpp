// Generated histories: seeded random typing through the real engine.
#include "tests/analysis/generated_history.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "history/history_record.h"

namespace {

// A SplitMix64 generator: the whole state is one 64-bit counter, so a seed fixes the entire
// sequence of draws and with it the history generated.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  // The top 53 bits, scaled by 2^-53, give a value from 0 up to but not including 1, so p = 0
  // never hits and p = 1 always does.
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

 private:
  std::uint64_t state_;
};

const char* const kAsciiWords[] = {"the quick brown fox", "jumps over", "lazy dogs",
                                   "typing practice",     "keep going", "Home row keys"};
const char* const kKanaWords[] = {"ねこ", "さくら", "きょうは", "しゃしん", "ふぁいる", "がっこう"};

// The result always differs from expected. Hiragana give the next code point, with ん (0x3093)
// going round to あ (0x3042); anything else gives a random lowercase letter, moved on by one if it
// happens to be the right one.
std::uint32_t wrong_for(Random& r, std::uint32_t expected) {
  if (expected >= 0x3041 && expected <= 0x3093) return expected == 0x3093 ? 0x3042 : expected + 1;
  std::uint32_t c = 'a' + r.below(26);
  return c == expected ? (c == 'z' ? 'a' : c + 1) : c;
}

// The time to the next keystroke: mostly steady typing, now and then a pause
// long enough that the analysis leaves it untimed.
std::uint64_t next_gap(Random& r) {
  // Pauses last 3200 to 3999 ms, above kTallyIdleLimitMs; steady gaps last 90 to 449 ms.
  return r.chance(0.03) ? 3200 + r.below(800) : 90 + r.below(360);
}

// Returns void because the gtest ASSERT macros need that. A failed one inside press leaves only
// the lambda, and the guard count still ends the loop.
void type_exercise(PracticeSession* s, Random& r, const GeneratedShape& shape, InputMethod method,
                   std::uint64_t* clock) {
  const JudgeMode judge = practice_session_judge_mode(s);
  for (int guard = 0; guard < 1000 && !practice_session_is_exercise_complete(s); ++guard) {
    const std::uint32_t next = practice_session_next_key(s);
    if (next == 0) break;
    auto press = [&](std::uint32_t key) {
      *clock += next_gap(r);
      const Status st = method == InputMethodText ? practice_session_feed_char(s, key, *clock)
                                                  : practice_session_feed_key(s, key, *clock);
      ASSERT_EQ(st, StatusOk);
    };
    if (r.chance(shape.error_rate)) {
      press(wrong_for(r, next));
      // Free judging lets the wrong character stand, so it is erased before the right one is
      // typed.
      if (judge == JudgeFree) {
        *clock += next_gap(r);
        ASSERT_EQ(practice_session_backspace(s, *clock), StatusOk);
      }
    }
    // Asks the session again, since a key has possibly been fed since next was read.
    press(practice_session_next_key(s));
  }
}

// kind indexes kSets: 0 types the ASCII words and 1 the kana words as text, 2 the kana words
// through romaji keys. Uses EXPECT rather than ASSERT because it returns a value.
std::int64_t record(HistoryStore* store, Random& r, const GeneratedShape& shape,
                    std::int64_t started, std::size_t kind, JudgeMode judge, int exercises) {
  static const char* const kSets[] = {kGeneratedAscii, kGeneratedKana, kGeneratedRomaji};
  const InputMethod method = kind == 2 ? InputMethodRomaji : InputMethodText;
  PracticeSessionPtr session(practice_session_create(judge));
  EXPECT_EQ(practice_session_set_input_method(session.get(), method), StatusOk);
  // One clock runs through all exercises, so times rise over the whole session.
  std::uint64_t clock = 10000;
  for (int i = 0; i < exercises; ++i) {
    const char* text = kind == 0 ? kAsciiWords[r.below(std::size(kAsciiWords))]
                                 : kKanaWords[r.below(std::size(kKanaWords))];
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                            static_cast<std::uint32_t>(cps.size())),
              StatusOk);
    type_exercise(session.get(), r, shape, method, &clock);
  }
  practice_session_finish(session.get(), clock + 200);
  SessionRecordInfo info;
  info.started_unix = started;
  info.set_id = kSets[kind];
  info.genre = kSets[kind];
  info.practice = "free";
  info.input_method = input_method_setting_value(method);
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  // Stays -1 unless the save fills it in.
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store, &info, session.get(), &id), StatusOk);
  return id;
}

}  // namespace

std::vector<GeneratedRun> generate_history(HistoryStore* store, const GeneratedShape& shape) {
  static const char* const kSets[] = {kGeneratedAscii, kGeneratedKana, kGeneratedRomaji};
  // All sessions draw from this one generator, so an added, removed or reordered draw changes
  // everything generated after it.
  Random r(shape.seed);
  std::vector<GeneratedRun> runs;
  auto add = [&](std::int64_t started, std::size_t kind, int exercises) {
    const JudgeMode judge = r.chance(shape.free_judge_share) ? JudgeFree : JudgeStrict;
    const std::int64_t id = record(store, r, shape, started, kind, judge, exercises);
    runs.push_back(
        {id, started, kSets[kind], kind == 2 ? InputMethodRomaji : InputMethodText, judge});
  };
  for (int i = 0; i < shape.sessions; ++i) {
    // A random second within the last shape.days days; days must be at least 1, as below(0) would
    // divide by zero.
    const std::int64_t ago =
        static_cast<std::int64_t>(r.below(static_cast<std::uint32_t>(shape.days) * 86400u));
    // Now and then a run of a few exercises only: shorter than 30 s, or
    // than the 10 s that a comparison needs.
    const int exercises =
        r.chance(0.15) ? 1 + static_cast<int>(r.below(4)) : 8 + static_cast<int>(r.below(20));
    // A short run has 1 to 4 exercises, a normal one 8 to 27.
    add(shape.now - ago, r.below(3), exercises);
  }
  // One session for each day back from now, ten minutes before the same time of day. They follow
  // the random ones, so runs is in order of saving, not of start time.
  for (int d = 0; d < shape.streak_days; ++d) {
    add(shape.now - d * 86400 - 600, r.below(3), 6);
  }
  return runs;
}
