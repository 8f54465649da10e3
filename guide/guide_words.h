// The words of guided lessons for one input: each word with the keys that
// type it, the number of keys of the order it needs, and the letter-sequence
// model of pseudo-words trained on the same list. Built once per input and
// read by every lesson.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "guide/guide_keys.h"
#include "guide/guide_pseudo.h"

struct GuideWord {
  std::string text;       // as shown (UTF-8)
  std::uint32_t keys_at;  // its keys: GuideWordIndex::keys[keys_at, keys_at + key_count)
  std::uint8_t key_count;
  std::uint8_t level;  // keys of the order it needs: its highest key index + 1
  std::uint32_t rank;  // its place in the list, the most common first
  GuideKeyMask mask;   // bit i: key i of the order types part of it
};

struct GuideWordIndex {
  GuideInput input = GuideInputEnglish;
  std::vector<GuideWord> words;  // by level, then rank
  std::vector<std::uint8_t> keys;
  // typeable[n]: the number of words (the first ones) that the first n keys
  // of the order type, for n up to the order's length.
  std::vector<std::uint32_t> typeable;
  std::unordered_set<std::string> texts;  // every word, for telling pseudo-words apart
  GuidePseudoModel model;
  std::uint32_t left_out = 0;  // list words that no key sequence of the order types

  std::span<const std::uint8_t> keys_of(const GuideWord& w) const noexcept {
    return {keys.data() + w.keys_at, w.key_count};
  }
};

// Builds the index of `input` from its built-in word list, replacing *out.
// StatusOk; StatusInvalidArgument (null out); StatusOutOfMemory (*out empty).
[[nodiscard]] Status guide_word_index_build(GuideInput input, GuideWordIndex* out) noexcept;

// The same from `list` (UTF-8, one word a line, the most common first).
// Statuses as guide_word_index_build.
[[nodiscard]] Status guide_word_index_build_from(GuideInput input, std::string_view list,
                                                 GuideWordIndex* out) noexcept;

// The letters of a word as the pseudo-word model takes them: Japanese
// katakana as hiragana. Throws std::bad_alloc.
std::vector<std::uint32_t> guide_model_letters(GuideInput input, std::string_view word);
