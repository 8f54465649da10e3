// The guided lesson's notice as the learner reads it: its sentences apart
// in English, and the made-up words counted in the right form.
#include <gtest/gtest.h>

#include <string>

#include "app/guide_text.h"

namespace {

// Builds the smallest plan the notice needs: two included keys, one real word and `made_up`
// made-up ones. The focus is left at its default, which the expected texts show to be the first
// key, f, so the order of the keys matters.
GuidePlan plan_with_made_up_words(int made_up) {
  GuidePlan plan;
  plan.state.input = GuideInputEnglish;
  for (const std::uint32_t key : {'f', 'j'}) {
    GuideKey k{};
    k.key = key;
    k.speed = -1;
    plan.state.keys.push_back(k);
  }
  plan.state.included = 2;
  // The third field tells real words from made-up ones: false here, true in the loop below.
  plan.lesson.words.push_back({"fee", GuideRoleFocus, false, true});
  for (int i = 0; i < made_up; ++i)
    plan.lesson.words.push_back({"fjeff" + std::to_string(i), GuideRoleFocus, true, true});
  return plan;
}

// The counts 0, 1 and 3 cover no second sentence, "word is" and "words are".
TEST(GuideLessonNotice, SentencesApartAndTheMadeUpWordsCounted) {
  set_display_language(LanguageEnglish);
  EXPECT_EQ(guide_lesson_notice(plan_with_made_up_words(0)),
            "Guided lesson: words typed with 2 keys, most of them with the focus key f.");
  EXPECT_EQ(guide_lesson_notice(plan_with_made_up_words(1)),
            "Guided lesson: words typed with 2 keys, most of them with the focus key f. Too few "
            "real words fit these keys: 1 pronounceable made-up word is mixed in.");
  EXPECT_EQ(guide_lesson_notice(plan_with_made_up_words(3)),
            "Guided lesson: words typed with 2 keys, most of them with the focus key f. Too few "
            "real words fit these keys: 3 pronounceable made-up words are mixed in.");
  // The notice takes no language argument, so the language is switched before the call.
  set_display_language(LanguageJapanese);
  EXPECT_EQ(guide_lesson_notice(plan_with_made_up_words(3)),
            "ガイド練習：2 キーで打てる単語の練習です。多くの単語に集中キー f "
            "が入っています。このキーで打てる単語が少ないため、読める造語を 3 語混ぜています。");
}

}  // namespace
