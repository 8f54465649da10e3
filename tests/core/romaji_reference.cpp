// The reference reading of the romaji rules: segments, their spellings and a
// memoised search over the ways to cut a key string into them.
#include "tests/core/romaji_reference.h"

#include <cstring>
#include <map>
#include <tuple>

#include "core/kana_text.h"
#include "core/romaji_table.h"

namespace {

constexpr std::uint32_t kN = 0x3093;    // ん
constexpr std::uint32_t kTsu = 0x3063;  // っ

struct Segment {
  std::string keys;
  std::size_t kana;
  bool single_n;  // the next key must not be a vowel, y, n or '
};

bool may_follow_single_n(char key) {
  return std::strchr("aiueoyn'", key) == nullptr;
}

// The table's spellings at i, and an ASCII character as itself.
std::vector<Segment> table_segments(const std::vector<std::uint32_t>& k, std::size_t i) {
  std::vector<Segment> out;
  if (k[i] >= 0x20 && k[i] < 0x7F) {
    out.push_back({std::string(1, static_cast<char>(k[i])), 1, false});
    return out;
  }
  for (const RomajiEntry& e : romaji_table()) {
    if (e.kana[0] != k[i]) continue;
    const bool pair = e.kana[1] != 0;
    if (pair && (i + 1 >= k.size() || k[i + 1] != e.kana[1])) continue;
    for (int s = 0; s < e.spelling_count; ++s)
      out.push_back({std::string(e.spellings[s]), pair ? 2u : 1u, false});
  }
  return out;
}

std::vector<Segment> segments(const std::vector<std::uint32_t>& k, std::size_t i) {
  std::vector<Segment> out = table_segments(k, i);
  if (k[i] == kN && i + 1 < k.size()) out.push_back({"n", 1, true});
  if (k[i] == kTsu && i + 1 < k.size() && !(k[i + 1] >= 0x20 && k[i + 1] < 0x7F)) {
    for (const Segment& next : table_segments(k, i + 1)) {
      const char c = next.keys[0];
      if (c < 'a' || c > 'z' || std::strchr("aiueonxl", c)) continue;
      out.push_back({c + next.keys, next.kana + 1, false});
      if (next.keys.starts_with("ch")) out.push_back({"t" + next.keys, next.kana + 1, false});
    }
  }
  return out;
}

class Search {
 public:
  Search(const std::vector<std::uint32_t>& kana, const std::string& keys, bool whole)
      : k_(kana), s_(keys), whole_(whole) {}

  // Can keys[j...] be read from kana i on; `after_n`: the first key must
  // follow a single n.
  bool from(std::size_t i, std::size_t j, bool after_n) {
    const auto key = std::make_tuple(i, j, after_n);
    if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
    const bool result = compute(i, j, after_n);
    memo_[key] = result;
    return result;
  }

 private:
  bool compute(std::size_t i, std::size_t j, bool after_n) {
    if (i == k_.size()) return j == s_.size() && !after_n;
    if (j == s_.size() && !whole_ && !after_n) return true;
    for (const Segment& seg : segments(k_, i)) {
      if (after_n && !may_follow_single_n(seg.keys[0])) continue;
      const std::size_t rest = s_.size() - j;
      if (rest < seg.keys.size()) {
        if (!whole_ && rest > 0 && seg.keys.compare(0, rest, s_, j, rest) == 0) return true;
        if (!whole_ && rest == 0) return true;
        continue;
      }
      if (s_.compare(j, seg.keys.size(), seg.keys) != 0) continue;
      if (from(i + seg.kana, j + seg.keys.size(), seg.single_n)) return true;
    }
    return false;
  }

  const std::vector<std::uint32_t>& k_;
  const std::string& s_;
  bool whole_;
  std::map<std::tuple<std::size_t, std::size_t, bool>, bool> memo_;
};

void spell(const std::vector<std::uint32_t>& k, std::size_t i, bool after_n, std::string& so_far,
           std::vector<std::string>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  if (i == k.size()) {
    if (!after_n) out.push_back(so_far);
    return;
  }
  for (const Segment& seg : segments(k, i)) {
    if (after_n && !may_follow_single_n(seg.keys[0])) continue;
    so_far += seg.keys;
    spell(k, i + seg.kana, seg.single_n, so_far, out, limit);
    so_far.resize(so_far.size() - seg.keys.size());
  }
}

}  // namespace

std::vector<std::uint32_t> romaji_reference_fold(const std::vector<std::uint32_t>& text) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t cp : text) out.push_back(kana_fold(cp));
  return out;
}

bool romaji_reference_prefix(const std::vector<std::uint32_t>& kana, const std::string& keys) {
  return Search(kana, keys, false).from(0, 0, false);
}

bool romaji_reference_complete(const std::vector<std::uint32_t>& kana, const std::string& keys) {
  return Search(kana, keys, true).from(0, 0, false);
}

std::vector<std::string> romaji_reference_spellings(const std::vector<std::uint32_t>& kana,
                                                    std::size_t limit) {
  std::vector<std::string> out;
  std::string so_far;
  spell(kana, 0, false, so_far, out, limit);
  return out;
}
