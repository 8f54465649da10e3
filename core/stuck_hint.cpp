// Explanations for a learner stuck at one place of a kana text, from the
// state of the romaji or kana matcher.
#include "core/stuck_hint.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "core/kana_matcher.h"
#include "core/romaji_matcher.h"

namespace {

// Keys after which a single n would read as な行 or にゃ instead of ん.
bool joins_single_n(std::uint32_t key) noexcept {
  return key != 0 && key < 0x80 && std::strchr("aiueoy", static_cast<int>(key));
}

// Fills a hint bit by bit; what does not fit is left out.
struct HintBuilder {
  StuckHint hint;
  int kana = 0;
  int keys = 0;

  explicit HintBuilder(StuckKind kind) noexcept { hint.kind = kind; }

  void add_kana(std::span<const std::uint32_t> text, std::uint32_t from,
                std::uint32_t count) noexcept {
    for (std::uint32_t i = from; i < from + count && i < text.size(); ++i)
      if (kana < kStuckMaxKana - 1) hint.kana[kana++] = text[i];
  }
  void add_spelling(std::string_view spelling) noexcept {
    for (const char key : spelling)
      if (keys < kStuckMaxKeys - 1) hint.spelling[keys++] = key;
  }
  void add_spelling(const RomajiCandidate& c) noexcept {
    for (std::size_t i = 0; i < c.keys; ++i) add_spelling(std::string_view(&c.key[i], 1));
  }
};

// The candidate the learner is following at the matcher's place: the first
// that agrees with the keys typed towards it, or the preferred one.
const RomajiCandidate& followed(const RomajiMatcher* m, const RomajiCandidate* c) noexcept {
  const std::uint32_t alive = m->state.alive;
  return m->state.typed > 0 && alive ? c[std::countr_zero(alive)] : c[0];
}

// ん typed as one n, followed by a key that makes it the start of the next kana.
bool single_n_taken(const RomajiMatcher* m, std::uint32_t refused_key) noexcept {
  const RomajiState& s = m->state;
  return m->kana[s.pos] == kKanaN && s.typed == 1 && romaji_matcher_pending(m) == "n" &&
         (s.pos + 1 == m->kana.size() || joins_single_n(refused_key));
}

// ん typed as nn, so that the な行 kana after it lost its own n (こんにちは as
// "konnichiha"): the matcher stands at that kana with nothing typed.
bool n_lost_to_n(const RomajiMatcher* m, const RomajiCandidate& preferred,
                 std::uint32_t refused_key) noexcept {
  const RomajiState& s = m->state;
  const std::string_view typed = romaji_matcher_typed(m);
  return s.typed == 0 && s.pos > 0 && m->kana[s.pos - 1] == kKanaN && typed.ends_with("nn") &&
         preferred.key[0] == 'n' && joins_single_n(refused_key);
}

StuckHint double_n(std::span<const std::uint32_t> text, std::uint32_t n_pos,
                   const RomajiCandidate& next) noexcept {
  HintBuilder b(StuckDoubleN);
  b.add_kana(text, n_pos, 1 + next.kana);
  b.add_spelling("nn");
  b.add_spelling(next);
  return b.hint;
}

StuckHint small_tsu(const RomajiMatcher* m, std::span<const std::uint32_t> text,
                    const RomajiCandidate* c, std::uint32_t count) noexcept {
  HintBuilder b(StuckSmallTsu);
  const RomajiCandidate* shown = &c[0];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (c[i].kind == RomajiDoubled || c[i].kind == RomajiDoubledT) {
      shown = &c[i];
      break;
    }
  }
  b.add_kana(text, m->state.pos, shown->kana);
  b.add_spelling(*shown);
  return b.hint;
}

}  // namespace

StuckHint stuck_hint_romaji(const RomajiMatcher* matcher, std::span<const std::uint32_t> text,
                            std::uint32_t refused_key) noexcept {
  const RomajiMatcher* m = matcher;
  if (!m || romaji_matcher_complete(m)) return {};
  if (text.size() != m->kana.size()) text = m->kana;
  if (refused_key == ' ' && romaji_matcher_next_key(m) != ' ') return HintBuilder(StuckSpace).hint;
  const std::uint32_t pos = m->state.pos;
  RomajiCandidate c[kRomajiMaxCandidates];
  const std::uint32_t count = romaji_candidates(m->kana, pos, c);
  if (count == 0) return {};
  if (single_n_taken(m, refused_key)) {
    if (pos + 1 == m->kana.size()) {
      HintBuilder b(StuckFinalN);
      b.add_kana(text, pos, 1);
      b.add_spelling("nn");
      return b.hint;
    }
    RomajiCandidate next[kRomajiMaxCandidates];
    if (romaji_candidates(m->kana, pos + 1, next) > 0) return double_n(text, pos, next[0]);
  }
  if (n_lost_to_n(m, c[0], refused_key)) return double_n(text, pos - 1, c[0]);
  if (m->kana[pos] == kKanaSmallTsu) return small_tsu(m, text, c, count);
  const RomajiCandidate& shown = followed(m, c);
  HintBuilder b(StuckSpelling);
  b.add_kana(text, pos, shown.kana);
  b.add_spelling(shown);
  return b.hint;
}

StuckHint stuck_hint_kana(const KanaMatcher* matcher, std::span<const std::uint32_t> text,
                          std::uint32_t refused_key) noexcept {
  const KanaMatcher* m = matcher;
  if (!m || kana_matcher_complete(m) || m->first_key.empty()) return {};
  const std::uint32_t expected = kana_matcher_next_key(m);
  if (kana_fold(refused_key) == ' ' && expected != ' ') return HintBuilder(StuckSpace).hint;
  const std::uint32_t at = kana_matcher_done(m);
  if (at + 1 >= m->first_key.size()) return {};
  HintBuilder b(StuckKanaKeys);
  if (text.size() + 1 == m->first_key.size()) {
    b.add_kana(text, at, 1);
  } else {
    b.hint.kana[0] = m->keys[m->first_key[at]];
  }
  for (std::uint32_t k = m->first_key[at], i = 0; k < m->first_key[at + 1] && i < 2; ++k, ++i)
    b.hint.keys[i] = m->keys[k];
  return b.hint;
}
