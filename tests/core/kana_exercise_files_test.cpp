// The built-in Japanese exercise files: every exercise can be typed in romaji
// and in kana input (through its reading where it has kanji), typed through
// the engine by following the guide, and every reading agrees with the kana
// of its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exercise_set.h"
#include "core/kana_matcher.h"
#include "core/kana_text.h"
#include "core/practice_session.h"
#include "core/reading_align.h"
#include "core/romaji_matcher.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> japanese_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(TAPWISE_PROBLEMS_DIR)) {
    if (entry.path().filename().string().ends_with("_ja.txt")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool is_kana(std::uint32_t cp) {
  const std::uint32_t f = kana_fold(cp);
  return (f >= 0x3041 && f <= 0x3096) || f == 0x30FC;
}

// True when the reading is the text with each run of other characters (the
// kanji) read as one or more kana, and the kana and signs of the text kept
// (katakana as hiragana).
bool reading_fits(const std::vector<std::uint32_t>& text, std::size_t i,
                  const std::vector<std::uint32_t>& reading, std::size_t j) {
  if (i == text.size()) return j == reading.size();
  if (is_kana(text[i]) || kana_fold(text[i]) < 0x3000 || text[i] == 0x3001 || text[i] == 0x3002) {
    return j < reading.size() && kana_fold(text[i]) == kana_fold(reading[j]) &&
           reading_fits(text, i + 1, reading, j + 1);
  }
  std::size_t end = i;
  while (end < text.size() && !is_kana(text[end]) && text[end] >= 0x3003) ++end;
  for (std::size_t take = 1; j + take <= reading.size(); ++take) {
    if (!is_kana(reading[j + take - 1])) break;
    if (reading_fits(text, end, reading, j + take)) return true;
  }
  return false;
}

// Types the exercise by pressing the key the guide asks for each time.
void type_by_the_guide(InputMethod method, const Exercise& e,
                       const std::vector<std::uint32_t>& reading) {
  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  ASSERT_EQ(practice_session_set_input_method(s.get(), method), StatusOk);
  ASSERT_EQ(practice_session_add_exercise_with_reading(s.get(), e.code_points, e.length,
                                                       reading.empty() ? nullptr : reading.data(),
                                                       static_cast<std::uint32_t>(reading.size())),
            StatusOk);
  std::uint64_t now = 0;
  for (int guard = 0; guard < 1000 && !practice_session_is_exercise_complete(s.get()); ++guard) {
    const std::uint32_t key = practice_session_next_key(s.get());
    ASSERT_NE(key, 0u);
    ASSERT_EQ(practice_session_feed_key(s.get(), key, now += 100), StatusOk);
  }
  ASSERT_TRUE(practice_session_is_exercise_complete(s.get()));
  SessionResult r;
  practice_session_result(s.get(), &r);
  EXPECT_EQ(r.misses, 0u);
  EXPECT_EQ(r.correct_chars, reading.empty() ? e.length : reading.size());
}

TEST(BuiltInJapaneseExercises, AreTypedInRomajiAndKanaInput) {
  const std::vector<fs::path> files = japanese_files();
  ASSERT_GE(files.size(), 6u);
  int with_readings = 0;
  int typed = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ExerciseSet set;
    ASSERT_EQ(exercise_set_load(&set, file.string().c_str()), StatusOk);
    const bool ascii_only = std::all_of(set.items, set.items + set.count, [](const Exercise& e) {
      return std::all_of(e.code_points, e.code_points + e.length,
                         [](std::uint32_t cp) { return cp < 0x80; });
    });
    for (std::uint32_t i = 0; !ascii_only && i < set.count; ++i) {
      const Exercise& e = set.items[i];
      SCOPED_TRACE(e.text);
      const std::vector<std::uint32_t> text(e.code_points, e.code_points + e.length);
      const std::vector<std::uint32_t> reading =
          e.reading ? text_code_points(e.reading) : std::vector<std::uint32_t>();
      const std::vector<std::uint32_t>& judged = reading.empty() ? text : reading;
      EXPECT_TRUE(romaji_text_typeable(judged));
      EXPECT_TRUE(kana_text_typeable(judged));
      if (!reading.empty()) {
        ++with_readings;
        EXPECT_TRUE(reading_fits(text, 0, reading, 0)) << e.reading;
        std::vector<std::uint32_t> ends;
        EXPECT_TRUE(reading_align(text, reading, ends)) << "the text line is marked as typed";
        EXPECT_TRUE(std::all_of(reading.begin(), reading.end(), [](std::uint32_t cp) {
          return cp < 0x3040 || (cp >= 0x3041 && cp <= 0x309F) || cp == 0x30FC;
        })) << "a reading is written in hiragana";
      } else {
        EXPECT_TRUE(romaji_text_typeable(text)) << "an exercise with kanji needs a reading";
      }
      type_by_the_guide(InputMethodRomaji, e, reading);
      type_by_the_guide(InputMethodKana, e, reading);
      ++typed;
    }
    exercise_set_free(&set);
  }
  EXPECT_GE(with_readings, 54);
  EXPECT_GE(typed, 115);
}

// The check of readings itself: it takes a right reading and refuses wrong ones.
TEST(BuiltInJapaneseExercises, ReadingCheckCatchesSlips) {
  struct Case {
    const char* text;
    const char* reading;
    bool fits;
  };
  const Case cases[] = {
      {"猫に小判", "ねこにこばん", true},
      {"猫に小判", "ねこにこばんだ", true},  // the check cannot know 判 is ばん
      {"猫に小判", "ねこのこばん", false},
      {"猫に小判", "ねこに", false},
      {"お茶とコーヒー、どちら", "おちゃとこーひー、どちら", true},
      {"お茶とコーヒー、どちら", "おちゃとこーひーどちら", false},
      {"今日は", "きょうわ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reading_fits(text_code_points(c.text), 0, text_code_points(c.reading), 0), c.fits)
        << c.text << " / " << c.reading;
  }
}

}  // namespace
