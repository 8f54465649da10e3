// Weak-spot analysis: one forward pass over the recorded keystrokes of a
// period, condensed into character, exercise and error-pattern statistics.
#include "analysis/weak_analysis.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "analysis/grow_array.h"
#include "analysis/id_map.h"
#include "analysis/weak_queries.h"
#include "core/practice_session.h"
#include "core/text.h"
#include "history/history_store.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kPeriodTextSize = 32;  // at most 31 bytes and a NUL

// Owns one prepared statement.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s); }
};

// Internal record of one run: how often `expected` was typed as `actual`.
struct ConfusionCount {
  std::uint32_t expected;
  std::uint32_t actual;
  std::int64_t count;
};

// The exercises of a run own their texts until they are handed to the result.
struct ExerciseList {
  GrowArray<ExerciseStat> items;

  ExerciseList() = default;
  ExerciseList(const ExerciseList&) = delete;
  ExerciseList& operator=(const ExerciseList&) = delete;
  ~ExerciseList() {
    for (ExerciseStat& e : items) std::unique_ptr<char[]> owned(e.text);
  }

  // Adds an exercise with a copy of `text` (`length` bytes) and zero counters.
  std::uint32_t add(std::uint64_t id, const char* text, std::size_t length) {
    auto copy = std::make_unique_for_overwrite<char[]>(length + 1);
    if (length > 0) std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    const std::uint32_t index = items.size();
    items.push(ExerciseStat{id, nullptr, 0, 0, 0});
    items[index].text = copy.release();
    return index;
  }
};

// The decoded text of the exercise the scan is in.
class CodePointBuffer {
 public:
  void decode(const char* bytes, std::size_t length) {
    std::size_t n = text_decode_utf8(bytes, length, data_.get(), capacity_);
    if (n > capacity_) {
      std::size_t cap = capacity_ == 0 ? GrowArray<std::uint32_t>::kFirstCapacity : capacity_;
      while (cap < n) cap *= 2;
      data_ = std::make_unique_for_overwrite<std::uint32_t[]>(cap);
      capacity_ = cap;
      n = text_decode_utf8(bytes, length, data_.get(), capacity_);
    }
    length_ = static_cast<std::int64_t>(n);
  }

  // The code point at `pos`, or 0 when pos is outside the text.
  std::uint32_t at(std::int64_t pos) const noexcept {
    return pos >= 0 && pos < length_ ? data_[static_cast<std::size_t>(pos)] : 0;
  }
  std::int64_t length() const noexcept { return length_; }

 private:
  std::unique_ptr<std::uint32_t[]> data_;
  std::size_t capacity_ = 0;
  std::int64_t length_ = 0;
};

// problem_id text as a number: hexadecimal digits, most significant first,
// up to the first other character.
std::uint64_t parse_hex_id(const unsigned char* text) noexcept {
  std::uint64_t id = 0;
  if (text == nullptr) return 0;
  for (; *text != '\0'; ++text) {
    const unsigned char c = *text;
    std::uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    id = (id << 4) | digit;
  }
  return id;
}

// now - seconds without overflow; the lowest value when it would not fit
// (strftime then yields no text and the bound is open).
std::int64_t seconds_before(std::int64_t now, std::int64_t seconds) noexcept {
  if (now < std::numeric_limits<std::int64_t>::min() + seconds) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return now - seconds;
}

void copy_period_text(sqlite3_stmt* st, int column, char out[kPeriodTextSize]) noexcept {
  const unsigned char* text = sqlite3_column_text(st, column);
  out[0] = '\0';
  if (text == nullptr) return;
  std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
  if (n > kPeriodTextSize - 1) n = kPeriodTextSize - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

void bind_set_id(sqlite3_stmt* st, int index, const char* set_id) noexcept {
  if (set_id != nullptr) sqlite3_bind_text(st, index, set_id, -1, SQLITE_TRANSIENT);
}

// Start texts of the current and previous periods; empty when days is 0 or
// the statement yields no row, which admits every stored start time.
Status period_bounds(sqlite3* db, std::int32_t days, std::int64_t now,
                     char current[kPeriodTextSize], char previous[kPeriodTextSize]) noexcept {
  current[0] = previous[0] = '\0';
  if (days <= 0) return StatusOk;
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakPeriodBoundsSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  const std::int64_t span = static_cast<std::int64_t>(days) * kSecondsPerDay;
  sqlite3_bind_int64(st.s, 1, seconds_before(now, span));
  sqlite3_bind_int64(st.s, 2, seconds_before(now, 2 * span));
  const int rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) {
    copy_period_text(st.s, 0, current);
    copy_period_text(st.s, 1, previous);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

Status count_sessions(sqlite3* db, const char* current_start, const char* set_id,
                      std::int64_t* out) noexcept {
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakSessionCountSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  sqlite3_bind_text(st.s, 1, current_start, -1, SQLITE_TRANSIENT);
  bind_set_id(st.s, 2, set_id);
  const int rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) {
    *out = sqlite3_column_int64(st.s, 0);
  } else if (rc != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

bool ascii_letter(std::uint32_t c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Full-width ASCII forms and the ideographic space to their half-width forms.
std::uint32_t fold_width(std::uint32_t c) noexcept {
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0x3000) return 0x20;
  return c;
}

// Columns of the event statement.
enum EventColumn : int {
  ColSessionId,
  ColProblemSeq,
  ColPos,
  ColExpected,
  ColActual,
  ColKind,
  ColCorrect,
  ColJudge,
  ColCurrent,
  ColProblemId,
  ColText,
};

// Everything one run builds before it is handed to the result.
class Scan {
 public:
  Status run(sqlite3* db, const char* set_id, const char* current_start,
             const char* previous_start);
  void hand_over(WeakAnalysis* out);

 private:
  // A typed-character row. Most keystrokes are right, so the position and
  // the typed character are read only for wrong ones.
  struct Row {
    sqlite3_stmt* st;
    std::uint32_t expected;
    bool correct;
    std::int64_t pos() const { return sqlite3_column_int64(st, ColPos); }
    std::uint32_t actual() const {
      return static_cast<std::uint32_t>(sqlite3_column_int64(st, ColActual));
    }
  };

  void begin_exercise(sqlite3_stmt* st);
  // Steps 3 and 4 of a typed character: counts it when nothing wrong stands.
  void typed(const Row& row);
  void count(const Row& row);
  void resolve_typed_as();

  GrowArray<CharStat> chars_;
  ExerciseList exercises_;
  GrowArray<ConfusionCount> confusions_;
  IdMap char_map_;
  IdMap confusion_map_;
  IdMap exercise_map_;
  CodePointBuffer text_;
  std::uint64_t pattern_counts_[kErrorPatternCount] = {};
  std::int64_t total_tries_ = 0;
  std::int64_t total_errors_ = 0;

  // State of the exercise the scan is in.
  bool free_judge_ = false;
  bool current_period_ = false;
  std::uint32_t exercise_index_ = 0;
  std::int64_t pending_errors_ = 0;
};

void Scan::begin_exercise(sqlite3_stmt* st) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, ColText));
  const std::size_t text_length =
      text == nullptr ? 0 : static_cast<std::size_t>(sqlite3_column_bytes(st, ColText));
  text_.decode(text, text_length);
  const std::uint64_t id = parse_hex_id(sqlite3_column_text(st, ColProblemId));

  const auto* judge = sqlite3_column_text(st, ColJudge);
  free_judge_ = judge != nullptr && std::strcmp(reinterpret_cast<const char*>(judge), "free") == 0;
  current_period_ = sqlite3_column_int64(st, ColCurrent) != 0;

  if (current_period_) {
    const IdMap::Entry e = exercise_map_.find_or_add(id, exercises_.items.size());
    if (e.added) exercises_.add(id, text, text_length);
    exercise_index_ = e.index;
    ++exercises_.items[exercise_index_].seen;
  }
  pending_errors_ = 0;
}

void Scan::typed(const Row& row) {
  if (pending_errors_ == 0 && row.expected != 0) {
    count(row);
    if (row.correct) return;  // also leaves pending_errors_ at 0
  }
  if (free_judge_ && !row.correct) ++pending_errors_;
}

void Scan::count(const Row& row) {
  const IdMap::Entry c = char_map_.find_or_add(row.expected, chars_.size());
  if (c.added) chars_.push(CharStat{row.expected, 0, 0, 0, 0, 0, 0});
  CharStat& ch = chars_[c.index];
  if (!current_period_) {
    ++ch.prev_tries;
    if (!row.correct) ++ch.prev_errors;
    return;
  }
  ExerciseStat& ex = exercises_.items[exercise_index_];
  ++ch.tries;
  ++ex.tries;
  ++total_tries_;
  if (row.correct) return;
  ++ch.errors;
  ++ex.errors;
  ++total_errors_;
  const std::int64_t pos = row.pos();
  const std::uint32_t actual = row.actual();
  const std::uint32_t previous = pos >= 1 ? text_.at(pos - 1) : 0;
  const std::uint32_t next = pos < text_.length() ? text_.at(pos + 1) : 0;
  ++pattern_counts_[error_pattern_classify(row.expected, actual, previous, next)];
  const std::uint64_t key = (static_cast<std::uint64_t>(row.expected) << 32) | actual;
  const IdMap::Entry k = confusion_map_.find_or_add(key, confusions_.size());
  if (k.added) confusions_.push(ConfusionCount{row.expected, actual, 0});
  ++confusions_[k.index].count;
}

Status Scan::run(sqlite3* db, const char* set_id, const char* current_start,
                 const char* previous_start) {
  Stmt st;
  if (sqlite3_prepare_v2(db, kWeakEventScanSql, -1, &st.s, nullptr) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  sqlite3_bind_text(st.s, 1, current_start, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 2, previous_start, -1, SQLITE_TRANSIENT);
  bind_set_id(st.s, 3, set_id);

  std::int64_t last_session = -1;
  std::int64_t last_seq = -1;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    const std::int64_t session = sqlite3_column_int64(st.s, ColSessionId);
    const std::int64_t seq = sqlite3_column_int64(st.s, ColProblemSeq);
    const bool erase = sqlite3_column_int64(st.s, ColKind) == EventKindBackspace;
    const bool same_exercise = session == last_session && seq == last_seq;
    if (!same_exercise) {
      begin_exercise(st.s);
      last_session = session;
      last_seq = seq;
      if (erase) continue;
    } else if (erase) {
      if (free_judge_ && pending_errors_ > 0 &&
          static_cast<std::uint32_t>(sqlite3_column_int64(st.s, ColActual)) !=
              static_cast<std::uint32_t>(sqlite3_column_int64(st.s, ColExpected))) {
        --pending_errors_;
      }
      continue;
    }
    const Row row{
        st.s,
        static_cast<std::uint32_t>(sqlite3_column_int64(st.s, ColExpected)),
        sqlite3_column_int64(st.s, ColCorrect) != 0,
    };
    typed(row);
  }
  if (rc != SQLITE_DONE) return StatusDatabaseError;

  resolve_typed_as();
  std::sort(chars_.begin(), chars_.end(),
            [](const CharStat& a, const CharStat& b) { return a.code_point < b.code_point; });
  std::sort(exercises_.items.begin(), exercises_.items.end(),
            [](const ExerciseStat& a, const ExerciseStat& b) {
              const bool a_enough = a.tries >= kWeakMinTries;
              const bool b_enough = b.tries >= kWeakMinTries;
              if (a_enough != b_enough) return a_enough;
              const double ra = error_rate_percent(a.tries, a.errors);
              const double rb = error_rate_percent(b.tries, b.errors);
              if (ra != rb) return ra > rb;
              if (a.errors != b.errors) return a.errors > b.errors;
              return a.exercise_id < b.exercise_id;
            });
  return StatusOk;
}

void Scan::resolve_typed_as() {
  for (const ConfusionCount& k : confusions_) {
    std::uint32_t index;
    if (!char_map_.find(k.expected, &index)) continue;  // every confusion has its character
    CharStat& ch = chars_[index];
    if (k.count > ch.typed_as_count || (k.count == ch.typed_as_count && k.actual < ch.typed_as)) {
      ch.typed_as = k.actual;
      ch.typed_as_count = k.count;
    }
  }
}

void Scan::hand_over(WeakAnalysis* out) {
  out->char_count = chars_.size();
  out->chars = chars_.release();
  out->exercise_count = exercises_.items.size();
  out->exercises = exercises_.items.release();
  std::copy_n(pattern_counts_, kErrorPatternCount, out->pattern_counts);
  out->total_tries = total_tries_;
  out->total_errors = total_errors_;
}

Status analyse(sqlite3* db, const char* set_id, std::int32_t days, std::int64_t now,
               WeakAnalysis* out) {
  char current_start[kPeriodTextSize];
  char previous_start[kPeriodTextSize];
  Status s = period_bounds(db, days, now, current_start, previous_start);
  if (s != StatusOk) return s;
  std::int64_t session_count = 0;
  s = count_sessions(db, current_start, set_id, &session_count);
  if (s != StatusOk) return s;
  auto scan = std::make_unique<Scan>();
  s = scan->run(db, set_id, current_start, previous_start);
  if (s != StatusOk) return s;
  scan->hand_over(out);
  out->session_count = session_count;
  return StatusOk;
}

}  // namespace

Status weak_analysis_run(HistoryStore* store, const char* set_id, std::int32_t days,
                         std::int64_t now, WeakAnalysis* out) noexcept {
  if (out == nullptr || store == nullptr || store->db == nullptr || days < 0) {
    return StatusInvalidArgument;
  }
  *out = WeakAnalysis{};
  try {
    return analyse(store->db, set_id, days, now, out);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

void weak_analysis_free(WeakAnalysis* analysis) noexcept {
  if (analysis == nullptr) return;
  for (std::uint32_t i = 0; i < analysis->exercise_count; ++i) {
    std::unique_ptr<char[]> text(analysis->exercises[i].text);
  }
  std::unique_ptr<ExerciseStat[]> exercises(analysis->exercises);
  std::unique_ptr<CharStat[]> chars(analysis->chars);
  *analysis = WeakAnalysis{};
}

const CharStat* weak_analysis_find_char(const WeakAnalysis* analysis,
                                        std::uint32_t code_point) noexcept {
  if (analysis == nullptr || analysis->chars == nullptr) return nullptr;
  const CharStat* first = analysis->chars;
  const CharStat* last = first + analysis->char_count;
  const CharStat* it =
      std::lower_bound(first, last, code_point,
                       [](const CharStat& c, std::uint32_t cp) { return c.code_point < cp; });
  return it != last && it->code_point == code_point ? it : nullptr;
}

double error_rate_percent(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries <= 0) return -1.0;
  return static_cast<double>(errors) * 100.0 / static_cast<double>(tries);
}

WeakLevel weak_level(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries < kWeakMinTries) return WeakLevelNotEnoughData;
  const double rate = error_rate_percent(tries, errors);
  if (rate < 3.0) return WeakLevelStrong;
  if (rate < 8.0) return WeakLevelNeedsPractice;
  return WeakLevelWeak;
}

ErrorPattern error_pattern_classify(std::uint32_t expected, std::uint32_t actual,
                                    std::uint32_t previous, std::uint32_t next) noexcept {
  if (ascii_letter(expected) && ascii_letter(actual) && expected != actual &&
      (expected | 0x20) == (actual | 0x20)) {
    return ErrorPatternCase;
  }
  if (expected != actual && fold_width(expected) == fold_width(actual)) return ErrorPatternWidth;
  if (next != 0 && actual == next) return ErrorPatternSkipped;
  if (previous != 0 && actual == previous) return ErrorPatternExtra;
  return ErrorPatternOther;
}
