// A reference reading of the romaji rules for the tests and the fuzzer,
// written apart from the matcher: a kana text is a sequence of segments, each
// with its spellings, and a key string is judged by searching the ways to cut
// it into segment spellings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text as the matcher judges it (every character through kana_fold).
std::vector<std::uint32_t> romaji_reference_fold(const std::vector<std::uint32_t>& text);

class RomajiReference {
 public:
  // `kana`: a folded text.
  explicit RomajiReference(std::vector<std::uint32_t> kana);

  // True when `keys` is the start of some spelling of the text (the empty
  // string always is).
  bool prefix(const std::string& keys) const { return search(keys, false); }
  // True when `keys` is a whole spelling of the text.
  bool complete(const std::string& keys) const { return search(keys, true); }
  // Every whole spelling, at most `limit` of them, in no particular order.
  std::vector<std::string> spellings(std::size_t limit) const;

  struct Segment {
    std::string keys;
    std::size_t kana;
    bool single_n;  // ん as one n: the next key must not be a vowel, y, n or '
  };

 private:
  bool search(const std::string& keys, bool whole) const;
  void spell(std::size_t i, bool after_n, std::string& so_far, std::vector<std::string>& out,
             std::size_t limit) const;

  std::vector<std::uint32_t> kana_;
  std::vector<std::vector<Segment>> segments_;  // the segments that start at each kana
};
