// The word lists of guided lessons, generated at build time from Debian's
// SCOWL and IPA dictionary packages (guide/make_word_data.py): one word a
// line, each ended by a line feed, the most common first.
#pragma once

#include <cstddef>
#include <cstdint>

// English: lower-case a-z words; the first kGuideEnglishCommonCount are
// SCOWL's most common size level.
extern const char kGuideEnglishWordText[];
extern const std::size_t kGuideEnglishWordBytes;
extern const std::uint32_t kGuideEnglishWordCount;
extern const std::uint32_t kGuideEnglishCommonCount;

// Japanese: words in hiragana, or in katakana where they are written so.
extern const char kGuideJapaneseWordText[];
extern const std::size_t kGuideJapaneseWordBytes;
extern const std::uint32_t kGuideJapaneseWordCount;
