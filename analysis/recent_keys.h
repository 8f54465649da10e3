// The learner's recent figures for the keys of one kind of practice, newest
// session first: for each key the tries, errors and typing times of its most
// recent tries (from the sessions' summaries), the confusions among those
// tries, and the time between two successive correct keys (from the events
// of the newest sessions). Guided training decides from these alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

struct HistoryStore;

// A key is counted over the newest sessions until it has this many tries.
inline constexpr std::int64_t kRecentKeyWindowTries = 60;
// Sessions read at most, newest first.
inline constexpr std::uint32_t kRecentMaxSessions = 50;
// Events read at most for the transitions, whole sessions newest first.
inline constexpr std::uint32_t kRecentTransitionEvents = 12000;

// Which sessions: those of `set_id` and `practice` recorded with
// `input_method` and no time limit. Typed characters ("" input method) are
// counted by the character expected; the keys of romaji and kana input by
// the key credited for them.
struct RecentKeysQuery {
  const char* set_id = nullptr;
  const char* practice = nullptr;
  const char* input_method = "";
  std::int64_t window_tries = kRecentKeyWindowTries;
  std::uint32_t max_sessions = kRecentMaxSessions;
  std::uint32_t transition_events = kRecentTransitionEvents;
};

// Typing times as in the weak-spot analysis: for correct first tries, the
// time since the correct keystroke before it in the same exercise.
struct RecentKey {
  std::uint32_t key;
  std::int64_t tries;
  std::int64_t errors;
  std::int64_t timed;
  std::int64_t time_ms;
};

// `expected` typed as `typed`, `count` times, within the key's window.
struct RecentConfusion {
  std::uint32_t expected;
  std::uint32_t typed;
  std::int64_t count;
};

// Two successive correct keys of one exercise, the second less than the
// idle limit after the first: how often, and the sum of those times.
struct RecentTransition {
  std::uint32_t first;
  std::uint32_t second;
  std::int64_t count;
  std::int64_t time_ms;
};

struct RecentKeys {
  std::vector<RecentKey> keys;                // by key
  std::vector<RecentConfusion> confusions;    // most frequent first (ties: by keys)
  std::vector<RecentTransition> transitions;  // by first, then second key
  std::int64_t sessions = 0;                  // sessions read
  std::int64_t newest_session = 0;            // the newest one's id; 0 when there is none
  std::string newest_set_version;             // its set_version text
};

// Reads the figures of `query` into *out (replaced; empty on failure), in
// one read transaction.
// Status: StatusOk; StatusInvalidArgument (null store, query or out, or a
// query without set id or practice); StatusBusy; StatusDatabaseError;
// StatusOutOfMemory.
Status recent_keys_read(HistoryStore* store, const RecentKeysQuery* query,
                        RecentKeys* out) noexcept;

// The figures of `key`; null when it has none.
const RecentKey* recent_keys_find(const RecentKeys& keys, std::uint32_t key) noexcept;
