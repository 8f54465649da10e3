// The replay of a run as the session review shows it: the exercises typed,
// the wrong places marked, what was typed there instead, in both languages.
#include "app/results_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/practice_session.h"
#include "core/text.h"

namespace {

// The encoder writes up to four bytes into the buffer and returns how many it used, and append
// takes that many, so no terminating zero is needed; く adds three bytes, an ASCII letter one.
std::string utf8_of(const std::vector<std::uint32_t>& cps) {
  std::string out;
  for (std::uint32_t cp : cps) {
    char bytes[4];
    out.append(bytes, text_encode_code_point(cp, bytes));
  }
  return out;
}

// The panel's text with the characters of style 1 in [brackets].
std::string marked(const FlowPanel& panel) {
  std::string out;
  for (std::size_t i = 0; i < panel.code_points.size(); ++i) {
    const bool wrong = panel.style_index[i] == 1;
    // Neighbouring wrong characters share one pair of brackets: a bracket opens only where the
    // character before is not wrong. Testing i == 0 first keeps i - 1 from wrapping below zero.
    const bool opens = wrong && (i == 0 || panel.style_index[i - 1] != 1);
    const bool closes =
        wrong && (i + 1 == panel.code_points.size() || panel.style_index[i + 1] != 1);
    if (opens) out += '[';
    out += utf8_of({panel.code_points[i]});
    if (closes) out += ']';
  }
  return out;
}

// Types keys into a fresh strict session with one exercise and returns its replay. An empty
// reading is passed with length 0. The checks are EXPECT because gtest's ASSERT cannot be used in
// a function that returns a value.
PracticeReplay replay_of(InputMethod method, const char* text, const char* reading,
                         const char* keys) {
  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  EXPECT_EQ(practice_session_set_input_method(s.get(), method), StatusOk);
  const std::vector<std::uint32_t> t = text_code_points(text);
  const std::vector<std::uint32_t> r = text_code_points(reading);
  EXPECT_EQ(practice_session_add_exercise_with_reading(
                s.get(), t.data(), static_cast<std::uint32_t>(t.size()), r.data(),
                static_cast<std::uint32_t>(r.size())),
            StatusOk);
  for (std::uint32_t k : text_code_points(keys)) {
    // Text input is fed committed characters; romaji and kana are fed keys, which the session
    // matches against the reading.
    const Status st = method == InputMethodText ? practice_session_feed_char(s.get(), k, 0)
                                                : practice_session_feed_key(s.get(), k, 0);
    EXPECT_EQ(st, StatusOk);
  }
  PracticeReplay replay;
  EXPECT_EQ(practice_replay_build(s.get(), &replay), StatusOk);
  // The session is destroyed on return, so the panel is later built from the replay alone.
  return replay;
}

TEST(ResultsReplay, MarksTheWrongPlacesAndSaysWhatWasTypedThere) {
  FlowPanel panel;
  results_replay_panel(replay_of(InputMethodRomaji, "電車が遅れる", "でんしゃがおくれる",
                                 "denshagao"
                                 "ooo"
                                 "kureru"),
                       LanguageEnglish, panel);
  // The first o after が is お; the three after it are refused where く is
  // asked for.
  EXPECT_EQ(marked(panel),
            "The exercises of this run (the red characters were mistyped)\n"
            "1. 電車が遅れる\n"
            "   でんしゃがお[く]れる\n"
            "Typed instead: く → o×3\n");
  // Style 1 is filled and underlined, so a mistake does not show by text colour alone; the closing
  // line is in style 2.
  EXPECT_EQ(panel.styles.size(), 3u);
  EXPECT_TRUE(panel.styles[1].fill_back && panel.styles[1].underline);
  EXPECT_EQ(panel.style_index.back(), 2);
}

// In "cxat  dog" the x is refused where a is asked for and the second space where d is, so two
// places are marked. The second call reuses the panel and must replace its text. There "hunooon"
// stops after ん, and the untyped おくれ stays unmarked.
TEST(ResultsReplay, TextInputAndAStuckPlaceInJapanese) {
  FlowPanel panel;
  results_replay_panel(replay_of(InputMethodText, "cat dog", "", "cxat  dog"), LanguageJapanese,
                       panel);
  EXPECT_EQ(marked(panel),
            "今回の練習で打った問題（赤い文字で間違えました）\n"
            "1. c[a]t [d]og\n"
            "代わりに打った文字：a → x　d → ␣\n");
  results_replay_panel(replay_of(InputMethodRomaji, "ふんおくれ", "", "hunooon"), LanguageEnglish,
                       panel);
  EXPECT_EQ(marked(panel),
            "The exercises of this run (the red characters were mistyped)\n"
            "1. ふ[ん]おくれ\n"
            "Typed instead: ん → o×3\n");
}

// Only neighbouring equal characters are joined, and a single one gets no count. Runs are counted
// in whole characters, not bytes, as かか゛ shows.
TEST(ResultsReplay, TypedKeysAreShortenedByRuns) {
  EXPECT_EQ(results_replay_typed("o"), "o");
  EXPECT_EQ(results_replay_typed("oooo"), "o×4");
  EXPECT_EQ(results_replay_typed("oowk "), "o×2wk␣");
  EXPECT_EQ(results_replay_typed("かか゛"), "か×2゛");
}

}  // namespace
