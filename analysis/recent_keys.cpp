// Recent per-key figures: the newest sessions of a kind of practice read
// from their summaries, each key counted until its window is full, and the
// transitions between keys read from the newest sessions' events.
#include "analysis/recent_keys.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>

#include "history/history_failure.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "tally/session_tally.h"

namespace {

// The newest sessions of one judge mode. The five columns of the condition
// index are all given, so SQLite walks the index backwards by id and stops
// at the limit, however many sessions the history holds.
// ?1 set id, ?2 practice, ?3 judge, ?4 input method, ?5 limit.
constexpr const char kNewestSql[] =
    "SELECT s.id, s.set_version, m.format, m.summary, "
    "(SELECT MAX(e.seq) + 1 FROM events AS e WHERE e.session_id = s.id), s.input_method "
    "FROM sessions AS s "
    "LEFT JOIN session_summaries AS m ON m.session_id = s.id "
    "WHERE s.set_id = ?1 AND s.practice = ?2 AND s.judge = ?3 AND s.input_method = ?4 "
    "AND s.time_limit_ms = 0 ORDER BY s.id DESC LIMIT ?5;";
// ?1 session id.
constexpr const char kEventsSql[] =
    "SELECT problem_seq, kind, correct, actual, t_ms FROM events WHERE session_id = ?1 "
    "ORDER BY seq;";

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s); }
};

// One judge mode's newest sessions, stepped one row at a time.
struct SessionCursor {
  Stmt st;
  bool free_judge = false;
  bool has_row = false;
  int rc = SQLITE_DONE;

  bool open(sqlite3* db, const RecentKeysQuery& q, const char* judge) {
    free_judge = std::strcmp(judge, "free") == 0;
    if (sqlite3_prepare_v2(db, kNewestSql, -1, &st.s, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st.s, 1, q.set_id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 2, q.practice, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 3, judge, -1, SQLITE_STATIC);
    sqlite3_bind_text(st.s, 4, q.input_method, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.s, 5, q.max_sessions);
    return advance();
  }
  bool advance() {
    rc = sqlite3_step(st.s);
    has_row = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }
  std::int64_t id() const { return sqlite3_column_int64(st.s, 0); }
};

struct Accumulated {
  RecentKey figures;
  std::int64_t accepted_in;  // the last session counted for the key
};

class Reader {
 public:
  Reader(sqlite3* db, const RecentKeysQuery& q)
      : db_(db), q_(q), key_input_(q.input_method[0] != '\0') {}

  Status read(RecentKeys* out) {
    SessionCursor strict, free;
    if (!strict.open(db_, q_, "strict") || !free.open(db_, q_, "free")) return failure();
    for (std::uint32_t n = 0; n < q_.max_sessions && (strict.has_row || free.has_row); ++n) {
      SessionCursor& c =
          !free.has_row || (strict.has_row && strict.id() > free.id()) ? strict : free;
      const Status s = take_session(c, out);
      if (s != StatusOk) return s;
      if (!c.advance()) return failure();
    }
    Status s = read_transitions();
    if (s != StatusOk) return s;
    finish(out);
    return StatusOk;
  }

 private:
  Status failure() const { return history_failure_of(db_); }

  Status take_session(SessionCursor& c, RecentKeys* out) {
    const std::int64_t id = c.id();
    if (out->sessions == 0) {
      out->newest_session = id;
      const auto* version = reinterpret_cast<const char*>(sqlite3_column_text(c.st.s, 1));
      out->newest_set_version = version ? version : "";
    }
    ++out->sessions;
    sessions_.push_back(id);
    auto tally = std::make_unique<SessionTally>();
    if (!history_summary_add_row(c.st.s, HistorySummaryColumns{2, 3, 5, 4}, id, tally.get())) {
      tally = std::make_unique<SessionTally>();
      const Status s = history_summary_scan_session(db_, id, c.free_judge, tally.get());
      if (s != StatusOk) return s;
    }
    count(key_input_ ? tally->keys : tally->chars, out->sessions);
    return StatusOk;
  }

  // Adds the session's counts of every key whose window is not full yet.
  void count(const TallyGroup& group, std::int64_t session) {
    for (const TallyItem& it : group.items()) {
      const auto key = static_cast<std::uint32_t>(it.key);
      auto [pos, added] = keys_.try_emplace(key, Accumulated{RecentKey{key, 0, 0, 0, 0}, 0});
      Accumulated& a = pos->second;
      if (a.figures.tries >= q_.window_tries) continue;
      a.figures.tries += it.tries;
      a.figures.errors += it.errors;
      a.figures.timed += it.timed;
      a.figures.time_ms += it.time_ms;
      a.accepted_in = session;
    }
    for (const ConfusionCount& c : group.confusions()) {
      const auto it = keys_.find(static_cast<std::uint32_t>(c.expected));
      if (it == keys_.end() || it->second.accepted_in != session) continue;
      confusions_[{static_cast<std::uint32_t>(c.expected), static_cast<std::uint32_t>(c.actual)}] +=
          c.count;
    }
  }

  Status read_transitions() {
    Stmt st;
    if (sqlite3_prepare_v2(db_, kEventsSql, -1, &st.s, nullptr) != SQLITE_OK) return failure();
    const std::uint8_t typing_kind = key_input_ ? kTallyKindKey : kTallyKindChar;
    std::uint32_t events = 0;
    for (const std::int64_t id : sessions_) {
      if (events >= q_.transition_events) break;
      sqlite3_reset(st.s);
      sqlite3_bind_int64(st.s, 1, id);
      bool previous_correct = false;
      std::uint32_t previous_key = 0, previous_seq = 0, previous_t = 0;
      int rc;
      while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        ++events;
        const auto seq = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 0));
        const bool correct =
            sqlite3_column_int64(st.s, 1) == typing_kind && sqlite3_column_int64(st.s, 2) != 0;
        const auto key = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 3));
        const auto t = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 4));
        if (correct && previous_correct && seq == previous_seq && t >= previous_t &&
            t - previous_t < kTallyIdleLimitMs) {
          auto& [count, time_ms] = transitions_[{previous_key, key}];
          ++count;
          time_ms += t - previous_t;
        }
        previous_correct = correct;
        previous_key = key;
        previous_seq = seq;
        previous_t = t;
      }
      if (rc != SQLITE_DONE) return failure();
    }
    return StatusOk;
  }

  void finish(RecentKeys* out) {
    for (const auto& [key, a] : keys_) out->keys.push_back(a.figures);
    std::sort(out->keys.begin(), out->keys.end(),
              [](const RecentKey& a, const RecentKey& b) { return a.key < b.key; });
    for (const auto& [pair, count] : confusions_)
      out->confusions.push_back({pair.first, pair.second, count});
    std::stable_sort(
        out->confusions.begin(), out->confusions.end(),
        [](const RecentConfusion& a, const RecentConfusion& b) { return a.count > b.count; });
    for (const auto& [pair, figures] : transitions_)
      out->transitions.push_back({pair.first, pair.second, figures.first, figures.second});
  }

  sqlite3* db_;
  const RecentKeysQuery& q_;
  bool key_input_;
  std::vector<std::int64_t> sessions_;  // newest first
  std::unordered_map<std::uint32_t, Accumulated> keys_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::int64_t> confusions_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::int64_t, std::int64_t>>
      transitions_;
};

}  // namespace

Status recent_keys_read(HistoryStore* store, const RecentKeysQuery* query,
                        RecentKeys* out) noexcept {
  if (store == nullptr || store->db == nullptr || query == nullptr || out == nullptr ||
      query->set_id == nullptr || query->practice == nullptr || query->input_method == nullptr) {
    return StatusInvalidArgument;
  }
  sqlite3* db = store->db;
  const bool own_transaction = sqlite3_get_autocommit(db) != 0;
  if (own_transaction && sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return history_failure_of(db);
  }
  Status s;
  try {
    RecentKeys result;
    s = Reader(db, *query).read(&result);
    if (s == StatusOk) *out = std::move(result);
  } catch (const std::bad_alloc&) {
    s = StatusOutOfMemory;
  }
  if (own_transaction) (void)sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  if (s != StatusOk) *out = RecentKeys{};
  return s;
}

const RecentKey* recent_keys_find(const RecentKeys& keys, std::uint32_t key) noexcept {
  const auto it = std::lower_bound(keys.keys.begin(), keys.keys.end(), key,
                                   [](const RecentKey& k, std::uint32_t v) { return k.key < v; });
  return it != keys.keys.end() && it->key == key ? &*it : nullptr;
}
