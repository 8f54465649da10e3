// Romaji input judged key by key: the candidates at a position, the state
// machine over them, and the guide written as the state moves.
#include "core/romaji_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "core/romaji_table.h"

namespace {

// Room before the preferred spelling in the guide buffer for the keys of the
// kana in progress: the rest of one candidate and at most one more spelling
// (a chain of greedy spellings from any position meets the one from the start
// within one spelling), each at most four keys plus a doubled consonant.
constexpr std::uint32_t kTodoRoom = 32;

constexpr std::array<char, 95> kAsciiKeys = [] {
  std::array<char, 95> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<char>(0x20 + i);
  return keys;
}();

bool is_ascii_key(std::uint32_t cp) noexcept {
  return cp >= 0x20 && cp < 0x7F;
}

// Consonants whose doubling the input methods read as っ.
bool doubles_to_small_tsu(char key) noexcept {
  return key >= 'a' && key <= 'z' && !std::strchr("aiueonxl", key);
}

// Keys after which a single n still reads as ん.
bool follows_single_n(std::uint32_t key) noexcept {
  return key != 0 && !std::strchr("aiueoyn'", static_cast<int>(key));
}

std::uint32_t all_alive(std::uint32_t count) noexcept {
  return count >= 32 ? ~0u : (1u << count) - 1;
}

// The table's candidates at `pos` and an ASCII character's own key; appends
// to out[count...] and returns the new count.
std::uint32_t plain_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                               RomajiCandidate* out, std::uint32_t count) noexcept {
  const std::uint32_t cp = kana[pos];
  if (is_ascii_key(cp)) {
    out[count++] = {std::string_view(&kAsciiKeys[cp - 0x20], 1), 1, 1, RomajiPlain};
    return count;
  }
  const std::uint32_t next = pos + 1 < kana.size() ? kana[pos + 1] : 0;
  for (const RomajiEntry& e : romaji_entries(cp)) {
    if (e.kana[1] != 0 && e.kana[1] != next) continue;
    const auto covered = static_cast<std::uint8_t>(e.kana[1] ? 2 : 1);
    for (int i = 0; i < e.spelling_count && count < kRomajiMaxCandidates; ++i) {
      out[count++] = {e.spellings[i], static_cast<std::uint8_t>(e.spellings[i].size()), covered,
                      RomajiPlain};
    }
  }
  return count;
}

// っ and the kana after it: the doubled consonants first when the preferred
// spelling of that kana doubles, else the table's own spellings of っ first.
std::uint32_t small_tsu_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                                   RomajiCandidate* out) noexcept {
  RomajiCandidate next[kRomajiMaxCandidates];
  std::uint32_t next_count = 0;
  if (pos + 1 < kana.size() && !is_ascii_key(kana[pos + 1]))
    next_count = plain_candidates(kana, pos + 1, next, 0);
  const bool prefer_doubled = next_count > 0 && doubles_to_small_tsu(next[0].spelling[0]);
  std::uint32_t count = prefer_doubled ? 0 : plain_candidates(kana, pos, out, 0);
  // Each spelling of the next kana in its own order of preference: doubled,
  // then after a "t" when it starts with "ch" (ccha, tcha, ttya, ccya).
  for (std::uint32_t i = 0; i < next_count && count + 2 <= kRomajiMaxCandidates; ++i) {
    const RomajiCandidate& n = next[i];
    const auto keys = static_cast<std::uint8_t>(n.keys + 1);
    const auto covered = static_cast<std::uint8_t>(n.kana + 1);
    if (doubles_to_small_tsu(n.spelling[0]))
      out[count++] = {n.spelling, keys, covered, RomajiDoubled};
    if (n.spelling.starts_with("ch")) out[count++] = {n.spelling, keys, covered, RomajiDoubledT};
  }
  return prefer_doubled ? plain_candidates(kana, pos, out, count) : count;
}

// The first key of the preferred spelling at `pos` (below the text's length).
std::uint32_t preferred_first_key(std::span<const std::uint32_t> kana, std::uint32_t pos) noexcept {
  if (kana[pos] == kKanaN) return 'n';
  RomajiCandidate c[kRomajiMaxCandidates];
  return romaji_candidates(kana, pos, c) ? static_cast<unsigned char>(romaji_candidate_key(c[0], 0))
                                         : 0;
}

std::uint32_t n_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                           RomajiCandidate* out) noexcept {
  const RomajiCandidate single{"n", 1, 1, RomajiSingleN};
  if (pos + 1 >= kana.size()) return plain_candidates(kana, pos, out, 0);
  if (follows_single_n(preferred_first_key(kana, pos + 1))) {
    out[0] = single;
    return plain_candidates(kana, pos, out, 1);
  }
  std::uint32_t count = plain_candidates(kana, pos, out, 0);
  out[count++] = single;
  return count;
}

// The kana index a key of `c` (started at `pos`) is recorded under.
std::uint32_t key_pos(const RomajiMatcher* m, const RomajiCandidate& c, std::size_t index,
                      std::uint32_t pos) noexcept {
  const bool doubled = c.kind == RomajiDoubled || c.kind == RomajiDoubledT;
  if (doubled && index == 0) return pos;
  return m->unit[doubled ? pos + 1 : pos];
}

int first_alive(const RomajiMatcher* m) noexcept {
  return m->state.alive ? std::countr_zero(m->state.alive) : -1;
}

void regenerate(RomajiMatcher* m) noexcept {
  m->candidate_count = romaji_candidates(m->kana, m->state.pos, m->candidates);
}

// Writes the keys still to type for the kana in progress just before the
// preferred spelling of the rest, after putting back what the last write
// covered. Bounded work: one candidate and at most one more spelling.
void write_todo(RomajiMatcher* m) noexcept {
  char* buffer = m->todo.get();
  for (std::uint32_t i = std::max(m->written_begin, kTodoRoom); i < m->written_end; ++i)
    buffer[i] = m->preferred[i - kTodoRoom];
  char head[kTodoRoom];
  std::uint32_t length = 0;
  std::uint32_t q = m->state.pos;
  const int first = first_alive(m);
  if (m->state.typed > 0 && first >= 0) {
    const RomajiCandidate& c = m->candidates[first];
    for (std::size_t i = m->state.typed; i < c.keys; ++i)
      head[length++] = romaji_candidate_key(c, i);
    q += c.kana;
  }
  const auto n = static_cast<std::uint32_t>(m->kana.size());
  RomajiCandidate next[kRomajiMaxCandidates];
  while (q < n && m->offset[q] == kRomajiOffChain && romaji_candidates(m->kana, q, next) > 0 &&
         length + next[0].keys <= kTodoRoom) {
    for (std::size_t i = 0; i < next[0].keys; ++i)
      head[length++] = romaji_candidate_key(next[0], i);
    q += next[0].kana;
  }
  // Never taken (see kTodoRoom); it keeps the writes inside the buffer.
  while (m->offset[q] == kRomajiOffChain) ++q;
  const std::uint32_t end = kTodoRoom + m->offset[q];
  m->todo_begin = end - length;
  std::memcpy(buffer + m->todo_begin, head, length);
  m->written_begin = m->todo_begin;
  m->written_end = end;
}

// Records an agreeing key: the candidates in `agree` stay, and a candidate
// that the key completes moves on to the next kana.
void take_key(RomajiMatcher* m, char key, std::uint32_t agree) noexcept {
  RomajiState& s = m->state;
  s.keys[s.typed++] = key;
  s.alive = agree;
  for (std::uint32_t bits = agree; bits; bits &= bits - 1) {
    const RomajiCandidate& c = m->candidates[std::countr_zero(bits)];
    if (c.keys == s.typed && c.kind != RomajiSingleN) {
      s.pos += c.kana;
      s.typed = 0;
      regenerate(m);
      s.alive = all_alive(m->candidate_count);
      return;
    }
  }
}

std::uint32_t agreeing(const RomajiCandidate* c, std::uint32_t count, std::uint32_t alive,
                       std::size_t index, char key) noexcept {
  std::uint32_t agree = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if ((alive >> i & 1) && c[i].keys > index && romaji_candidate_key(c[i], index) == key)
      agree |= 1u << i;
  }
  return agree;
}

// Where the key the guide asks for is recorded.
std::uint32_t expected_pos(const RomajiMatcher* m) noexcept {
  const RomajiState& s = m->state;
  const int first = first_alive(m);
  if (first < 0) return s.pos;
  const RomajiCandidate& c = m->candidates[first];
  if (s.typed < c.keys) return key_pos(m, c, s.typed, s.pos);
  RomajiCandidate next[kRomajiMaxCandidates];
  if (romaji_candidates(m->kana, s.pos + 1, next) == 0) return s.pos;
  return key_pos(m, next[0], 0, s.pos + 1);
}

}  // namespace

char romaji_candidate_key(const RomajiCandidate& candidate, std::size_t index) noexcept {
  switch (candidate.kind) {
    case RomajiDoubled:
      return candidate.spelling[index == 0 ? 0 : index - 1];
    case RomajiDoubledT:
      return index == 0 ? 't' : candidate.spelling[index - 1];
    case RomajiPlain:
    case RomajiSingleN:
      break;
  }
  return candidate.spelling[index];
}

bool romaji_text_typeable(std::span<const std::uint32_t> text) noexcept {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(),
                     [](std::uint32_t cp) { return romaji_char_typeable(kana_fold(cp)); });
}

std::uint32_t romaji_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                                RomajiCandidate out[kRomajiMaxCandidates]) noexcept {
  if (pos >= kana.size()) return 0;
  if (kana[pos] == kKanaSmallTsu) return small_tsu_candidates(kana, pos, out);
  if (kana[pos] == kKanaN) return n_candidates(kana, pos, out);
  return plain_candidates(kana, pos, out, 0);
}

Status romaji_matcher_load(RomajiMatcher* matcher, std::span<const std::uint32_t> text) noexcept {
  if (!matcher || !romaji_text_typeable(text)) return StatusInvalidArgument;
  RomajiMatcher fresh;
  try {
    const auto n = static_cast<std::uint32_t>(text.size());
    fresh.kana.resize(n);
    std::transform(text.begin(), text.end(), fresh.kana.begin(), kana_fold);
    fresh.unit.resize(n);
    kana_unit_starts(fresh.kana, fresh.unit);
    fresh.offset.assign(std::size_t{n} + 1, kRomajiOffChain);
    RomajiCandidate c[kRomajiMaxCandidates];
    for (std::uint32_t q = 0; q < n;) {
      romaji_candidates(fresh.kana, q, c);
      fresh.offset[q] = static_cast<std::uint32_t>(fresh.preferred.size());
      for (std::size_t i = 0; i < c[0].keys; ++i) fresh.preferred += romaji_candidate_key(c[0], i);
      q += c[0].kana;
    }
    fresh.offset[n] = static_cast<std::uint32_t>(fresh.preferred.size());
    fresh.todo = std::make_unique_for_overwrite<char[]>(kTodoRoom + fresh.preferred.size());
    std::memcpy(fresh.todo.get() + kTodoRoom, fresh.preferred.data(), fresh.preferred.size());
    fresh.typed.reserve(fresh.preferred.size());
    fresh.steps.reserve(fresh.preferred.size());
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  fresh.written_begin = fresh.written_end = kTodoRoom;
  regenerate(&fresh);
  fresh.state.alive = all_alive(fresh.candidate_count);
  write_todo(&fresh);
  *matcher = std::move(fresh);
  return StatusOk;
}

Status romaji_matcher_reserve(RomajiMatcher* matcher) noexcept {
  if (!matcher) return StatusInvalidArgument;
  try {
    if (matcher->typed.size() == matcher->typed.capacity())
      matcher->typed.reserve(std::max<std::size_t>(16, matcher->typed.capacity() * 2));
    if (matcher->steps.size() == matcher->steps.capacity())
      matcher->steps.reserve(std::max<std::size_t>(16, matcher->steps.capacity() * 2));
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  return StatusOk;
}

KeyVerdict romaji_matcher_feed(RomajiMatcher* matcher, std::uint32_t key) noexcept {
  RomajiMatcher* m = matcher;
  KeyVerdict v{false, 0, 0};
  if (!m || romaji_matcher_complete(m)) return v;
  v.expected = romaji_matcher_next_key(m);
  v.pos = expected_pos(m);
  if (!is_ascii_key(key)) return v;
  const char k = static_cast<char>(key);
  RomajiState& s = m->state;

  if (const std::uint32_t agree =
          agreeing(m->candidates, m->candidate_count, s.alive, s.typed, k)) {
    v.accepted = true;
    v.pos = key_pos(m, m->candidates[std::countr_zero(agree)], s.typed, s.pos);
    m->steps.push_back({s, v, k});
    m->typed.push_back(k);
    take_key(m, k, agree);
    write_todo(m);
    return v;
  }

  // A single n read as ん because of the key after it, which starts the next kana.
  const bool single_n_stands =
      s.typed == 1 &&
      std::any_of(m->candidates, m->candidates + m->candidate_count, [&](const RomajiCandidate& c) {
        return c.kind == RomajiSingleN && (s.alive >> (&c - m->candidates) & 1);
      });
  if (!single_n_stands || !follows_single_n(key)) return v;
  RomajiCandidate next[kRomajiMaxCandidates];
  const std::uint32_t next_count = romaji_candidates(m->kana, s.pos + 1, next);
  const std::uint32_t agree = agreeing(next, next_count, all_alive(next_count), 0, k);
  if (!agree) return v;
  v.accepted = true;
  v.pos = key_pos(m, next[std::countr_zero(agree)], 0, s.pos + 1);
  m->steps.push_back({s, v, k});
  m->typed.push_back(k);
  s = RomajiState{s.pos + 1, 0, 0, {}};
  std::copy(next, next + next_count, m->candidates);
  m->candidate_count = next_count;
  take_key(m, k, agree);
  write_todo(m);
  return v;
}

bool romaji_matcher_back(RomajiMatcher* matcher, KeyVerdict* verdict, std::uint32_t* key) noexcept {
  if (!matcher || matcher->steps.empty()) return false;
  const RomajiStep step = matcher->steps.back();
  matcher->steps.pop_back();
  matcher->typed.pop_back();
  matcher->state = step.before;
  regenerate(matcher);
  write_todo(matcher);
  if (verdict) *verdict = step.verdict;
  if (key) *key = static_cast<unsigned char>(step.key);
  return true;
}

std::uint32_t romaji_matcher_done(const RomajiMatcher* matcher) noexcept {
  return matcher ? matcher->state.pos : 0;
}

bool romaji_matcher_complete(const RomajiMatcher* matcher) noexcept {
  return matcher && !matcher->kana.empty() && matcher->state.pos >= matcher->kana.size();
}

std::string_view romaji_matcher_typed(const RomajiMatcher* matcher) noexcept {
  return matcher ? std::string_view(matcher->typed) : std::string_view();
}

std::string_view romaji_matcher_todo(const RomajiMatcher* matcher) noexcept {
  if (!matcher || !matcher->todo) return {};
  return {matcher->todo.get() + matcher->todo_begin,
          kTodoRoom + matcher->preferred.size() - matcher->todo_begin};
}

std::string_view romaji_matcher_pending(const RomajiMatcher* matcher) noexcept {
  return matcher ? std::string_view(matcher->state.keys, matcher->state.typed) : std::string_view();
}

std::uint32_t romaji_matcher_next_key(const RomajiMatcher* matcher) noexcept {
  const std::string_view todo = romaji_matcher_todo(matcher);
  return todo.empty() ? 0 : static_cast<unsigned char>(todo[0]);
}
