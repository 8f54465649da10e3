// Lessons built with fixed random sequences: every word typed with the
// included keys in the chosen input (and the lines typed through the real
// engine by its guide), the focus in most words, no word twice, pseudo-words
// only once the real words run out, drills holding their pairs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/exercise_set.h"
#include "core/practice_session.h"
#include "guide/guide_lesson.h"

namespace {

// Builds lessons from hand-made guide states and checks the words, lines and readings that come
// out. state_of supplies the state, index_of the word index, and guide_lesson_build combines them
// with a seed, so a failing case can be repeated exactly. word_mask works out a word's keys again
// from its text instead of relying on the lesson's own flags. type_through_engine takes the
// finished lines on through the file format, the parser and a practice session. The index cache is
// the one piece of state the tests share.
constexpr GuideInput kInputs[] = {GuideInputEnglish, GuideInputRomaji, GuideInputKana};

// Builds the index for an input on first use and keeps it for later calls; an empty word list
// marks one not yet built. The reference stays valid while the tests run. The check is an EXPECT
// because a fatal ASSERT cannot be used in a function that returns a value.
const GuideWordIndex& index_of(GuideInput input) {
  static GuideWordIndex indexes[kGuideInputCount];
  GuideWordIndex& index = indexes[input];
  if (index.words.empty()) {
    EXPECT_EQ(guide_word_index_build(input, &index), StatusOk);
  }
  return index;
}

// A state with `included` keys and the focus on key `focus` (-1: the newest).
GuideState state_of(GuideInput input, std::uint32_t included, int focus = -1) {
  GuideState s;
  // Computing from empty records fills in the key list and the other fields. The count and focus
  // must be overwritten after this call, or it would replace them.
  guide_state_compute(input, RecentKeys{}, GuideSettings{}, 0, &s);
  s.included = included;
  // With 8 keys included, -1 gives focus 7, the last one included. The count must be at least 1,
  // since the subtraction is unsigned.
  s.focus = focus < 0 ? included - 1 : static_cast<std::uint32_t>(focus);
  // The flag on each key is set again to agree with the new count, so the state does not
  // contradict itself.
  for (std::uint32_t i = 0; i < s.keys.size(); ++i) s.keys[i].included = i < included;
  return s;
}

// Gives the word's keys as bits, bit k for key k of the input's order; a key used twice sets its
// bit once.
GuideKeyMask word_mask(GuideInput input, const std::string& word) {
  std::vector<std::uint8_t> keys;
  EXPECT_TRUE(guide_word_keys(input, word, &keys)) << word;
  GuideKeyMask m = 0;
  for (const std::uint8_t k : keys) m |= GuideKeyMask{1} << k;
  return m;
}

// Types every line of the lesson through a practice session in the input,
// pressing the key the guide asks for, and checks that each is included.
void type_through_engine(const GuideState& s, const GuideLesson& lesson) {
  const std::string file = guide_lesson_file(lesson);
  ExerciseSet set;
  ASSERT_EQ(exercise_set_parse(&set, file.data(), file.size()), StatusOk);
  ASSERT_EQ(set.count, lesson.lines.size());
  PracticeSessionPtr session(practice_session_create(JudgeStrict));
  ASSERT_EQ(practice_session_set_input_method(session.get(), guide_input_method(s.input)),
            StatusOk);
  std::uint64_t clock = 1000;
  for (std::uint32_t i = 0; i < set.count; ++i) {
    const Exercise& ex = set.items[i];
    // An exercise without a reading is passed on with an empty one of length 0.
    const std::vector<std::uint32_t> reading =
        ex.reading ? text_code_points(ex.reading) : std::vector<std::uint32_t>{};
    ASSERT_EQ(practice_session_add_exercise_with_reading(
                  session.get(), ex.code_points, ex.length, reading.data(),
                  static_cast<std::uint32_t>(reading.size())),
              StatusOk);
    // The key pressed is the one the session asks for, so finishing the line shows that the guide
    // leads to a complete spelling. The next exercise is added only after this one is complete.
    while (!practice_session_is_exercise_complete(session.get())) {
      const std::uint32_t key = practice_session_next_key(session.get());
      // A space separates words and is not looked up as a lesson key, so it skips the check on
      // included keys but is still fed to the session.
      if (key != ' ') {
        const int k = guide_key_index(s.input, key);
        ASSERT_GE(k, 0) << "key U+" << std::hex << key << " in " << ex.text;
        ASSERT_LT(static_cast<std::uint32_t>(k), s.included) << ex.text;
      }
      clock += 100;
      // English goes in as characters, the two Japanese inputs as keys; the call has to suit the
      // input method set on the session above.
      const Status st = s.input == GuideInputEnglish
                            ? practice_session_feed_char(session.get(), key, clock)
                            : practice_session_feed_key(session.get(), key, clock);
      ASSERT_EQ(st, StatusOk);
    }
  }
  exercise_set_free(&set);
}

TEST(GuideLesson, EveryWordTypedWithTheSetFocusInMostNoRepeats) {
  for (const GuideInput input : kInputs) {
    const GuideWordIndex& index = index_of(input);
    const auto total = static_cast<std::uint32_t>(guide_order(input).keys.size());
    for (std::uint32_t included = guide_order(input).start_count; included <= total;
         included += 3) {
      // Tries the newest key, the first key and one in the middle: with 8 keys included, these are
      // the indices 7, 0 and 4.
      for (int focus : {-1, 0, static_cast<int>(included / 2)}) {
        const GuideState s = state_of(input, included, focus);
        SCOPED_TRACE(std::string(guide_input_tag(input)) + " keys " + std::to_string(included) +
                     " focus " + std::to_string(s.focus));
        GuideLesson lesson;
        guide_lesson_build(index, s, 1000 + included, &lesson);
        ASSERT_EQ(lesson.words.size(), guide_lesson_word_count(input));
        ASSERT_EQ(lesson.lines.size(), kGuideLessonLines);
        // Sets one bit for each included key: 8 keys give 255. A word may have no bit outside this
        // mask.
        const GuideKeyMask included_mask = (GuideKeyMask{1} << included) - 1;
        std::set<std::string> seen;
        std::uint32_t with_focus = 0;
        for (const GuideLessonWord& w : lesson.words) {
          const GuideKeyMask m = word_mask(input, w.text);
          EXPECT_EQ(m & ~included_mask, 0u) << w.text;
          // The shift binds tighter than the &, so this tests the single bit of the focus key.
          EXPECT_EQ(w.holds_focus, (m >> s.focus & 1) != 0) << w.text;
          with_focus += w.holds_focus;
          EXPECT_TRUE(seen.insert(w.text).second) << "repeated: " << w.text;
          EXPECT_EQ(w.pseudo, index.texts.count(w.text) == 0) << w.text;
        }
        // The integer division rounds down: for 24 words the bound is 168 / 10 = 16.
        EXPECT_GE(with_focus, lesson.words.size() * 7 / 10);
        type_through_engine(s, lesson);
      }
    }
  }
}

TEST(GuideLesson, JapaneseLinesShowKatakanaWithTheirReading) {
  const GuideState s = state_of(GuideInputRomaji, 23, 5);
  bool katakana_seen = false;
  // Not every seed need give a katakana line, so up to 19 are tried until one does. The flag
  // checked at the end keeps the test from passing without having compared a reading.
  for (std::uint64_t seed = 1; seed < 20 && !katakana_seen; ++seed) {
    GuideLesson lesson;
    guide_lesson_build(index_of(GuideInputRomaji), s, seed, &lesson);
    for (std::size_t i = 0; i < lesson.lines.size(); ++i) {
      const std::vector<std::uint32_t> cps = text_code_points(lesson.lines[i]);
      const bool katakana = std::any_of(cps.begin(), cps.end(),
                                        [](std::uint32_t c) { return c >= 0x30A1 && c <= 0x30F6; });
      if (!katakana) {
        EXPECT_EQ(lesson.readings[i], "");
        continue;
      }
      katakana_seen = true;
      const std::vector<std::uint32_t> reading = text_code_points(lesson.readings[i]);
      ASSERT_EQ(reading.size(), cps.size());
      for (std::size_t k = 0; k < cps.size(); ++k) {
        // Katakana in this range lies 0x60 above the matching hiragana: ア U+30A2 becomes あ U+3042.
        // Other characters, such as the long mark ー U+30FC, must stay as they are. Comparing by
        // position relies on the equal lengths asserted above.
        EXPECT_EQ(reading[k], cps[k] >= 0x30A1 && cps[k] <= 0x30F6 ? cps[k] - 0x60 : cps[k]);
      }
    }
  }
  EXPECT_TRUE(katakana_seen);
}

TEST(GuideLesson, PseudoWordsOnlyOnceTheRealWordsRunOut) {
  // The built-in list has enough words for the start set: no pseudo-word.
  for (const GuideInput input : kInputs) {
    const GuideState s = state_of(input, guide_order(input).start_count);
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      GuideLesson lesson;
      guide_lesson_build(index_of(input), s, seed, &lesson);
      for (const GuideLessonWord& w : lesson.words) EXPECT_FALSE(w.pseudo) << w.text;
    }
  }
  // The start set has hardly any English word with j: all of them come
  // first, pseudo-words with j after them.
  {
    const GuideState s = state_of(GuideInputEnglish, 8, 1);
    GuideLesson lesson;
    guide_lesson_build(index_of(GuideInputEnglish), s, 11, &lesson);
    ASSERT_LT(lesson.real_focus_words, 10u);
    std::uint32_t real_j = 0, pseudo = 0;
    for (const GuideLessonWord& w : lesson.words) {
      if (w.pseudo) {
        ++pseudo;
        EXPECT_TRUE(w.holds_focus) << w.text;
      } else {
        // Real words without the focus are left out of both counts, so the sum below covers just
        // the words that hold j.
        real_j += w.holds_focus;
      }
    }
    EXPECT_EQ(real_j, lesson.real_focus_words);
    // 70 % of 24 is 16.8, rounded up to 17. If the list gave 4 real words with j, 13 pseudo-words
    // would have to make up the rest.
    EXPECT_EQ(real_j + pseudo, 17u);  // 70 % of 24
  }
  // A list of seven words, four with the focus f: all seven are used, then
  // pseudo-words from a model of those seven words fill what they can.
  GuideWordIndex small;
  ASSERT_EQ(guide_word_index_build_from(GuideInputEnglish,
                                        "fad\nfall\nflask\nsad\nlad\nask\nfeed\n", &small),
            StatusOk);
  ASSERT_EQ(small.words.size(), 7u);
  GuideState s = state_of(GuideInputEnglish, 8, 0);
  GuideLesson lesson;
  guide_lesson_build(small, s, 7, &lesson);
  EXPECT_EQ(lesson.real_focus_words, 4u);  // fad fall flask feed
  std::set<std::string> real;
  std::uint32_t pseudo = 0, with_focus = 0;
  for (const GuideLessonWord& w : lesson.words) {
    with_focus += w.holds_focus;
    if (w.pseudo) {
      ++pseudo;
      EXPECT_EQ(small.texts.count(w.text), 0u);
    } else {
      real.insert(w.text);
    }
  }
  EXPECT_EQ(real.size(), 7u);
  EXPECT_GT(pseudo, 0u);
  // The set counts a real word once, so this sum matches the lesson's length only if no real word
  // was used twice. The length itself is not fixed here, as so small a list may not fill a whole
  // lesson.
  EXPECT_EQ(lesson.words.size(), real.size() + pseudo);
  EXPECT_GE(with_focus, lesson.words.size() * 7 / 10);
}

TEST(GuideLesson, ConfusionAndTransitionDrillsHoldTheirPairs) {
  struct Case {
    GuideInput input;
    std::uint32_t included;
    GuidePair confusion;
    GuidePair transition;
  } cases[] = {
      {GuideInputEnglish, 14, {'e', 'r', 5, 0}, {'t', 'h', 12, 300}},
      {GuideInputRomaji, 12, {'s', 'h', 5, 0}, {'k', 'a', 12, 300}},
      {GuideInputKana, 22, {U'か', U'き', 5, 0}, {U'し', U'ゅ', 12, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(guide_input_tag(c.input));
    GuideState s = state_of(c.input, c.included, 0);
    // The pairs are put straight into the state, so the drills do not depend on recorded typing.
    s.confusions = {c.confusion};
    s.transitions = {c.transition};
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      GuideLesson lesson;
      guide_lesson_build(index_of(c.input), s, seed, &lesson);
      int confusions = 0, transitions = 0;
      for (const GuideLessonWord& w : lesson.words) {
        std::vector<std::uint8_t> keys;
        ASSERT_TRUE(guide_word_keys(c.input, w.text, &keys));
        const auto has = [&](std::uint32_t key) {
          return std::count(keys.begin(), keys.end(), guide_key_index(c.input, key)) > 0;
        };
        if (w.role == GuideRoleConfusion) {
          ++confusions;
          // A confusion drill needs both keys somewhere in the word, in either order and not
          // necessarily side by side.
          EXPECT_TRUE(has(c.confusion.first) && has(c.confusion.second)) << w.text;
        }
        if (w.role == GuideRoleTransition) {
          ++transitions;
          bool in_a_row = false;
          for (std::size_t i = 1; i < keys.size(); ++i) {
            // A transition drill needs the second key directly after the first, at any place in
            // the word. For t and h, "the" passes but "hat" does not. The keys compared are those
            // typed, not the characters of the word.
            in_a_row |= keys[i - 1] == guide_key_index(c.input, c.transition.first) &&
                        keys[i] == guide_key_index(c.input, c.transition.second);
          }
          EXPECT_TRUE(in_a_row) << w.text;
        }
      }
      // Each lesson must hold exactly one drill of each kind, whatever the seed.
      EXPECT_EQ(confusions, 1);
      EXPECT_EQ(transitions, 1);
    }
  }
}

TEST(GuideLesson, SameSeedSameLessonOtherSeedOtherWords) {
  const GuideState s = state_of(GuideInputEnglish, 16);
  GuideLesson a, b, c;
  guide_lesson_build(index_of(GuideInputEnglish), s, 3, &a);
  guide_lesson_build(index_of(GuideInputEnglish), s, 3, &b);
  guide_lesson_build(index_of(GuideInputEnglish), s, 4, &c);
  // Comparing whole lines covers the order of the words as well as their choice.
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_NE(a.lines, c.lines);
}

}  // namespace
