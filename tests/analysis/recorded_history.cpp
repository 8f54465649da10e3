// Recorded test histories: real sessions, real recording code, real files.
#include "tests/analysis/recorded_history.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/text.h"
#include "history/history_record.h"

// Builds real history files for the analysis tests. The constructor opens a store in the object's
// temporary folder, record() drives a practice session through the engine key by key and saves it
// there, and the destructor closes the store. The row helpers flatten a finished WeakAnalysis into
// vectors that a test can compare and print. Failures are reported to GoogleTest without ending
// the test, so later checks still run.
RecordedHistory::RecordedHistory() {
  if (history_open(&store_, path().c_str()) != StatusOk) {
    ADD_FAILURE() << "history_open failed";
  }
}

// The body runs before dir_ is destroyed, so the store is closed before its folder object goes.
RecordedHistory::~RecordedHistory() {
  history_close(store_);
}

std::int64_t RecordedHistory::record(const char* set_id, JudgeMode judge, std::int64_t started_unix,
                                     std::initializer_list<Typing> exercises) {
  return record(set_id, judge, started_unix, std::vector<Typing>(exercises));
}

// Exercises are added one at a time, after the keys of the one before, so an incomplete exercise
// is abandoned by the next add.
std::int64_t RecordedHistory::record(const char* set_id, JudgeMode judge, std::int64_t started_unix,
                                     const std::vector<Typing>& exercises) {
  PracticeSessionPtr session(practice_session_create(judge));
  // A made-up clock keeps the recorded times repeatable: each key, erases included, adds 150, so
  // the third one comes at 5450.
  std::uint64_t clock = 5000;
  for (const Typing& t : exercises) {
    const std::vector<std::uint32_t> text = text_code_points(t.text);
    EXPECT_EQ(practice_session_add_exercise(session.get(), text.data(),
                                            static_cast<std::uint32_t>(text.size())),
              StatusOk);
    for (std::uint32_t key : text_code_points(t.keys)) {
      clock += 150;
      const Status s = key == '\b' ? practice_session_backspace(session.get(), clock)
                                   : practice_session_feed_char(session.get(), key, clock);
      EXPECT_EQ(s, StatusOk) << "key " << key << " on " << t.text;
    }
  }
  practice_session_finish(session.get(), clock + 100);
  SessionRecordInfo info;
  info.started_unix = started_unix;
  info.set_id = set_id;
  info.practice = "free";
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  // Stays -1 for the caller if the save fails without writing an id.
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store_, &info, session.get(), &id), StatusOk);
  return id;
}

void PrintTo(const CharRow& r, std::ostream* os) {
  *os << "{U+" << std::hex << r.code_point << std::dec << " tries " << r.tries << " errors "
      << r.errors << " prev " << r.prev_tries << "/" << r.prev_errors << " typed_as U+" << std::hex
      << r.typed_as << std::dec << " x" << r.typed_as_count << "}";
}

std::vector<CharRow> char_rows(const WeakAnalysis& a) {
  std::vector<CharRow> rows;
  for (std::uint32_t i = 0; i < a.char_count; ++i) {
    const CharStat& c = a.chars[i];
    rows.push_back({c.code_point, c.tries, c.errors, c.prev_tries, c.prev_errors, c.typed_as,
                    c.typed_as_count});
  }
  return rows;
}

void PrintTo(const ExerciseRow& r, std::ostream* os) {
  *os << "{\"" << r.text << "\" seen " << r.seen << " tries " << r.tries << " errors " << r.errors
      << "}";
}

// The text is copied into a std::string, so the rows stay valid after the analysis is freed.
std::vector<ExerciseRow> exercise_rows(const WeakAnalysis& a) {
  std::vector<ExerciseRow> rows;
  for (std::uint32_t i = 0; i < a.exercise_count; ++i) {
    const ExerciseStat& e = a.exercises[i];
    rows.push_back({e.text, e.seen, e.tries, e.errors});
  }
  return rows;
}
