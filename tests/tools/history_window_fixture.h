// A history file in a temporary folder, filled with runs driven through the
// practice engine and stored by the recording code, for the history window
// tests and the demo.
#pragma once

#include <cstdint>
#include <string>

#include "core/practice_session.h"
#include "history/history_record.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

// Saves a finished session with `info` as this version on Windows records it;
// returns its session id (-1 on failure, which also fails the current test
// when run inside one).
std::int64_t save_fixture_session(HistoryStore* store, const PracticeSession* session,
                                  SessionRecordInfo info);

// 2027-01-15T08:00:00Z; sessions are placed relative to it.
inline constexpr std::int64_t kFixtureNow = 1800000000;
inline constexpr std::int64_t kFixtureDay = 86400;

// One run: `text` is typed correctly, one key per millisecond, after `typos`
// wrong keys; the session lasts `finish_ms` (capped by the time limit), so its
// speed is the text length * 60000 / finish_ms.
struct FixtureRun {
  const char* set_id = "basic";
  const char* genre = "基本";
  const char* practice = "free";
  JudgeMode judge = JudgeStrict;
  std::uint32_t time_limit_ms = 0;
  std::int64_t started_unix = kFixtureNow;
  std::string text = "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij";
  int typos = 0;
  std::uint64_t finish_ms = 15000;
};

class HistoryFile {
 public:
  HistoryFile();
  ~HistoryFile();
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  HistoryStore* store() const { return store_; }
  std::string folder() const { return dir_.path(); }
  // Records the run and returns its session id (-1 on failure, which also
  // fails the current test when run inside one).
  std::int64_t record(const FixtureRun& run);

 private:
  TempDir dir_;
  HistoryStore* store_ = nullptr;
};
