// The newest sessions of one kind of practice read back for guided training:
// each session's tally (from its summary, or from its events), newest first,
// then the keystrokes of those sessions.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/status.h"
#include "history/history_store.h"
#include "tally/session_tally.h"

// Which sessions: those of `set_id` and `practice` recorded with
// `input_method` and no time limit, in either judge mode, at most
// `max_sessions` of them, newest first. The keystrokes are read for whole
// sessions, newest first, until `event_budget` of them have been read.
struct HistoryRecentQuery {
  const char* set_id = nullptr;
  const char* practice = nullptr;
  const char* input_method = "";
  std::uint32_t max_sessions = 0;
  std::uint32_t event_budget = 0;
};

// One recorded keystroke of a session read.
struct HistoryRecentEvent {
  std::int64_t session;
  std::uint32_t problem_seq;
  std::uint8_t kind;  // kTallyKindChar, kTallyKindKey, ...
  bool correct;
  std::uint32_t actual;
  std::uint32_t t_ms;
};

// What the reader is told: each session with its id, its set_version text
// and its tally (both valid during the call), then each keystroke. Either
// may throw std::bad_alloc, which ends the read with StatusOutOfMemory.
struct HistoryRecentReader {
  void (*session)(void* context, std::int64_t id, std::string_view set_version,
                  const SessionTally& tally);
  void (*event)(void* context, const HistoryRecentEvent& event);
  void* context;
};

// Reads the sessions of `query` and then their keystrokes into `reader`, in
// one read transaction.
// Status: StatusOk; StatusInvalidArgument (null store, set id, practice or
// input method, or a reader without its functions); StatusBusy,
// StatusDatabaseError (the history could not be read); StatusOutOfMemory.
Status history_read_recent(HistoryStore* store, const HistoryRecentQuery& query,
                           const HistoryRecentReader& reader) noexcept;
