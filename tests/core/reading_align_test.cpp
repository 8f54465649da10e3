// Aligning a text with its reading: which part of the text is typed once so
// many kana of the reading are, for the sentences of the built-in files and
// for texts the kana do not fit.
#include "core/reading_align.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"

namespace {

std::string utf8_of(std::span<const std::uint32_t> cps) {
  std::string out;
  for (std::uint32_t cp : cps) {
    char bytes[4];
    out.append(bytes, text_encode_code_point(cp, bytes));
  }
  return out;
}

// The text typed once the reading is typed up to each '|' of `marked`.
std::vector<std::string> done_at_marks(const char* text, const char* marked, bool fits = true) {
  const std::vector<std::uint32_t> t = text_code_points(text);
  std::vector<std::uint32_t> reading;
  std::vector<std::uint32_t> marks;
  for (std::uint32_t cp : text_code_points(marked)) {
    if (cp == '|') {
      marks.push_back(static_cast<std::uint32_t>(reading.size()));
    } else {
      reading.push_back(cp);
    }
  }
  std::vector<std::uint32_t> ends;
  EXPECT_EQ(reading_align(t, reading, ends), fits);
  EXPECT_EQ(ends.size(), t.size());
  std::vector<std::string> out;
  for (std::uint32_t typed : marks) {
    const std::uint32_t done = reading_text_done(ends, typed);
    out.push_back(utf8_of(std::span(t).first(done)));
  }
  return out;
}

TEST(ReadingAlign, KanjiRunsAreTypedWithTheirWholeReading) {
  EXPECT_EQ(done_at_marks("今日はいい天気ですね。", "き|ょう|は|いいて|んき|ですね。|"),
            (std::vector<std::string>{"", "今日", "今日は", "今日はいい", "今日はいい天気",
                                      "今日はいい天気ですね。"}));
  EXPECT_EQ(done_at_marks("石の上にも三年", "いし|のう|え|にもさんね|ん|"),
            (std::vector<std::string>{"石", "石の", "石の上", "石の上にも", "石の上にも三年"}));
  EXPECT_EQ(done_at_marks("駅まで歩いて十分です。", "えき|まであ|る|いてじゅっぷん|です。|"),
            (std::vector<std::string>{"駅", "駅まで", "駅まで歩", "駅まで歩いて十分",
                                      "駅まで歩いて十分です。"}));
}

TEST(ReadingAlign, AKanjiWhoseReadingHoldsTheNextKana) {
  // 物 is もの: the first の of the reading is not yet the text's の.
  EXPECT_EQ(done_at_marks("物の本", "も|の|の|ほん|"),
            (std::vector<std::string>{"", "物", "物の", "物の本"}));
  // ... but where the later の leaves the rest without a reading, 木 is き.
  EXPECT_EQ(done_at_marks("木の下の家", "き|の|した|の|いえ|"),
            (std::vector<std::string>{"木", "木の", "木の下", "木の下の", "木の下の家"}));
}

TEST(ReadingAlign, DigitsAndLettersReadOrWrittenAsThemselves) {
  EXPECT_EQ(done_at_marks("3時です", "さんじ|で|す|"),
            (std::vector<std::string>{"3時", "3時で", "3時です"}));
  EXPECT_EQ(done_at_marks("Aさん", "A|さん|"), (std::vector<std::string>{"A", "Aさん"}));
  EXPECT_EQ(done_at_marks("カタカナ", "かた|かな|"),
            (std::vector<std::string>{"カタ", "カタカナ"}));
}

TEST(ReadingAlign, ATextTheReadingDoesNotFitIsSharedOut) {
  // The reading has no は: the kana are shared out over the text.
  EXPECT_EQ(done_at_marks("今日は", "|きょう|わ|", false),
            (std::vector<std::string>{"", "今日", "今日は"}));
  std::vector<std::uint32_t> ends;
  EXPECT_FALSE(reading_align({}, text_code_points("か"), ends));
  EXPECT_TRUE(ends.empty());
}

}  // namespace
