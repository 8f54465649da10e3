// Romaji input judged key by key: a kana text, the spelling the learner has
// chosen so far among all the spellings of the romaji table, and a guide that
// follows that choice. Every key costs a bounded amount of work, whatever the
// length of the text.
//
// Spelling rules on top of the table (core/romaji_table.h):
// - ん is "nn", "xn" or "n'"; a single "n" is enough when the next key is
//   neither a vowel, y, n nor an apostrophe and starts the next kana. At the
//   end of the text it takes two keys: a single n there would finish the text
//   while the learner may still be doubling it.
// - っ before a kana spelled with a consonant other than n, x or l doubles
//   that consonant (っか "kka"); before "ch" it may also be "t" (っち "tchi").
//   Otherwise it is one of the table's own spellings (xtu, ltu, xtsu, ltsu).
// - A printable ASCII character is typed as itself, case and all.
// The guide shows the keys typed so far as typed and the rest in the preferred
// spelling that agrees with them: for しゃしん it reads "shashinn", and once
// "sy" is typed "syashinn".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/kana_text.h"
#include "core/status.h"

inline constexpr int kRomajiMaxCandidates = 24;
inline constexpr std::uint32_t kRomajiOffChain = 0xFFFFFFFFu;

// One way to spell the kana that start at a position.
enum RomajiCandidateKind : std::uint8_t {
  RomajiPlain,     // a spelling of the table, or an ASCII character typed as itself
  RomajiDoubled,   // っ and the next kana: the next spelling with its first key doubled
  RomajiDoubledT,  // っ and a next spelling that starts with "ch", after a "t"
  RomajiSingleN,   // ん as one n, complete only when the next key allows it
};

inline constexpr int kRomajiMaxCandidateKeys = 5;  // four of the table's and a doubled one

struct RomajiCandidate {
  char key[kRomajiMaxCandidateKeys];  // its keys in order
  std::uint8_t keys;                  // how many
  std::uint8_t kana;                  // number of kana it types
  RomajiCandidateKind kind;
};

// The key at `index` (below keys) of a candidate.
char romaji_candidate_key(const RomajiCandidate& candidate, std::size_t index) noexcept;

// Where the judging stands: the first kana not yet typed, how many keys have
// been typed towards it (the last ones of the typed string) and which of its
// candidates still agree with them.
struct RomajiState {
  std::uint32_t pos;
  std::uint32_t alive;  // bit i: candidate i agrees with the keys typed
  std::uint32_t typed;  // keys typed towards the kana at pos
};

// What Backspace needs to take one accepted key back.
struct RomajiStep {
  std::uint32_t before_pos;  // the state before the key
  std::uint32_t before_alive;
  std::uint32_t pos;  // where the key was recorded
  std::uint8_t before_typed;
  char expected;  // the key the guide asked for
  char key;
};

// One text being typed. Filled by romaji_matcher_load; every member is the
// matcher's own state, read only through the functions below.
struct RomajiMatcher {
  std::vector<std::uint32_t> kana;  // the folded text
  std::vector<std::uint32_t> unit;  // the unit start of each kana
  std::string preferred;            // the whole text in the preferred spelling
  // Offset into `preferred` of each position where one of its spellings
  // starts (and of the end); kRomajiOffChain elsewhere.
  std::vector<std::uint32_t> offset;
  // The still-to-type part of the guide: a few bytes of room, then
  // `preferred`. The keys still to type for the kana in progress are written
  // just before the preferred spelling of the rest.
  std::unique_ptr<char[]> todo;
  std::uint32_t todo_begin = 0;
  std::uint32_t written_begin = 0;  // the bytes of `todo` that hold other than `preferred`
  std::uint32_t written_end = 0;
  std::string typed;  // the accepted keys, the guide's done part
  std::vector<RomajiStep> steps;
  RomajiState state{};
  // The candidates at every position, worked out once when the text is
  // loaded: those at position q are pool[first_candidate[q] ...
  // first_candidate[q + 1]).
  std::vector<RomajiCandidate> pool;
  std::vector<std::uint32_t> first_candidate;
};

// True when every character of the text (folded with kana_fold) can be typed
// in romaji; false for an empty text.
bool romaji_text_typeable(std::span<const std::uint32_t> text) noexcept;

// Fills `out` with the candidates at `pos` of the folded text, the preferred
// first, and returns their number (0 at or past the end).
std::uint32_t romaji_candidates(std::span<const std::uint32_t> kana, std::uint32_t pos,
                                RomajiCandidate out[kRomajiMaxCandidates]) noexcept;

// Makes the matcher judge `text` from its start.
// StatusOk; StatusInvalidArgument (empty or untypeable text, matcher left as
// it was); StatusOutOfMemory (matcher left as it was).
[[nodiscard]] Status romaji_matcher_load(RomajiMatcher* matcher,
                                         std::span<const std::uint32_t> text) noexcept;

// Makes room for one more accepted key, so that the next romaji_matcher_feed
// cannot fail. StatusOk; StatusOutOfMemory (nothing changed).
[[nodiscard]] Status romaji_matcher_reserve(RomajiMatcher* matcher) noexcept;

// Judges one key (the character it types) after a successful reserve. An
// accepted key moves the state on; a refused one changes nothing.
KeyVerdict romaji_matcher_feed(RomajiMatcher* matcher, std::uint32_t key) noexcept;

// Takes the last accepted key back: false when none is left; else *verdict
// and *key (either may be null) receive what was recorded for it.
bool romaji_matcher_back(RomajiMatcher* matcher, KeyVerdict* verdict, std::uint32_t* key) noexcept;

// The number of kana typed completely (a pending single n is not yet).
std::uint32_t romaji_matcher_done(const RomajiMatcher* matcher) noexcept;
bool romaji_matcher_complete(const RomajiMatcher* matcher) noexcept;
// The guide: the keys typed so far and the keys still to type, both valid
// until the matcher changes. The keys typed towards the kana in progress.
std::string_view romaji_matcher_typed(const RomajiMatcher* matcher) noexcept;
std::string_view romaji_matcher_todo(const RomajiMatcher* matcher) noexcept;
std::string_view romaji_matcher_pending(const RomajiMatcher* matcher) noexcept;
// The first key still to type; 0 when the text is done.
std::uint32_t romaji_matcher_next_key(const RomajiMatcher* matcher) noexcept;
