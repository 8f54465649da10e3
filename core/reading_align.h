// Where the kana reading of an exercise meets its text: the kana, marks and
// punctuation the text writes itself are found in the reading, and each run
// of kanji (or digits, or letters) between them takes the kana between. So
// the text line can be marked as far as its reading is typed: 今日は / きょうは
// marks 今日 once きょう is typed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Fills `ends` (as long as `text`) with, for each character of `text`, the
// number of kana of `reading` typed once it is typed: a character the reading
// repeats ends right after its kana, a run of kanji where the reading of the
// whole run ends. When the text and the reading do not fit together that
// way, the reading is shared out over the text in proportion and the result
// is false. Throws std::bad_alloc.
bool reading_align(std::span<const std::uint32_t> text, std::span<const std::uint32_t> reading,
                   std::vector<std::uint32_t>& ends);

// The number of leading characters of the text typed once `typed` kana of
// the reading are: those whose end is at most `typed`.
std::uint32_t reading_text_done(std::span<const std::uint32_t> ends, std::uint32_t typed) noexcept;
