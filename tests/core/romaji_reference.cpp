// The reference reading of the romaji rules: segments, their spellings and a
// memoised search over the ways to cut a key string into them.
#include "tests/core/romaji_reference.h"

#include <cstring>

#include "core/kana_text.h"
#include "core/romaji_table.h"

namespace {

using Segment = RomajiReference::Segment;

constexpr std::uint32_t kN = 0x3093;    // ん
constexpr std::uint32_t kTsu = 0x3063;  // っ

bool is_ascii(std::uint32_t c) {
  return c >= 0x20 && c < 0x7F;
}

bool may_follow_single_n(char key) {
  return std::strchr("aiueoyn'", key) == nullptr;
}

// The table's spellings at i, and an ASCII character as itself.
std::vector<Segment> table_segments(const std::vector<std::uint32_t>& k, std::size_t i) {
  std::vector<Segment> out;
  if (is_ascii(k[i])) {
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

// The table's segments, a single n for ん before more text, and っ with the
// first consonant of the next kana's spelling doubled (or a t before ch).
std::vector<Segment> segments_at(const std::vector<std::uint32_t>& k, std::size_t i) {
  std::vector<Segment> out = table_segments(k, i);
  if (k[i] == kN && i + 1 < k.size()) out.push_back({"n", 1, true});
  if (k[i] == kTsu && i + 1 < k.size() && !is_ascii(k[i + 1])) {
    for (const Segment& next : table_segments(k, i + 1)) {
      const char c = next.keys[0];
      if (c < 'a' || c > 'z' || std::strchr("aiueonxl", c)) continue;
      out.push_back({c + next.keys, next.kana + 1, false});
      if (next.keys.starts_with("ch")) out.push_back({"t" + next.keys, next.kana + 1, false});
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> romaji_reference_fold(const std::vector<std::uint32_t>& text) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t cp : text) out.push_back(kana_fold(cp));
  return out;
}

RomajiReference::RomajiReference(std::vector<std::uint32_t> kana) : kana_(std::move(kana)) {
  for (std::size_t i = 0; i < kana_.size(); ++i) segments_.push_back(segments_at(kana_, i));
}

// Can keys[j...] be read from kana i on (and, for a whole spelling, end
// exactly with the text)? `after_n`: the first key must follow a single n.
// Memoised over (i, j, after_n): 0 unknown, 1 no, 2 yes.
bool RomajiReference::search(const std::string& keys, bool whole) const {
  const std::size_t n = kana_.size();
  const std::size_t m = keys.size();
  std::vector<std::uint8_t> memo((n + 1) * (m + 1) * 2, 0);
  auto from = [&](auto& self, std::size_t i, std::size_t j, bool after_n) -> bool {
    std::uint8_t& known = memo[(i * (m + 1) + j) * 2 + after_n];
    if (known) return known == 2;
    bool result = false;
    if (i == n) {
      result = j == m && !after_n;
    } else if (j == m && !whole && !after_n) {
      result = true;
    } else {
      for (const Segment& seg : segments_[i]) {
        if (after_n && !may_follow_single_n(seg.keys[0])) continue;
        const std::size_t rest = m - j;
        if (rest < seg.keys.size()) {
          if (!whole && seg.keys.compare(0, rest, keys, j, rest) == 0) result = true;
        } else if (keys.compare(j, seg.keys.size(), seg.keys) == 0) {
          result = self(self, i + seg.kana, j + seg.keys.size(), seg.single_n);
        }
        if (result) break;
      }
    }
    known = result ? 2 : 1;
    return result;
  };
  return from(from, 0, 0, false);
}

void RomajiReference::spell(std::size_t i, bool after_n, std::string& so_far,
                            std::vector<std::string>& out, std::size_t limit) const {
  if (out.size() >= limit) return;
  if (i == kana_.size()) {
    if (!after_n) out.push_back(so_far);
    return;
  }
  for (const Segment& seg : segments_[i]) {
    if (after_n && !may_follow_single_n(seg.keys[0])) continue;
    so_far += seg.keys;
    spell(i + seg.kana, seg.single_n, so_far, out, limit);
    so_far.resize(so_far.size() - seg.keys.size());
  }
}

std::vector<std::string> RomajiReference::spellings(std::size_t limit) const {
  std::vector<std::string> out;
  std::string so_far;
  spell(0, false, so_far, out, limit);
  return out;
}
