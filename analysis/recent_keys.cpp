// Recent per-key figures: the newest sessions of a kind of practice read
// from their summaries, each key counted until its window is full, and the
// transitions between keys read from the newest sessions' events.
#include "analysis/recent_keys.h"

#include <algorithm>
#include <map>
#include <new>
#include <string_view>
#include <unordered_map>

#include "history/history_recent.h"
#include "history/history_store.h"
#include "tally/session_tally.h"

namespace {

struct Accumulated {
  RecentKey figures;
  std::int64_t accepted_in;  // the last session counted for the key
};

// Counts what the history reads back: each session's keys until their
// windows are full, then the time between successive correct keys.
class Reader {
 public:
  explicit Reader(const RecentKeysQuery& q) : q_(q), key_input_(q.input_method[0] != '\0') {}

  HistoryRecentReader callbacks() {
    return HistoryRecentReader{
        [](void* self, std::int64_t id, std::string_view set_version, const SessionTally& tally) {
          static_cast<Reader*>(self)->take_session(id, set_version, tally);
        },
        [](void* self, const HistoryRecentEvent& e) { static_cast<Reader*>(self)->take_event(e); },
        this};
  }

  void finish(RecentKeys* out) {
    *out = std::move(result_);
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

 private:
  void take_session(std::int64_t id, std::string_view set_version, const SessionTally& tally) {
    if (result_.sessions == 0) {
      result_.newest_session = id;
      result_.newest_set_version = set_version;
    }
    ++result_.sessions;
    count(key_input_ ? tally.keys : tally.chars, result_.sessions);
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

  // A correct key right after a correct one of the same exercise, within the
  // idle limit, times the pair; the first keystroke of a session has none
  // before it.
  void take_event(const HistoryRecentEvent& e) {
    if (e.session != previous_session_) {
      previous_session_ = e.session;
      previous_correct_ = false;
      previous_key_ = previous_seq_ = previous_t_ = 0;
    }
    const std::uint8_t typing_kind = key_input_ ? kTallyKindKey : kTallyKindChar;
    const bool correct = e.kind == typing_kind && e.correct;
    if (correct && previous_correct_ && e.problem_seq == previous_seq_ && e.t_ms >= previous_t_ &&
        e.t_ms - previous_t_ < kTallyIdleLimitMs) {
      auto& [count, time_ms] = transitions_[{previous_key_, e.actual}];
      ++count;
      time_ms += e.t_ms - previous_t_;
    }
    previous_correct_ = correct;
    previous_key_ = e.actual;
    previous_seq_ = e.problem_seq;
    previous_t_ = e.t_ms;
  }

  const RecentKeysQuery& q_;
  bool key_input_;
  RecentKeys result_;
  std::unordered_map<std::uint32_t, Accumulated> keys_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::int64_t> confusions_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::int64_t, std::int64_t>>
      transitions_;
  std::int64_t previous_session_ = -1;  // no session yet
  bool previous_correct_ = false;
  std::uint32_t previous_key_ = 0, previous_seq_ = 0, previous_t_ = 0;
};

}  // namespace

Status recent_keys_read(HistoryStore* store, const RecentKeysQuery* query,
                        RecentKeys* out) noexcept {
  if (!history_is_open(store) || query == nullptr || out == nullptr || query->set_id == nullptr ||
      query->practice == nullptr || query->input_method == nullptr) {
    return StatusInvalidArgument;
  }
  HistoryRecentQuery sessions;
  sessions.set_id = query->set_id;
  sessions.practice = query->practice;
  sessions.input_method = query->input_method;
  sessions.max_sessions = query->max_sessions;
  sessions.event_budget = query->transition_events;
  Status s;
  try {
    Reader reader(*query);
    s = history_read_recent(store, sessions, reader.callbacks());
    if (s == StatusOk) reader.finish(out);
  } catch (const std::bad_alloc&) {
    s = StatusOutOfMemory;
  }
  if (s != StatusOk) *out = RecentKeys{};
  return s;
}

const RecentKey* recent_keys_find(const RecentKeys& keys, std::uint32_t key) noexcept {
  const auto it = std::lower_bound(keys.keys.begin(), keys.keys.end(), key,
                                   [](const RecentKey& k, std::uint32_t v) { return k.key < v; });
  return it != keys.keys.end() && it->key == key ? &*it : nullptr;
}
