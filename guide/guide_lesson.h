// Guided lessons made from the word list: every word typed with the
// included keys only, most of them holding the focus key, none twice in a
// lesson, with contrast words for the drilled confusions and words holding
// the slow transitions; pseudo-words from the letter-sequence model only
// where the real words run out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guide/guide_state.h"
#include "guide/guide_words.h"

inline constexpr std::uint32_t kGuideLessonLines = 3;
// Words in each line: about 45 characters of English, 15 to 20 kana.
inline constexpr std::uint32_t kGuideEnglishLineWords = 8;
inline constexpr std::uint32_t kGuideJapaneseLineWords = 5;
// At least this share of a lesson's words hold the focus key.
inline constexpr double kGuideFocusShare = 0.7;
// Words drawn for each drilled confusion and each slow transition.
inline constexpr std::uint32_t kGuideDrillWords = 1;

enum GuideWordRole : std::uint8_t {
  GuideRoleFocus,       // holds the focus key
  GuideRoleOther,       // the other included keys, for variety
  GuideRoleConfusion,   // holds both keys of a drilled confusion
  GuideRoleTransition,  // holds a slow transition
};

struct GuideLessonWord {
  std::string text;
  GuideWordRole role;
  bool pseudo;  // made by the letter-sequence model
  bool holds_focus;
};

struct GuideLesson {
  std::vector<GuideLessonWord> words;  // in the order shown
  std::vector<std::string> lines;      // the exercises: their words joined by spaces
  std::vector<std::string> readings;   // each line's kana reading, "" when the line is its own
  std::uint32_t real_focus_words = 0;  // words of the list that the focus key and the set type
};

// The number of words of a lesson of `input`.
std::uint32_t guide_lesson_word_count(GuideInput input) noexcept;

// Builds the next lesson for `state` from `index` (of the same input) with
// the pseudo-random sequence of `seed`. Throws std::bad_alloc.
void guide_lesson_build(const GuideWordIndex& index, const GuideState& state, std::uint64_t seed,
                        GuideLesson* out);

// The lesson as an exercise file: each line, and after two TABs its reading
// when it has one. Throws std::bad_alloc.
std::string guide_lesson_file(const GuideLesson& lesson);
