// SessionTally: what the keystrokes of one or more sessions amount to (tries,
// errors, confusions and typing time per character, per key and per kana
// unit, and per exercise), and TallyScanner, which builds it event by event.
// Portable and free of SQLite: the recorder, the stored summaries and the
// weak-spot analysis share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tally/grow_array.h"
#include "tally/id_map.h"

enum ErrorPattern : std::uint32_t {
  ErrorPatternCase = 0,     // same ASCII letter, other case
  ErrorPatternWidth = 1,    // full-width against half-width form
  ErrorPatternSkipped = 2,  // typed the next character first
  ErrorPatternExtra = 3,    // repeated the previous character
  ErrorPatternOther = 4,
};
inline constexpr int kErrorPatternCount = 5;

// Classifies one wrong keystroke. previous and next are the code points around
// the expected one in the exercise text, 0 where there is none.
ErrorPattern error_pattern_classify(std::uint32_t expected, std::uint32_t actual,
                                    std::uint32_t previous, std::uint32_t next) noexcept;

// A keystroke that comes this long or longer after the previous one of its
// exercise is a pause, not typing time (the practice clock's idle cap).
inline constexpr std::uint32_t kTallyIdleLimitMs = 3000;

// Exercise texts (and readings) longer than this are read as empty: the
// program never records one a tenth as long (kExerciseMaxCodePoints), so a
// longer one comes from a damaged file, and decoding it at every occurrence
// would hold up the reader for nothing.
inline constexpr std::size_t kTallyTextMaxBytes = 64 * 1024;

// Event kinds as the engine logs them.
inline constexpr std::uint8_t kTallyKindChar = 0;       // a typed character
inline constexpr std::uint8_t kTallyKindBackspace = 1;  // an erase
inline constexpr std::uint8_t kTallyKindKey = 2;        // one key of romaji or kana input

// One logged keystroke, as stored in the events table.
struct TallyEvent {
  std::uint32_t t_ms;
  std::uint32_t problem_seq;
  std::uint32_t pos;
  std::uint32_t expected;
  std::uint32_t actual;
  std::uint8_t kind;
  std::uint8_t correct;
};

// The key a romaji or kana keystroke counts for: a right key for the key
// typed (judged as the matcher judges it: katakana as hiragana, so the key of
// its kana), since the guide shows one spelling and the learner may type
// another ("zi" for the guide's "ji"); a wrong key against the key the guide
// asked for, where the learner was expected to be.
std::uint32_t tally_credited_key(const TallyEvent& e) noexcept;

// The exercise id of a problem_id text: hexadecimal digits, most significant
// first, up to the first other character; 0 for null or empty text.
std::uint64_t tally_exercise_id(const unsigned char* problem_id) noexcept;

// A kana unit or a short key sequence: up to three code points of 21 bits,
// the first in the highest bits, zeros where there are fewer.
using PackedRun = std::uint64_t;
inline constexpr int kPackedRunLength = 3;
// The code points of a run without its zero places; returns their number.
int packed_run_unpack(PackedRun run, std::uint32_t out[kPackedRunLength]) noexcept;

// Counts of one expected character, key or kana unit.
struct TallyItem {
  std::uint64_t key;     // code point, or the PackedRun of a kana unit
  std::int64_t tries;    // counted keystrokes
  std::int64_t errors;   // wrong ones among them
  std::int64_t timed;    // correct first tries with a typing time
  std::int64_t time_ms;  // the sum of those times
};

// How often `expected` (a code point or a kana unit) was typed as `actual`
// (a code point, or for a kana unit the PackedRun of its keys up to the
// wrong one, the last three kept).
struct ConfusionCount {
  std::uint64_t expected;
  std::uint64_t actual;
  std::int64_t count;
};

struct TallyExercise {
  std::uint64_t id;            // the exercise's hash
  std::int64_t first_session;  // session of its first occurrence
  std::uint32_t first_seq;     // its exercise sequence there
  std::int64_t seen;           // occurrences with events
  std::int64_t tries;          // counted keystrokes of both kinds
  std::int64_t errors;
};

// One group of statistics (characters, keys or kana units) with its
// confusions. Adding is by key; entries keep the order of their first add.
class TallyGroup {
 public:
  TallyItem& item(std::uint64_t key);
  void add_item(const TallyItem& counts);
  void add_confusion(std::uint64_t expected, std::uint64_t actual, std::int64_t count);

  const GrowArray<TallyItem>& items() const noexcept { return items_; }
  const GrowArray<ConfusionCount>& confusions() const noexcept { return confusions_; }
  GrowArray<TallyItem>& items() noexcept { return items_; }

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
      return static_cast<std::size_t>(p.first * 0x9e3779b97f4a7c15ull ^ p.second);
    }
  };

  GrowArray<TallyItem> items_;
  IdMap item_map_;
  GrowArray<ConfusionCount> confusions_;
  // Pairs of code points fit one 64-bit key; pairs of kana runs do not.
  IdMap confusion_map_;
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t, PairHash> wide_map_;
};

// Everything counted over a set of sessions. Every add throws std::bad_alloc
// when memory runs out.
class SessionTally {
 public:
  SessionTally() = default;
  SessionTally(const SessionTally&) = delete;
  SessionTally& operator=(const SessionTally&) = delete;

  TallyGroup chars;  // typed characters (kind 0), by expected code point
  TallyGroup keys;   // romaji and kana keys (kind 2), by tally_credited_key
  TallyGroup units;  // kana units of romaji and kana runs, by PackedRun
  std::uint64_t pattern_counts[kErrorPatternCount] = {};

  // The index of exercise `id`; a new one, or an occurrence in an earlier session than
  // the one kept, takes `session` and `seq` as its first occurrence.
  std::uint32_t exercise(std::uint64_t id, std::int64_t session, std::uint32_t seq);
  TallyExercise& exercise_at(std::uint32_t index) noexcept { return exercises_[index]; }
  const GrowArray<TallyExercise>& exercises() const noexcept { return exercises_; }

 private:
  GrowArray<TallyExercise> exercises_;
  IdMap exercise_map_;
};

// Feeds the events of sessions, in log order, into a tally. The rules are
// those of the weak-spot analysis: erases are not counted; in keep-errors
// sessions nothing is counted while a wrong character stands; a character is
// timed when it is correct, counted, and the keystroke before it in the same
// exercise was a correct typed one less than kTallyIdleLimitMs earlier.
class TallyScanner {
 public:
  TallyScanner() = default;
  TallyScanner(const TallyScanner&) = delete;
  TallyScanner& operator=(const TallyScanner&) = delete;

  // Starts a session whose events go to `tally` (the current or the previous
  // period's); the next event begins an exercise.
  void begin_session(std::int64_t session_id, bool free_judge, SessionTally* tally) noexcept;
  // True when an event of exercise `problem_seq` begins a new occurrence:
  // begin_exercise must come before feed then.
  bool begins_exercise(std::uint32_t problem_seq) const noexcept {
    return !in_exercise_ || problem_seq != problem_seq_;
  }
  // `text` is the exercise; `reading` the kana string romaji and kana keys
  // are judged against when it differs from the text (empty otherwise).
  // Either is taken as empty above kTallyTextMaxBytes.
  void begin_exercise(std::uint32_t problem_seq, std::uint64_t exercise_id, std::string_view text,
                      std::string_view reading);
  void feed(const TallyEvent& e);

 private:
  class CodePoints {
   public:
    void decode(std::string_view bytes);
    std::uint32_t at(std::int64_t pos) const noexcept {
      return pos >= 0 && pos < length_ ? data_[static_cast<std::size_t>(pos)] : 0;
    }
    std::int64_t length() const noexcept { return length_; }

   private:
    std::unique_ptr<std::uint32_t[]> data_;
    std::size_t capacity_ = 0;
    std::int64_t length_ = 0;
  };

  void typed(const TallyEvent& e);
  void count_char(const TallyEvent& e, TallyExercise& ex, bool timed);
  void count_key(const TallyEvent& e, TallyExercise& ex, bool timed);
  PackedRun unit_at(std::uint32_t pos);

  SessionTally* tally_ = nullptr;
  std::int64_t session_id_ = 0;
  bool free_judge_ = false;
  bool in_exercise_ = false;
  std::uint32_t problem_seq_ = 0;
  std::uint32_t exercise_index_ = 0;
  std::int64_t pending_errors_ = 0;
  // The keystroke before, in this exercise occurrence.
  bool has_previous_ = false;
  bool previous_typed_correct_ = false;
  std::uint32_t previous_t_ms_ = 0;
  CodePoints text_;
  // The judged kana string when the exercise has a reading of its own.
  bool has_reading_ = false;
  CodePoints reading_;
  // The kana unit the keys are in, and its keys typed right so far.
  bool in_unit_ = false;
  std::uint32_t unit_pos_ = 0;
  PackedRun unit_ = 0;
  PackedRun unit_typed_ = 0;
};
