// Per-session summaries: their byte encoding, the tally of a finished or a
// stored session, writing them, and summarising older sessions in steps.
#include "history/history_summary.h"

#include "history/history_failure.h"

#include <new>
#include <vector>

#include "core/practice_session.h"
#include "history/sql_statement.h"

namespace {

// Counts above this are not believed: a damaged summary is left out (and
// its session read from the events) rather than summed into nonsense.
constexpr std::uint64_t kMaxCount = 1ull << 40;
// Key limit for the units group in read_summary, 2^63 - 1, for expected and actual values too. The
// chars and keys groups are held to UINT32_MAX instead.
constexpr std::uint64_t kMaxRun = (1ull << 63) - 1;
// Sessions picked per step; each is summarised whole.
constexpr int kStepSessionLimit = 4096;

// scan_session reads these columns by number, 0 to 9, so the order here and there must change
// together. The inner join drops events whose exercise has no row, and ORDER BY hands the scanner
// the events in sequence.
constexpr const char* kSessionEventsSql =
    "SELECT e.problem_seq, e.pos, e.expected, e.actual, e.kind, e.correct, e.t_ms, "
    "       sp.problem_id, sp.text, sp.reading "
    "FROM events AS e JOIN session_problems AS sp "
    "  ON sp.session_id = e.session_id AND sp.seq = e.problem_seq "
    "WHERE e.session_id = ?1 ORDER BY e.seq;";
constexpr const char* kStoreSql =
    "INSERT OR REPLACE INTO session_summaries(session_id, format, summary) VALUES(?1, ?2, ?3);";
// The LEFT JOIN leaves m.session_id null for a session without a summary; the second test finds
// summaries of another format. Highest ids come first, so a step that stops early leaves the
// lowest ids for later calls.
constexpr const char* kPendingSql =
    "SELECT s.id, s.judge FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE m.session_id IS NULL OR m.format <> ?1 ORDER BY s.id DESC LIMIT ?2;";
// Set in `meta` once every session has a summary of the current format, so
// that a history summarised long ago is not searched again at every start
// (the search reads every summary). Recording writes each new session's
// summary with it; merging sessions in removes the mark.
constexpr const char* kCompleteKey = "summaries_complete";

// The mark holds a format number rather than a plain flag: once HISTORY_SUMMARY_FORMAT changes, an
// old mark no longer compares equal and the search runs again. A missing mark is a normal answer,
// StatusOk with *complete false.
Status summaries_complete(sqlite3* db, bool* complete) noexcept {
  *complete = false;
  SqlStatement s;
  if (!s.prepare(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?1;") ||
      !s.bind_text(1, kCompleteKey))
    return history_failure_of(db);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return StatusOk;
  if (rc != SQLITE_ROW) return history_failure_of(db);
  *complete = s.column_int64(0) == HISTORY_SUMMARY_FORMAT;
  return StatusOk;
}

// Written in the transaction of the step that summarised the last session.
Status mark_complete(sqlite3* db) noexcept {
  SqlStatement s;
  if (!s.prepare(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2);") ||
      !s.bind_text(1, kCompleteKey) || !s.bind_int64(2, HISTORY_SUMMARY_FORMAT))
    return StatusDatabaseError;
  return s.step() == SQLITE_DONE ? StatusOk : history_failure_of(db);
}

// Declared ahead because history_summarise_pending calls it before its definition, which stands in
// the second unnamed namespace at the end; within one translation unit both are the same
// namespace.
Status count_pending(sqlite3* db, std::int64_t* out_count) noexcept;

// The condition must stay the same as in kPendingSql. If this one matched more, the count would
// never reach 0 and the mark would not be set; if it matched less, the mark would be set too
// early.
constexpr const char* kPendingCountSql =
    "SELECT COUNT(*) FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE m.session_id IS NULL OR m.format <> ?1;";

// Seven bits a byte, lowest first, with the high bit set while more follow. 300 gives 0xAC (its
// low seven bits, 0x2C, plus 0x80) and then 0x02. Zero still takes one byte, and a full 64-bit
// value takes ten.
void put_varint(std::string* out, std::uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// Eight bytes, lowest first, written by shifts so that the stored form does not depend on the byte
// order of the machine.
void put_fixed64(std::string* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes the item count and five varints per item, then the confusion count and three varints per
// confusion. read_group reads in this order and takes its smallest entry sizes, 5 and 3, from it.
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
    const TallyConfusion& c = g.confusions()[i];
    put_varint(out, c.expected);
    put_varint(out, c.actual);
    put_varint(out, static_cast<std::uint64_t>(c.count));
  }
}

// Reads a summary; every read is checked against the end and against the
// limits, and a failed one stops the rest.
class Reader {
 public:
  // Keeps pointers into the caller's bytes and copies nothing, so the bytes must outlive the
  // reader.
  explicit Reader(std::span<const unsigned char> bytes)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool ok() const noexcept { return ok_; }
  bool at_end() const noexcept { return p_ == end_; }

  // After a failure the loop is not entered and the result is 0, so callers may read several
  // fields and test ok() once. Running out of bytes, an eleventh byte (shift 70) or a value above
  // `limit` makes the read fail.
  std::uint64_t varint(std::uint64_t limit) noexcept {
    std::uint64_t v = 0;
    for (int shift = 0; ok_; shift += 7) {
      if (p_ == end_ || shift > 63) return fail();
      const unsigned char b = *p_++;
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return v <= limit ? v : fail();
  }
  std::int64_t count() noexcept { return static_cast<std::int64_t>(varint(kMaxCount)); }
  std::uint64_t fixed64() noexcept {
    if (end_ - p_ < 8) return fail();
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(*p_++) << (8 * i);
    return v;
  }
  // A number of entries that the rest of the bytes can hold at `min_size`
  // bytes each, so a damaged count cannot make the reader loop for long.
  std::uint64_t entries(std::size_t min_size) noexcept {
    // With 12 bytes left and a `min_size` of 5 the limit is 2, so a stored count of 3 fails at
    // once. The division uses the bytes left before the count itself is read, which makes the
    // limit slightly generous but still bounded.
    return varint(static_cast<std::uint64_t>(end_ - p_) / min_size);
  }

 private:
  // Failure is sticky: nothing sets ok_ back to true. The 0 returned is a placeholder, so a value
  // must not be used before ok() has been tested.
  std::uint64_t fail() noexcept {
    ok_ = false;
    return 0;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  bool ok_ = true;
};

// One pass over a summary; with a null tally it only checks the bytes.
bool read_group(Reader& r, std::uint64_t key_limit, std::uint64_t actual_limit, TallyGroup* g) {
  // Five varints of at least one byte each make the smallest item.
  const std::uint64_t n = r.entries(5);
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    TallyItem it{};
    it.key = r.varint(key_limit);
    it.tries = r.count();
    it.errors = r.count();
    it.timed = r.count();
    it.time_ms = r.count();
    // ok() is tested after the last field, so an item cut short by the end of the bytes is not
    // added.
    if (g != nullptr && r.ok()) g->add_item(it);
  }
  const std::uint64_t m = r.entries(3);
  for (std::uint64_t i = 0; i < m && r.ok(); ++i) {
    const std::uint64_t expected = r.varint(key_limit);
    const std::uint64_t actual = r.varint(actual_limit);
    const std::int64_t count = r.count();
    if (g != nullptr && r.ok()) g->add_confusion(expected, actual, count);
  }
  return r.ok();
}

// Mirrors history_summary_encode field by field. With a tally given, groups and exercises are
// added while they are read, so a failure halfway would leave part of them behind;
// history_summary_add therefore runs a checking pass with a null tally first.
bool read_summary(std::span<const unsigned char> bytes, std::int64_t session_id,
                  SessionTally* into) {
  Reader r(bytes);
  std::uint64_t patterns[kErrorPatternCount];
  for (std::uint64_t& p : patterns) p = static_cast<std::uint64_t>(r.count());
  if (!read_group(r, UINT32_MAX, UINT32_MAX, into ? &into->chars : nullptr) ||
      !read_group(r, UINT32_MAX, UINT32_MAX, into ? &into->keys : nullptr) ||
      !read_group(r, kMaxRun, kMaxRun, into ? &into->units : nullptr)) {
    return false;
  }
  // The smallest exercise is 12 bytes: eight for the fixed id and one for each of its four
  // varints.
  const std::uint64_t n = r.entries(12);
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    const std::uint64_t id = r.fixed64();
    const auto seq = static_cast<std::uint32_t>(r.varint(UINT32_MAX));
    const std::int64_t seen = r.count();
    const std::int64_t tries = r.count();
    const std::int64_t errors = r.count();
    if (into != nullptr && r.ok()) {
      // The session id is not part of the stored bytes; the caller supplies it. The counts are
      // added to the entry rather than assigned, so what it already holds is kept.
      TallyExercise& ex = into->exercise_at(into->exercise(id, session_id, seq));
      ex.seen += seen;
      ex.tries += tries;
      ex.errors += errors;
    }
  }
  // Bytes left over after the last exercise also make the summary invalid.
  if (!r.ok() || !r.at_end()) return false;
  if (into != nullptr) {
    for (int i = 0; i < kErrorPatternCount; ++i) into->pattern_counts[i] += patterns[i];
  }
  return true;
}

// The text is fetched before its length, because fetching it may convert the value and change the
// byte count. The view points into SQLite's memory and ends with the next step of the statement.
// NULL gives an empty view.
std::string_view column_view(const SqlStatement& s, int column) noexcept {
  const auto* text = reinterpret_cast<const char*>(s.column_text(column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), column))};
}

// Replays the stored events of one session through a TallyScanner into `into`. If a step fails,
// the events already fed stay in the tally, so the caller must discard it on any status but
// StatusOk.
Status scan_session(sqlite3* db, std::int64_t session_id, bool free_judge, SessionTally* into,
                    std::int64_t* out_events) {
  SqlStatement s;
  if (!s.prepare(db, kSessionEventsSql) || !s.bind_int64(1, session_id)) {
    return StatusDatabaseError;
  }
  TallyScanner scanner;
  scanner.begin_session(session_id, free_judge, into);
  std::int64_t events = 0;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    ++events;
    // The fields are not in column order: the time, column 6, comes first, followed by columns 0
    // to 5.
    const TallyEvent e{s.column_u32(6),
                       s.column_u32(0),
                       s.column_u32(1),
                       s.column_u32(2),
                       s.column_u32(3),
                       static_cast<std::uint8_t>(s.column_int64(4)),
                       static_cast<std::uint8_t>(s.column_int64(5) != 0)};
    // The exercise must be announced before its first event is fed. Its id, text and reading
    // repeat on every joined row, but they are fetched just when the scanner asks for them.
    if (scanner.begins_exercise(e.problem_seq)) {
      scanner.begin_exercise(e.problem_seq, tally_exercise_id(s.column_text(7)), column_view(s, 8),
                             column_view(s, 9));
    }
    scanner.feed(e);
  }
  if (out_events != nullptr) *out_events = events;
  return rc == SQLITE_DONE ? StatusOk : StatusDatabaseError;
}

Status store_summary(sqlite3* db, std::int64_t session_id, const SessionTally& tally) {
  std::string bytes;
  history_summary_encode(tally, &bytes);
  SqlStatement s;
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
  if (!s.prepare(db, kStoreSql) || !s.bind_int64(1, session_id) ||
      !s.bind_int64(2, HISTORY_SUMMARY_FORMAT) ||
      sqlite3_bind_blob(s.get(), 3, bytes.data(), static_cast<int>(bytes.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK ||
      s.step() != SQLITE_DONE) {
    return StatusDatabaseError;
  }
  return StatusOk;
}

struct PendingSession {
  std::int64_t id;
  bool free_judge;
};

// Must run inside the transaction opened by history_summarise_pending. The budget is tested after
// a session is stored, so a call makes progress even with a budget of 0. With a budget of 1000 and
// sessions of 600, 700 and 50 events, the first two are summarised (1300 read) and the third
// waits.
Status summarise_step(sqlite3* db, std::uint32_t event_budget) {
  std::vector<PendingSession> pending;
  {
    // This block ends the query before the loop below writes to session_summaries, the table the
    // query reads.
    SqlStatement s;
    if (!s.prepare(db, kPendingSql) || !s.bind_int64(1, HISTORY_SUMMARY_FORMAT) ||
        !s.bind_int64(2, kStepSessionLimit)) {
      return StatusDatabaseError;
    }
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      const auto* judge = reinterpret_cast<const char*>(s.column_text(1));
      // A NULL judge counts as not free.
      pending.push_back({s.column_int64(0), judge != nullptr && std::string_view(judge) == "free"});
    }
    if (rc != SQLITE_DONE) return StatusDatabaseError;
  }
  std::int64_t events_read = 0;
  for (const PendingSession& p : pending) {
    // A fresh tally per session, or one session's counts would be stored again in the summary of
    // the next.
    SessionTally tally;
    std::int64_t events = 0;
    Status st = scan_session(db, p.id, p.free_judge, &tally, &events);
    if (st == StatusOk) st = store_summary(db, p.id, tally);
    if (st != StatusOk) return st;
    events_read += events;
    if (events_read >= event_budget) break;
  }
  return StatusOk;
}

}  // namespace

// Appends to `out` without clearing it. The order is a stored format shared with read_summary: a
// change here needs the same change there and a new HISTORY_SUMMARY_FORMAT, by which summaries
// already stored are found and rebuilt.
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

bool history_summary_add(std::span<const unsigned char> bytes, std::int64_t session_id,
                         SessionTally* into) {
  // Checked whole first, so a damaged summary adds nothing at all.
  return read_summary(bytes, session_id, nullptr) && read_summary(bytes, session_id, into);
}

// The in-memory counterpart of scan_session: it feeds the same kind of events to the same scanner,
// so the rules for skipping events and announcing exercises must stay alike in both for a session
// to tally equally either way.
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

Status history_summary_scan_session(sqlite3* db, std::int64_t session_id, bool free_judge,
                                    SessionTally* into) noexcept {
  if (db == nullptr || into == nullptr) return StatusInvalidArgument;
  try {
    return scan_session(db, session_id, free_judge, into, nullptr);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

// Opens no transaction of its own, so the write belongs to whatever transaction the caller has
// open.
Status history_summary_store(sqlite3* db, std::int64_t session_id,
                             const SessionTally& tally) noexcept {
  if (db == nullptr) return StatusInvalidArgument;
  try {
    return store_summary(db, session_id, tally);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

// Does one bounded step; a caller repeats it until *out_remaining is 0. On failure *out_remaining
// is untouched and the step's summaries are rolled back together.
Status history_summarise_pending(HistoryStore* store, std::uint32_t event_budget,
                                 std::int64_t* out_remaining) noexcept {
  if (store == nullptr || store->db == nullptr) return StatusInvalidArgument;
  sqlite3* db = store->db;
  bool complete = false;
  if (const Status read = summaries_complete(db, &complete); read != StatusOk) return read;
  if (complete) {
    if (out_remaining != nullptr) *out_remaining = 0;
    return StatusOk;
  }
  // Takes the write lock before the pending sessions are read, so no other connection can write
  // between that read, the summaries and the count. If it fails, no transaction was begun and none
  // needs rolling back.
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return history_failure_status(rc);
  Status st;
  try {
    st = summarise_step(db, event_budget);
  } catch (const std::bad_alloc&) {
    // Caught here rather than around the whole function, so that control still reaches the
    // ROLLBACK below.
    st = StatusOutOfMemory;
  }
  std::int64_t remaining = 0;
  if (st == StatusOk) st = count_pending(db, &remaining);
  // The count is taken in the same transaction as the mark, so no session can be added between
  // finding 0 and recording it.
  if (st == StatusOk && remaining == 0) st = mark_complete(db);
  if (st == StatusOk) {
    const int commit = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    if (commit != SQLITE_OK) st = history_failure_status(commit);
  }
  // Also reached when COMMIT fails, which can leave the transaction open on the connection; a
  // later BEGIN would then be refused.
  if (st != StatusOk) {
    (void)history_exec(db, "ROLLBACK;");
    return st;
  }
  if (out_remaining != nullptr) *out_remaining = remaining;
  return StatusOk;
}

// Writes nothing: if no session is pending but the mark is missing, it returns 0 and leaves the
// mark to history_summarise_pending.
Status history_summary_pending_count(HistoryStore* store, std::int64_t* out_count) noexcept {
  if (store == nullptr || store->db == nullptr || out_count == nullptr) {
    return StatusInvalidArgument;
  }
  bool complete = false;
  if (const Status read = summaries_complete(store->db, &complete); read != StatusOk) return read;
  if (complete) {
    *out_count = 0;
    return StatusOk;
  }
  return count_pending(store->db, out_count);
}

namespace {

Status count_pending(sqlite3* db, std::int64_t* out_count) noexcept {
  // COUNT(*) yields a row even when nothing matches, so any step result but SQLITE_ROW is a
  // failure.
  SqlStatement s;
  if (!s.prepare(db, kPendingCountSql) || !s.bind_int64(1, HISTORY_SUMMARY_FORMAT) ||
      s.step() != SQLITE_ROW)
    return history_failure_of(db);
  *out_count = s.column_int64(0);
  return StatusOk;
}

}  // namespace
