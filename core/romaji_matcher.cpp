// Romaji input judged key by key: the candidates at a position, the state
// machine over them, and the guide written as the state moves.
#include "core/romaji_matcher.h"

#include <algorithm>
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
    out[count++] = {{static_cast<char>(cp)}, 1, 1, RomajiPlain};
    return count;
  }
  const std::uint32_t next = pos + 1 < kana.size() ? kana[pos + 1] : 0;
  for (const RomajiEntry& e : romaji_entries(cp)) {
    if (e.kana[1] != 0 && e.kana[1] != next) continue;
    const auto covered = static_cast<std::uint8_t>(e.kana[1] ? 2 : 1);
    for (int i = 0; i < e.spelling_count && count < kRomajiMaxCandidates; ++i) {
      RomajiCandidate& c = out[count++];
      c = {{}, static_cast<std::uint8_t>(e.spellings[i].size()), covered, RomajiPlain};
      e.spellings[i].copy(c.key, c.keys);
    }
  }
  return count;
}

// っ and the candidate `next` of the kana after it, typed after `first`.
RomajiCandidate doubled(const RomajiCandidate& next, char first,
                        RomajiCandidateKind kind) noexcept {
  RomajiCandidate c{{first},
                    static_cast<std::uint8_t>(next.keys + 1),
                    static_cast<std::uint8_t>(next.kana + 1),
                    kind};
  std::copy(next.key, next.key + next.keys, c.key + 1);
  return c;
}

// っ and the kana after it: the doubled consonants first when the preferred
// spelling of that kana doubles, else the table's own spellings of っ first.
std::uint32_t small_tsu_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                                   RomajiCandidate* out) noexcept {
  RomajiCandidate next[kRomajiMaxCandidates];
  std::uint32_t next_count = 0;
  if (pos + 1 < kana.size() && !is_ascii_key(kana[pos + 1]))
    next_count = plain_candidates(kana, pos + 1, next, 0);
  const bool prefer_doubled = next_count > 0 && doubles_to_small_tsu(next[0].key[0]);
  std::uint32_t count = prefer_doubled ? 0 : plain_candidates(kana, pos, out, 0);
  // Each spelling of the next kana in its own order of preference: doubled,
  // then after a "t" when it starts with "ch" (ccha, tcha, ttya, ccya).
  for (std::uint32_t i = 0; i < next_count && count + 2 <= kRomajiMaxCandidates; ++i) {
    const RomajiCandidate& n = next[i];
    if (doubles_to_small_tsu(n.key[0])) out[count++] = doubled(n, n.key[0], RomajiDoubled);
    if (n.key[0] == 'c' && n.key[1] == 'h') out[count++] = doubled(n, 't', RomajiDoubledT);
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
  const RomajiCandidate single{{'n'}, 1, 1, RomajiSingleN};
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

// The candidates at `pos` (none at the end).
std::span<const RomajiCandidate> candidates_at(const RomajiMatcher* m, std::uint32_t pos) noexcept {
  if (pos >= m->kana.size()) return {};
  return std::span(m->pool).subspan(m->first_candidate[pos],
                                    m->first_candidate[pos + 1] - m->first_candidate[pos]);
}

std::span<const RomajiCandidate> here(const RomajiMatcher* m) noexcept {
  return candidates_at(m, m->state.pos);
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
    const RomajiCandidate& c = here(m)[first];
    for (std::size_t i = m->state.typed; i < c.keys; ++i)
      head[length++] = romaji_candidate_key(c, i);
    q += c.kana;
  }
  const auto n = static_cast<std::uint32_t>(m->kana.size());
  while (q < n && m->offset[q] == kRomajiOffChain) {
    const RomajiCandidate& c = candidates_at(m, q)[0];
    if (length + c.keys > kTodoRoom) break;
    for (std::size_t i = 0; i < c.keys; ++i) head[length++] = romaji_candidate_key(c, i);
    q += c.kana;
  }
  // Never taken (see kTodoRoom); it keeps the writes inside the buffer.
  while (m->offset[q] == kRomajiOffChain) ++q;
  const std::uint32_t end = kTodoRoom + m->offset[q];
  m->todo_begin = end - length;
  std::memcpy(buffer + m->todo_begin, head, length);
  m->written_begin = m->todo_begin;
  m->written_end = end;
}

// After an accepted key: a key the guide asked for leaves the preferred
// spelling as it was, one key on (the candidate it followed is still the
// first alive, and what comes after it is unchanged); another key changes
// the spelling, which is written anew.
void follow_todo(RomajiMatcher* m, bool as_guided) noexcept {
  if (as_guided) {
    ++m->todo_begin;
  } else {
    write_todo(m);
  }
}

// Counts an agreeing key (already added to the typed string): the candidates
// in `agree` stay, and a candidate that the key completes moves on to the
// next kana.
void take_key(RomajiMatcher* m, std::uint32_t agree) noexcept {
  RomajiState& s = m->state;
  ++s.typed;
  s.alive = agree;
  const std::span<const RomajiCandidate> c = here(m);
  for (std::uint32_t bits = agree; bits; bits &= bits - 1) {
    const RomajiCandidate& done = c[std::countr_zero(bits)];
    if (done.keys == s.typed && done.kind != RomajiSingleN) {
      s.pos += done.kana;
      s.typed = 0;
      s.alive = all_alive(static_cast<std::uint32_t>(here(m).size()));
      return;
    }
  }
}

std::uint32_t agreeing(std::span<const RomajiCandidate> c, std::uint32_t alive, std::size_t index,
                       char key) noexcept {
  std::uint32_t agree = 0;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if ((alive >> i & 1) && c[i].keys > index && romaji_candidate_key(c[i], index) == key)
      agree |= 1u << i;
  }
  return agree;
}

RomajiStep step_of(const RomajiState& before, const KeyVerdict& v, char key) noexcept {
  return {before.pos,
          before.alive,
          v.pos,
          static_cast<std::uint8_t>(before.typed),
          static_cast<char>(v.expected),
          key};
}

// Where the key the guide asks for is recorded.
std::uint32_t expected_pos(const RomajiMatcher* m) noexcept {
  const RomajiState& s = m->state;
  const int first = first_alive(m);
  if (first < 0) return s.pos;
  const RomajiCandidate& c = here(m)[first];
  if (s.typed < c.keys) return key_pos(m, c, s.typed, s.pos);
  const std::span<const RomajiCandidate> next = candidates_at(m, s.pos + 1);
  return next.empty() ? s.pos : key_pos(m, next[0], 0, s.pos + 1);
}

}  // namespace

char romaji_candidate_key(const RomajiCandidate& candidate, std::size_t index) noexcept {
  return candidate.key[index];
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
  bool reuse_typed = false;
  bool reuse_steps = false;
  try {
    const auto n = static_cast<std::uint32_t>(text.size());
    fresh.kana.resize(n);
    std::transform(text.begin(), text.end(), fresh.kana.begin(), kana_fold);
    fresh.unit.resize(n);
    kana_unit_starts(fresh.kana, fresh.unit);
    fresh.offset.assign(std::size_t{n} + 1, kRomajiOffChain);
    fresh.preferred.reserve(std::size_t{4} * n);
    fresh.first_candidate.reserve(std::size_t{n} + 1);
    fresh.pool.reserve(std::size_t{3} * n);
    RomajiCandidate c[kRomajiMaxCandidates];
    for (std::uint32_t q = 0; q < n; ++q) {
      fresh.first_candidate.push_back(static_cast<std::uint32_t>(fresh.pool.size()));
      fresh.pool.insert(fresh.pool.end(), c, c + romaji_candidates(fresh.kana, q, c));
    }
    fresh.first_candidate.push_back(static_cast<std::uint32_t>(fresh.pool.size()));
    for (std::uint32_t q = 0; q < n;) {
      const RomajiCandidate& first = candidates_at(&fresh, q)[0];
      fresh.offset[q] = static_cast<std::uint32_t>(fresh.preferred.size());
      for (std::size_t i = 0; i < first.keys; ++i)
        fresh.preferred += romaji_candidate_key(first, i);
      q += first.kana;
    }
    fresh.offset[n] = static_cast<std::uint32_t>(fresh.preferred.size());
    fresh.todo = std::make_unique_for_overwrite<char[]>(kTodoRoom + fresh.preferred.size());
    std::memcpy(fresh.todo.get() + kTodoRoom, fresh.preferred.data(), fresh.preferred.size());
    // The arrays that grow with each key keep the previous text's room when
    // it is enough; new room is taken before anything of the old is given up.
    // No spelling of a kana takes more than four keys, so with room for four
    // keys a kana no key ever needs to make room (Backspace takes keys off).
    const std::size_t most_keys = std::size_t{kRomajiMaxSpellingLength} * n;
    reuse_typed = matcher->typed.capacity() >= most_keys;
    reuse_steps = matcher->steps.capacity() >= most_keys;
    if (!reuse_typed) fresh.typed.reserve(most_keys);
    if (!reuse_steps) fresh.steps.reserve(most_keys);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  if (reuse_typed) {
    fresh.typed = std::move(matcher->typed);
    fresh.typed.clear();
  }
  if (reuse_steps) {
    fresh.steps = std::move(matcher->steps);
    fresh.steps.clear();
  }
  fresh.written_begin = fresh.written_end = kTodoRoom;
  fresh.state.alive = all_alive(static_cast<std::uint32_t>(here(&fresh).size()));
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
  if (!m || romaji_matcher_complete(m)) return {0, 0, false};
  const std::uint32_t expected = romaji_matcher_next_key(m);
  auto refused = [&] { return KeyVerdict{expected_pos(m), expected, false}; };
  if (!is_ascii_key(key)) return refused();
  const char k = static_cast<char>(key);
  RomajiState& s = m->state;

  const std::span<const RomajiCandidate> c = here(m);
  if (const std::uint32_t agree = agreeing(c, s.alive, s.typed, k)) {
    const KeyVerdict v{key_pos(m, c[std::countr_zero(agree)], s.typed, s.pos), expected, true};
    m->steps.push_back(step_of(s, v, k));
    m->typed.push_back(k);
    take_key(m, agree);
    follow_todo(m, key == expected);
    return v;
  }

  // A single n read as ん because of the key after it, which starts the next kana.
  bool single_n_stands = false;
  for (std::uint32_t i = 0; s.typed == 1 && i < c.size(); ++i)
    single_n_stands |= c[i].kind == RomajiSingleN && (s.alive >> i & 1);
  if (!single_n_stands || !follows_single_n(key)) return refused();
  const std::span<const RomajiCandidate> next = candidates_at(m, s.pos + 1);
  const std::uint32_t agree =
      agreeing(next, all_alive(static_cast<std::uint32_t>(next.size())), 0, k);
  if (!agree) return refused();
  const KeyVerdict v{key_pos(m, next[std::countr_zero(agree)], 0, s.pos + 1), expected, true};
  m->steps.push_back(step_of(s, v, k));
  m->typed.push_back(k);
  s = RomajiState{s.pos + 1, 0, 0};
  take_key(m, agree);
  follow_todo(m, key == expected);
  return v;
}

bool romaji_matcher_back(RomajiMatcher* matcher, KeyVerdict* verdict, std::uint32_t* key) noexcept {
  if (!matcher || matcher->steps.empty()) return false;
  const RomajiStep step = matcher->steps.back();
  matcher->steps.pop_back();
  matcher->typed.pop_back();
  matcher->state = {step.before_pos, step.before_alive, step.before_typed};
  write_todo(matcher);
  if (verdict) *verdict = {step.pos, static_cast<unsigned char>(step.expected), true};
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
  if (!matcher) return {};
  const std::string_view typed = matcher->typed;
  return typed.substr(typed.size() - matcher->state.typed);
}

std::uint32_t romaji_matcher_next_key(const RomajiMatcher* matcher) noexcept {
  const std::string_view todo = romaji_matcher_todo(matcher);
  return todo.empty() ? 0 : static_cast<unsigned char>(todo[0]);
}
