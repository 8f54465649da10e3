// The letter-sequence model of pseudo-words.
#include "guide/guide_pseudo.h"

#include <algorithm>

namespace {

// Trains and samples a letter chain. Training counts which letter followed each pair of letters
// and each single letter, with 0 standing for both the word's start and its end. draw and
// draw_from both finish in go_on, which extends a word letter by letter from these counts. Drawing
// leaves the tables unchanged but advances the caller's GuideRandom, so the order of draws affects
// the words that come out.
std::uint64_t pair_key(std::uint32_t first, std::uint32_t second) noexcept {
  return (static_cast<std::uint64_t>(first) << 32) | second;
}

}  // namespace

void GuidePseudoModel::count(std::vector<Next>& nexts, std::uint32_t letter) {
  for (Next& n : nexts) {
    if (n.letter == letter) {
      ++n.count;
      return;
    }
  }
  nexts.push_back({letter, 1});
}

void GuidePseudoModel::train(std::span<const std::uint32_t> word) {
  std::uint32_t first = 0, second = 0;
  // Runs one step past the last letter to record the end. The word "ab" counts a after (0, 0), b
  // after (0, a) and 0 after (a, b).
  for (std::size_t i = 0; i <= word.size(); ++i) {
    const std::uint32_t letter = i < word.size() ? word[i] : 0;
    count(trigrams_[pair_key(first, second)], letter);
    count(bigrams_[second], letter);
    first = second;
    second = letter;
  }
}

std::vector<std::uint32_t> GuidePseudoModel::draw(GuideRandom& random, const Weight& weight,
                                                  std::uint32_t min_length,
                                                  std::uint32_t max_length) const {
  return go_on(random, weight, {}, min_length, max_length);
}

std::vector<std::uint32_t> GuidePseudoModel::draw_from(
    GuideRandom& random, const Weight& weight,
    const std::function<bool(std::uint32_t, std::uint32_t)>& start, std::uint32_t min_length,
    std::uint32_t max_length) const {
  struct Start {
    std::uint32_t first, second, count;
  };
  std::vector<Start> starts;
  std::uint32_t total = 0;
  for (const auto& [first, nexts] : bigrams_) {
    // A first of 0 is the word's start and not a letter, so it has no weight to check.
    if (first != 0 && weight(0, first) == 0) continue;
    for (const Next& n : nexts) {
      if (n.letter == 0 || !start(first, n.letter) || weight(first, n.letter) == 0) continue;
      starts.push_back({first, n.letter, n.count});
      total += n.count;
    }
  }
  if (starts.empty() || max_length < 2) return {};
  // The map's order differs between builds: sort, so that a seed gives one word.
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  // Weighted pick: with counts 3 and 2 the total is 5, so 0 to 2 take the first start and 3 to 4
  // the second.
  std::uint32_t pick = random.below(total);
  const Start* chosen = &starts.back();
  for (const Start& s : starts) {
    if (pick < s.count) {
      chosen = &s;
      break;
    }
    pick -= s.count;
  }
  std::vector<std::uint32_t> word;
  // The letters the chosen sequence takes up. A drawn beginning may use only what max_length
  // leaves beside them.
  const std::uint32_t fixed = chosen->first != 0 ? 2 : 1;
  if (max_length > fixed && random.below(2) == 0) {
    word = go_on(random, weight, {}, 1, std::min<std::uint32_t>(2, max_length - fixed));
  }
  if (chosen->first != 0) word.push_back(chosen->first);
  word.push_back(chosen->second);
  if (word.size() > max_length) return {};
  return go_on(random, weight, std::move(word), min_length, max_length);
}

std::vector<std::uint32_t> GuidePseudoModel::go_on(GuideRandom& random, const Weight& weight,
                                                   std::vector<std::uint32_t> word,
                                                   std::uint32_t min_length,
                                                   std::uint32_t max_length) const {
  std::vector<Next> options;
  // Restores the two-letter context of a word already begun; a letter it does not have yet counts
  // as 0.
  std::uint32_t first = word.size() >= 2 ? word[word.size() - 2] : 0;
  std::uint32_t second = word.empty() ? 0 : word.back();
  auto gather = [&](const auto& table, auto key) {
    options.clear();
    const auto it = table.find(key);
    if (it == table.end()) return;
    const auto length = static_cast<std::uint32_t>(word.size());
    for (const Next& n : it->second) {
      if (n.letter == 0) {
        // The end is offered only from min_length on, and letters only below max_length, so a full
        // word can do nothing but end.
        if (length >= min_length) options.push_back(n);
      } else if (length < max_length) {
        const std::uint32_t w = weight(second, n.letter);
        // The weight multiplies the trained count: a count of 4 with weight 3 enters the draw as
        // 12.
        if (w != 0) options.push_back({n.letter, n.count * w});
      }
    }
  };
  for (;;) {
    gather(trigrams_, pair_key(first, second));
    if (options.empty()) gather(bigrams_, second);
    // A full word whose last letter never ended a training word also arrives here and is returned
    // as it stands. Only a dead end below min_length gives an empty result.
    if (options.empty()) return word.size() >= min_length ? word : std::vector<std::uint32_t>{};
    std::uint32_t total = 0;
    for (const Next& n : options) total += n.count;
    std::uint32_t pick = random.below(total);
    std::uint32_t letter = options.back().letter;
    for (const Next& n : options) {
      if (pick < n.count) {
        letter = n.letter;
        break;
      }
      pick -= n.count;
    }
    if (letter == 0) return word;
    word.push_back(letter);
    first = second;
    second = letter;
  }
}
