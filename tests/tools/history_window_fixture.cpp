// Recording fixture runs with the real engine and the real recording code.
#include "tests/tools/history_window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text.h"

// Builds finished practice sessions and saves them, so that tests and the demo have real history
// rows to show. record() types a FixtureRun into a new session on an invented millisecond clock,
// finishes it, then passes it with the run's labels to save_fixture_session(), which adds platform
// and version and stores it. The history must be open first, since record() writes to store_.
// Failures come back as -1, never as a session id.
std::int64_t save_fixture_session(HistoryStore* store, const PracticeSession* session,
                                  SessionRecordInfo info) {
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  std::int64_t id = -1;
  const Status status = history_save_session(store, &info, session, &id);
  EXPECT_EQ(status, StatusOk);
  return status == StatusOk ? id : -1;
}

HistoryFile::HistoryFile() {
  if (history_open(&store_, dir_.path("history.sqlite3").c_str()) != StatusOk) {
    ADD_FAILURE() << "history_open failed";
    // Leaves store() null after a failed open.
    store_ = nullptr;
  }
}

HistoryFile::~HistoryFile() {
  // Closes the database before dir_ is destroyed, as members go after the destructor body.
  history_close(store_);
}

std::int64_t HistoryFile::record(const FixtureRun& run) {
  PracticeSessionPtr session(practice_session_create(run.judge));
  if (!session) return -1;
  if (run.time_limit_ms != 0 &&
      practice_session_set_time_limit(session.get(), run.time_limit_ms) != StatusOk) {
    ADD_FAILURE() << "time limit refused";
    return -1;
  }
  const std::vector<std::uint32_t> text = text_code_points(run.text);
  if (practice_session_add_exercise(session.get(), text.data(),
                                    static_cast<std::uint32_t>(text.size())) != StatusOk) {
    ADD_FAILURE() << "exercise refused";
    return -1;
  }
  std::uint64_t clock = 0;
  for (int i = 0; i < run.typos; ++i) {
    if (practice_session_feed_char(session.get(), U'#', ++clock) != StatusOk) return -1;
    // Under JudgeFree a wrong character is deleted again, so 3 typos and 60 characters take 3 * 2
    // + 60 = 66 clock ticks.
    if (run.judge == JudgeFree && practice_session_backspace(session.get(), ++clock) != StatusOk) {
      return -1;
    }
  }
  for (std::uint32_t cp : text) {
    if (practice_session_feed_char(session.get(), cp, ++clock) != StatusOk) {
      ADD_FAILURE() << "key refused";
      return -1;
    }
  }
  practice_session_finish(session.get(), run.finish_ms + 1);  // the clock started at 1
  SessionRecordInfo info;
  info.started_unix = run.started_unix;
  info.set_id = run.set_id;
  info.genre = run.genre;
  info.practice = run.practice;
  info.input_method = "";
  return save_fixture_session(store_, session.get(), info);
}
