// Aligning an exercise's text with its kana reading.
#include "core/reading_align.h"

#include <algorithm>

#include "core/kana_text.h"

namespace {

// Steps the search may take before it gives up and shares the reading out:
// enough for any real sentence, bounded for texts made to defeat it.
constexpr std::uint32_t kSearchBudget = 200000;

// A character the reading writes as it is: kana, the long-vowel mark,
// Japanese punctuation and ASCII punctuation or space. Kanji, digits and
// letters may be read otherwise.
bool written_in_reading(std::uint32_t folded) noexcept {
  if (folded >= 0x3041 && folded <= 0x309C) return true;  // hiragana, ゛, ゜
  if (folded >= 0x3000 && folded <= 0x303F) return true;  // 、。「」 and the like
  if (folded == 0x30FB || folded == 0x30FC) return true;  // ・ ー
  if (folded >= 0x80) return false;
  const std::uint32_t lower = folded | 0x20;
  return !(folded >= '0' && folded <= '9') && !(lower >= 'a' && lower <= 'z');
}

class Aligner {
 public:
  Aligner(std::span<const std::uint32_t> text, std::span<const std::uint32_t> reading,
          std::vector<std::uint32_t>& ends)
      : text_(text), reading_(reading), ends_(ends) {
    failed_.assign((text.size() + 1) * (reading.size() + 1), false);
  }

  // Aligns text[i...] with reading[r...]; fills ends_ for the part aligned.
  bool align(std::size_t i, std::size_t r) {
    if (i == text_.size()) return r == reading_.size();
    if (r > reading_.size() || failed_[index(i, r)] || ++steps_ > kSearchBudget) return false;
    const std::uint32_t t = kana_fold(text_[i]);
    const bool same = r < reading_.size() && kana_fold(reading_[r]) == t;
    if (same && try_at(i, i + 1, r + 1)) return true;
    if (!written_in_reading(t) && align_run(i, r)) return true;
    failed_[index(i, r)] = true;
    return false;
  }

 private:
  std::size_t index(std::size_t i, std::size_t r) const noexcept {
    return i * (reading_.size() + 1) + r;
  }

  // text[i...j) ends at reading position `end`, and the rest aligns.
  bool try_at(std::size_t i, std::size_t j, std::size_t end) {
    if (!align(j, end)) return false;
    std::fill(ends_.begin() + static_cast<std::ptrdiff_t>(i),
              ends_.begin() + static_cast<std::ptrdiff_t>(j), static_cast<std::uint32_t>(end));
    return true;
  }

  // The run of characters from i that the reading may read otherwise takes
  // at least one kana, and the longest reading first: in 物の本 (もののほん)
  // the run 物 is もの, not も. A longer reading that leaves the rest without
  // its kana gives way to a shorter one.
  bool align_run(std::size_t i, std::size_t r) {
    std::size_t j = i;
    while (j < text_.size() && !written_in_reading(kana_fold(text_[j]))) ++j;
    for (std::size_t end = reading_.size(); end > r; --end)
      if (fits_before(j, end) && try_at(i, j, end)) return true;
    return false;
  }

  // A run ending at reading position `end` must meet the next character of
  // the text there (or the end of both).
  bool fits_before(std::size_t j, std::size_t end) const noexcept {
    if (j == text_.size()) return end == reading_.size();
    return end < reading_.size() && kana_fold(reading_[end]) == kana_fold(text_[j]);
  }

  std::span<const std::uint32_t> text_;
  std::span<const std::uint32_t> reading_;
  std::vector<std::uint32_t>& ends_;
  std::vector<bool> failed_;
  std::uint32_t steps_ = 0;
};

}  // namespace

bool reading_align(std::span<const std::uint32_t> text, std::span<const std::uint32_t> reading,
                   std::vector<std::uint32_t>& ends) {
  ends.assign(text.size(), static_cast<std::uint32_t>(reading.size()));
  if (text.empty()) return reading.empty();
  Aligner aligner(text, reading, ends);
  if (aligner.align(0, 0)) return true;
  for (std::size_t i = 0; i < text.size(); ++i)
    ends[i] = static_cast<std::uint32_t>((i + 1) * reading.size() / text.size());
  return false;
}

std::uint32_t reading_text_done(std::span<const std::uint32_t> ends, std::uint32_t typed) noexcept {
  return static_cast<std::uint32_t>(std::upper_bound(ends.begin(), ends.end(), typed) -
                                    ends.begin());
}
