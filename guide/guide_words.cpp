// Building the word index of an input from a word list.
#include "guide/guide_words.h"

#include <algorithm>
#include <new>

#include "core/kana_text.h"
#include "guide/guide_word_data.h"

namespace {

// Turns a word list into the index that lessons draw from. build splits the list into lines, and
// add_word finds each word's keys, stores it and trains the pseudo-word model with it. Sorting by
// level afterwards makes the words that the first n keys can type a prefix of the list. The sort
// may move words freely, because keys_at points into a separate key array that keeps its order.
constexpr std::uint32_t kLongVowelMark = 0x30FC;  // ー

void add_word(GuideWordIndex& index, std::string_view text, std::uint32_t rank,
              std::vector<std::uint8_t>& keys) {
  // key_count is a single byte, so a word of more than 255 keys is left out too. A word left out
  // also trains nothing.
  if (!guide_word_keys(index.input, text, &keys) || keys.size() > 0xFF) {
    ++index.left_out;
    return;
  }
  GuideWord w{std::string(text),
              static_cast<std::uint32_t>(index.keys.size()),
              static_cast<std::uint8_t>(keys.size()),
              0,
              rank,
              0};
  for (const std::uint8_t k : keys) {
    // Keys 0, 3 and 1 give level 4 and a mask with bits 0, 1 and 3 set.
    w.level = std::max<std::uint8_t>(w.level, k + 1);
    w.mask |= GuideKeyMask{1} << k;
  }
  index.keys.insert(index.keys.end(), keys.begin(), keys.end());
  index.texts.insert(w.text);
  index.words.push_back(std::move(w));
  // Katakana words train the model as kana too, but without the long-vowel
  // mark: a pseudo-word is written in hiragana, where the mark looks foreign.
  std::vector<std::uint32_t> letters = guide_model_letters(index.input, text);
  std::erase(letters, kLongVowelMark);
  if (!letters.empty()) index.model.train(letters);
}

void build(GuideInput input, std::string_view list, GuideWordIndex& index) {
  index.input = input;
  std::vector<std::uint8_t> keys;
  std::uint32_t rank = 0;
  while (!list.empty()) {
    // Without a final line feed find returns npos, and the minimum makes the rest of the list the
    // last line.
    const std::size_t end = std::min(list.find('\n'), list.size());
    const std::string_view line = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    if (!line.empty() && index.texts.count(std::string(line)) == 0)
      add_word(index, line, rank++, keys);
  }
  // Words were added by rising rank, so a stable sort by level alone keeps that order within each
  // level.
  std::stable_sort(index.words.begin(), index.words.end(),
                   [](const GuideWord& a, const GuideWord& b) { return a.level < b.level; });
  const std::size_t total = guide_order(input).keys.size();
  index.typeable.assign(total + 1, 0);
  for (const GuideWord& w : index.words) ++index.typeable[w.level];
  // Running sums turn counts per level into prefix lengths: 0, 3, 2 becomes 0, 3, 5, so two keys
  // type the first 5 words.
  for (std::size_t n = 1; n <= total; ++n) index.typeable[n] += index.typeable[n - 1];
}

}  // namespace

std::vector<std::uint32_t> guide_model_letters(GuideInput input, std::string_view word) {
  std::vector<std::uint32_t> letters = text_code_points(word);
  if (input != GuideInputEnglish) {
    for (std::uint32_t& c : letters) {
      // The long-vowel mark lies above this range and passes through unchanged, which is why
      // add_word removes it itself.
      if (c >= 0x30A1 && c <= 0x30F6) c = kana_fold(c);
    }
  }
  return letters;
}

Status guide_word_index_build_from(GuideInput input, std::string_view list,
                                   GuideWordIndex* out) noexcept {
  if (out == nullptr) return StatusInvalidArgument;
  try {
    GuideWordIndex index;
    build(input, list, index);
    *out = std::move(index);
    return StatusOk;
  } catch (const std::bad_alloc&) {
    *out = GuideWordIndex{};
    return StatusOutOfMemory;
  }
}

Status guide_word_index_build(GuideInput input, GuideWordIndex* out) noexcept {
  const std::string_view list =
      input == GuideInputEnglish
          ? std::string_view(kGuideEnglishWordText, kGuideEnglishWordBytes)
          : std::string_view(kGuideJapaneseWordText, kGuideJapaneseWordBytes);
  return guide_word_index_build_from(input, list, out);
}
