// Per-session summaries: their byte encoding, the bounds a summary is read
// against, the tally of a finished or a stored session, and writing them.
#include "history/history_summary.h"

#include <algorithm>
#include <new>

#include "core/practice_session.h"
#include "history/history_failure.h"
#include "history/history_summary_scan.h"
#include "history/sql_statement.h"

// Packs a session's tally into a compact byte string and reads it back, refusing bytes whose
// counts cannot belong to a session of the given number of events. The bytes hold the pattern
// counts, three groups (characters, keys, units) and the exercises, and the encoder and
// read_summary() must keep to the same order. A tally is filled from a session in memory through
// TallyScanner or from the database through SummaryScan, and history_summary_store() writes it.
// history_summary_add() walks stored bytes twice, first to check and then to add.
static_assert(HISTORY_SUMMARY_FORMAT == 2 && HISTORY_SUMMARY_FORMAT_TEXT_ONLY == 1,
              "HISTORY_SUMMARY_NEEDED_SQL names both formats");

namespace {

// Counts above this are not believed whatever the session holds.
constexpr std::uint64_t kMaxCount = 1ull << 40;
// The largest signed 64-bit value, the limit for a unit's key and for what was typed in its place.
constexpr std::uint64_t kMaxRun = (1ull << 63) - 1;
// The longest typing time a timed try adds (a longer gap is a pause).
constexpr std::uint64_t kMaxTimedGapMs = kTallyIdleLimitMs - 1;

constexpr const char* kStoreSql =
    "INSERT OR REPLACE INTO session_summaries(session_id, format, summary) VALUES(?1, ?2, ?3);";

// Writes seven bits a byte, lowest first, with the top bit set on each byte but the last: 300
// becomes AC 02 in hex, and 0 still takes one byte.
void put_varint(std::string* out, std::uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// Writes the low byte first by shifting, so the bytes are the same whatever the machine's byte
// order.
void put_fixed64(std::string* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each list is preceded by its length. An item is five numbers and a confusion three, which
// read_group() relies on for its smallest entry sizes, 5 and 3 bytes.
void put_group(std::string* out, const TallyGroup& g) {
  put_varint(out, g.items().size());
  for (std::uint32_t i = 0; i < g.items().size(); ++i) {
    const TallyItem& it = g.items()[i];
    put_varint(out, it.key);
    put_varint(out, static_cast<std::uint64_t>(it.tries));
    put_varint(out, static_cast<std::uint64_t>(it.errors));
    put_varint(out, static_cast<std::uint64_t>(it.timed));
    put_varint(out, static_cast<std::uint64_t>(it.time_ms));
  }
  put_varint(out, g.confusions().size());
  for (std::uint32_t i = 0; i < g.confusions().size(); ++i) {
    const ConfusionCount& c = g.confusions()[i];
    put_varint(out, c.expected);
    put_varint(out, c.actual);
    put_varint(out, static_cast<std::uint64_t>(c.count));
  }
}

// Reads a summary; every read is checked against the end and against the
// limits, and a failed one stops the rest.
class Reader {
 public:
  // Only points into the bytes, which must outlive the reader.
  explicit Reader(std::span<const unsigned char> bytes)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool ok() const noexcept { return ok_; }
  bool at_end() const noexcept { return p_ == end_; }
  // Refuses the summary unless `holds`; returns `holds`.
  bool check(bool holds) noexcept {
    if (!holds) ok_ = false;
    return holds;
  }

  // Once a read has failed the loop does not start and 0 is returned, so a caller can read several
  // fields in a row and test ok() afterwards.
  std::uint64_t varint(std::uint64_t limit) noexcept {
    std::uint64_t v = 0;
    for (int shift = 0; ok_; shift += 7) {
      // The shift goes 0, 7, up to 63, so a number has at most ten bytes; an eleventh would shift
      // by more than the value's width.
      if (p_ == end_ || shift > 63) return fail();
      const unsigned char b = *p_++;
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return v <= limit ? v : fail();
  }
  std::uint64_t fixed64() noexcept {
    if (end_ - p_ < 8) return fail();
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(*p_++) << (8 * i);
    return v;
  }
  // A number of entries that the rest of the bytes can hold at `min_size`
  // bytes each, so a damaged count cannot make the reader loop for long.
  std::uint64_t entries(std::size_t min_size) noexcept {
    // The limit is worked out before the count's own bytes are taken: with 23 bytes left and
    // entries of at least 5, a count above 4 is refused.
    return varint(static_cast<std::uint64_t>(end_ - p_) / min_size);
  }

 private:
  std::uint64_t fail() noexcept {
    ok_ = false;
    return 0;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  bool ok_ = true;
};

// What one session of `events` events can hold, and the sums the checks
// compare across groups. Every count is at most the events, so no sum of
// counts checked one by one can overflow before it is refused.
struct Bounds {
  std::uint64_t events;
  std::uint64_t tries = 0;  // of characters and keys together
  std::uint64_t group_tries = 0;
  std::uint64_t group_errors = 0;
};

// Adds `n` to `sum`, refusing the summary once it passes `limit`.
void add_bounded(Reader& r, std::uint64_t& sum, std::uint64_t n, std::uint64_t limit) {
  sum += n;
  r.check(sum <= limit);
}

// One group; with a null tally it only checks the bytes. `counted` groups
// (characters and keys) share the session's tries.
bool read_group(Reader& r, Bounds& b, std::uint64_t key_limit, std::uint64_t actual_limit,
                bool counted, TallyGroup* g) {
  // These sums belong to one group and are overwritten by the next call, so the caller has to use
  // them in between. b.tries is left to grow across groups.
  b.group_tries = b.group_errors = 0;
  const std::uint64_t n = r.entries(5);
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    const std::uint64_t key = r.varint(key_limit);
    const std::uint64_t tries = r.varint(b.events);
    // Each limit comes from the field before it: 10 tries with 2 errors leave at most 8 timed
    // tries, and the time is then at most 8 times the longest gap. The fields therefore have to be
    // read in this order.
    const std::uint64_t errors = r.varint(tries);
    const std::uint64_t timed = r.varint(tries - errors);
    const std::uint64_t time_ms = r.varint(timed * kMaxTimedGapMs);
    add_bounded(r, b.group_tries, tries, b.events);
    add_bounded(r, b.group_errors, errors, b.events);
    if (counted) add_bounded(r, b.tries, tries, b.events);
    // A refused number reads as 0, so the item is added only while every read so far has held.
    if (g != nullptr && r.ok()) {
      g->add_item(TallyItem{key, static_cast<std::int64_t>(tries),
                            static_cast<std::int64_t>(errors), static_cast<std::int64_t>(timed),
                            static_cast<std::int64_t>(time_ms)});
    }
  }
  // Every confusion is one wrong keystroke of the group.
  std::uint64_t confused = 0;
  const std::uint64_t m = r.entries(3);
  for (std::uint64_t i = 0; i < m && r.ok(); ++i) {
    const std::uint64_t expected = r.varint(key_limit);
    const std::uint64_t actual = r.varint(actual_limit);
    // Uses the group's full error total, which is known only because all items come before the
    // confusions.
    const std::uint64_t count = r.varint(b.group_errors);
    add_bounded(r, confused, count, b.group_errors);
    if (g != nullptr && r.ok())
      g->add_confusion(expected, actual, static_cast<std::int64_t>(count));
  }
  return r.ok();
}

// With a null `into` the bytes are only checked. With a tally, the groups are added as they are
// read, so a refusal halfway would leave part of a summary behind; the caller makes a checking
// pass first.
bool read_summary(std::span<const unsigned char> bytes, bool text_only, std::int64_t session_id,
                  std::uint64_t events, SessionTally* into, bool with_exercises) {
  Reader r(bytes);
  Bounds b{events};
  std::uint64_t patterns[kErrorPatternCount];
  std::uint64_t patterned = 0;
  for (std::uint64_t& p : patterns) {
    p = r.varint(events);
    add_bounded(r, patterned, p, events);
  }
  if (!read_group(r, b, UINT32_MAX, UINT32_MAX, true, into ? &into->chars : nullptr)) return false;
  // Each wrong character has its pattern.
  if (!r.check(patterned <= b.group_errors)) return false;
  if (!read_group(r, b, UINT32_MAX, UINT32_MAX, true, into ? &into->keys : nullptr)) return false;
  // Saved here because reading the units resets group_tries.
  const std::uint64_t key_tries = b.group_tries;
  if (text_only && !r.check(key_tries == 0)) return false;
  // Not counted towards b.tries: the unit tries stand for key tries that are already in that sum.
  if (!read_group(r, b, kMaxRun, kMaxRun, false, into ? &into->units : nullptr)) return false;
  // A key's try counts for its kana unit at most once.
  if (!r.check(b.group_tries <= key_tries)) return false;
  // The smallest exercise is 12 bytes: eight for the id and one for each of the four numbers after
  // it.
  const std::uint64_t n = r.entries(12);
  std::uint64_t exercise_tries = 0;
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    const std::uint64_t id = r.fixed64();
    const auto seq = static_cast<std::uint32_t>(r.varint(UINT32_MAX));
    const std::uint64_t seen = r.varint(events);
    const std::uint64_t tries = r.varint(b.tries);
    const std::uint64_t errors = r.varint(tries);
    add_bounded(r, exercise_tries, tries, b.tries);
    if (into != nullptr && with_exercises && r.ok()) {
      // Adds to what the exercise entry already holds, so one tally can take in several summaries.
      TallyExercise& ex = into->exercise_at(into->exercise(id, session_id, seq));
      ex.seen += static_cast<std::int64_t>(seen);
      ex.tries += static_cast<std::int64_t>(tries);
      ex.errors += static_cast<std::int64_t>(errors);
    }
  }
  // Bytes left over after the last exercise also refuse the summary.
  if (!r.ok() || !r.at_end()) return false;
  if (into != nullptr) {
    for (int i = 0; i < kErrorPatternCount; ++i) into->pattern_counts[i] += patterns[i];
  }
  return true;
}

Status store_summary(sqlite3* db, std::int64_t session_id, const SessionTally& tally) {
  std::string bytes;
  history_summary_encode(tally, &bytes);
  SqlStatement s;
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. A failed prepare or bind is
  // reported as a plain database error, while a failed step is reported by its cause.
  if (!s.prepare(db, kStoreSql) || !s.bind_int64(1, session_id) ||
      !s.bind_int64(2, HISTORY_SUMMARY_FORMAT) ||
      sqlite3_bind_blob(s.get(), 3, bytes.data(), static_cast<int>(bytes.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    return StatusDatabaseError;
  }
  return s.step() == SQLITE_DONE ? StatusOk : history_failure_of(db);
}

}  // namespace

// The text-only format is refused when it holds key tries, so it serves only a session without an
// input method.
bool history_summary_usable(std::int64_t format, std::string_view input_method) noexcept {
  return format == HISTORY_SUMMARY_FORMAT ||
         (format == HISTORY_SUMMARY_FORMAT_TEXT_ONLY && input_method.empty());
}

// Appends to `out` without clearing it. A change to the order or number of fields has to be made
// in read_summary() too, along with its smallest entry sizes.
void history_summary_encode(const SessionTally& tally, std::string* out) {
  for (std::uint64_t p : tally.pattern_counts) put_varint(out, p);
  put_group(out, tally.chars);
  put_group(out, tally.keys);
  put_group(out, tally.units);
  const GrowArray<TallyExercise>& ex = tally.exercises();
  put_varint(out, ex.size());
  for (std::uint32_t i = 0; i < ex.size(); ++i) {
    put_fixed64(out, ex[i].id);
    put_varint(out, ex[i].first_seq);
    put_varint(out, static_cast<std::uint64_t>(ex[i].seen));
    put_varint(out, static_cast<std::uint64_t>(ex[i].tries));
    put_varint(out, static_cast<std::uint64_t>(ex[i].errors));
  }
}

bool history_summary_add(std::span<const unsigned char> bytes, std::int64_t format,
                         std::int64_t session_id, std::int64_t event_count, SessionTally* into,
                         bool with_exercises) {
  if (format != HISTORY_SUMMARY_FORMAT && format != HISTORY_SUMMARY_FORMAT_TEXT_ONLY) return false;
  const bool text_only = format == HISTORY_SUMMARY_FORMAT_TEXT_ONLY;
  // A count of zero or less gives 0, which leaves room for no tries at all; a huge one is cut to
  // kMaxCount, which keeps the sums far from overflow.
  const std::uint64_t events =
      event_count <= 0 ? 0 : std::min(static_cast<std::uint64_t>(event_count), kMaxCount);
  // Checked whole first, so a summary that is refused adds nothing at all.
  return read_summary(bytes, text_only, session_id, events, nullptr, false) &&
         read_summary(bytes, text_only, session_id, events, into, with_exercises);
}

// Returns false, with `into` untouched, when the row has no summary, its format does not suit the
// input method, or its bytes are refused.
bool history_summary_add_row(sqlite3_stmt* row, const HistorySummaryColumns& columns,
                             std::int64_t session_id, SessionTally* into, bool with_exercises) {
  if (sqlite3_column_type(row, columns.format) == SQLITE_NULL ||
      sqlite3_column_type(row, columns.summary) != SQLITE_BLOB)
    return false;
  const std::int64_t format = sqlite3_column_int64(row, columns.format);
  // The text is fetched before its length, since fetching may convert it to UTF-8 and the length
  // must be that of the converted form. A NULL method counts as empty.
  const auto* method =
      reinterpret_cast<const char*>(sqlite3_column_text(row, columns.input_method));
  const std::string_view input_method =
      method
          ? std::string_view(
                method, static_cast<std::size_t>(sqlite3_column_bytes(row, columns.input_method)))
          : std::string_view();
  if (!history_summary_usable(format, input_method)) return false;
  // The bytes belong to the statement and are used before it steps again. An empty blob has size 0
  // and is refused at the first pattern count.
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, columns.summary));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, columns.summary));
  return history_summary_add(std::span(bytes, size), format, session_id,
                             sqlite3_column_int64(row, columns.events), into, with_exercises);
}

// Feeds the events in their stored order to the same kind of tally that a summary is encoded from;
// the scanner has to be given the session first, then each exercise before its events.
void history_summary_tally_practice(const PracticeSession* session, std::int64_t session_id,
                                    SessionTally* into) {
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(session, &count);
  const std::uint32_t exercises = practice_session_exercise_count(session);
  TallyScanner scanner;
  scanner.begin_session(session_id, practice_session_judge_mode(session) == JudgeFree, into);
  for (std::uint32_t j = 0; j < count; ++j) {
    const InputEvent& e = events[j];
    if (e.problem_seq >= exercises) continue;  // as the stored rows join their exercise
    // The texts are looked up only when the scanner meets a new exercise, not for each keystroke.
    // A missing text or reading is passed as an empty string.
    if (scanner.begins_exercise(e.problem_seq)) {
      ExerciseHash hash = 0;
      const char* text = practice_session_exercise(session, e.problem_seq, &hash);
      const char* reading = practice_session_exercise_reading(session, e.problem_seq);
      scanner.begin_exercise(e.problem_seq, hash, text ? text : "", reading ? reading : "");
    }
    scanner.feed(TallyEvent{e.t_ms, e.problem_seq, e.pos, e.expected, e.actual, e.kind,
                            static_cast<std::uint8_t>(e.correct != 0)});
  }
}

// Reads the stored events until the scan reports the end or a failure. Nothing here clears `into`
// after a failure, so a tally from a failed call should not be used.
Status history_summary_scan_session(sqlite3* db, std::int64_t session_id, bool free_judge,
                                    SessionTally* into) noexcept {
  if (db == nullptr || into == nullptr) return StatusInvalidArgument;
  try {
    SummaryScan scan;
    scan.begin(session_id, free_judge, into);
    bool done = false;
    Status s = StatusOk;
    while (s == StatusOk && !done) s = scan.read(db, UINT32_MAX, &done);
    return s;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status history_summary_store(sqlite3* db, std::int64_t session_id,
                             const SessionTally& tally) noexcept {
  if (db == nullptr) return StatusInvalidArgument;
  // Encoding can run out of memory, and an exception leaving a noexcept function would end the
  // program.
  try {
    return store_summary(db, session_id, tally);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
