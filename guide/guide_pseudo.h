// Pronounceable pseudo-words: a letter-sequence model (each letter drawn by
// the two before it, or the one before it where those two never led to an
// allowed letter) trained on a word list, drawn with only the letters a
// lesson's keys can type, and more often those that hold the key a lesson
// needs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "guide/guide_random.h"

class GuidePseudoModel {
 public:
  // How much more often than the model says `letter` is drawn after
  // `previous` (0 at the start of the word): 0 never, 1 as the model says.
  using Weight = std::function<std::uint32_t(std::uint32_t previous, std::uint32_t letter)>;

  // Counts the letter sequences of one word (code points, none of them 0).
  // Throws std::bad_alloc.
  void train(std::span<const std::uint32_t> word);

  // A word of min_length to max_length letters, none of weight 0; empty
  // when the model reaches a letter that no such letter follows before the
  // word is long enough. Throws std::bad_alloc.
  std::vector<std::uint32_t> draw(GuideRandom& random, const Weight& weight,
                                  std::uint32_t min_length, std::uint32_t max_length) const;

  // The same, holding one of the model's two-letter sequences that `start`
  // takes (its first letter 0 for a word's start) and the weight allows,
  // after a drawn beginning of a letter or two half the time: how a key too
  // rare for the model to reach by itself still gets its pseudo-words.
  // Empty when no sequence fits.
  std::vector<std::uint32_t> draw_from(
      GuideRandom& random, const Weight& weight,
      const std::function<bool(std::uint32_t, std::uint32_t)>& start, std::uint32_t min_length,
      std::uint32_t max_length) const;

  bool empty() const noexcept { return bigrams_.empty(); }

 private:
  struct Next {
    std::uint32_t letter;  // 0: the word ends
    std::uint32_t count;
  };
  static void count(std::vector<Next>& nexts, std::uint32_t letter);
  std::vector<std::uint32_t> go_on(GuideRandom& random, const Weight& weight,
                                   std::vector<std::uint32_t> word, std::uint32_t min_length,
                                   std::uint32_t max_length) const;

  std::unordered_map<std::uint64_t, std::vector<Next>> trigrams_;
  std::unordered_map<std::uint32_t, std::vector<Next>> bigrams_;
};
