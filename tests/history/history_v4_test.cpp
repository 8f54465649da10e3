// The fourth schema version: the sessions in start order for the lists that
// page by it, each condition's sessions with what its list, totals and chart
// read, and each session's number of events, which bounds its summary.
#include <gtest/gtest.h>

#include <string>

#include "analysis/weak_analysis.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

std::int64_t weak_tries(HistoryStore* store) {
  WeakQuery query;
  query.days = 0;
  query.now = 1748800000;
  WeakAnalysis analysis{};
  EXPECT_EQ(weak_analysis_query(store, &query, &analysis), StatusOk);
  const std::int64_t tries = analysis.total_tries;
  weak_analysis_free(&analysis);
  return tries;
}

RunScript two_exercises() {
  RunScript run;
  run.exercises = {"abc", "日本語"};
  run.typos = 2;
  return run;
}

}  // namespace

TEST(HistoryV4, RecordingCountsTheEventsBesideTheSession) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  const std::int64_t id = save_run(store.get(), two_exercises());
  RawDb db(path);
  EXPECT_TRUE(db.has_table("sessions_started"));
  EXPECT_TRUE(db.has_table("sessions_condition_started"));
  const std::string sid = std::to_string(id);
  EXPECT_GT(db.integer("SELECT COUNT(*) FROM events WHERE session_id = " + sid + ";"), 0);
  EXPECT_EQ(db.integer("SELECT events FROM session_event_counts WHERE session_id = " + sid + ";"),
            db.integer("SELECT COUNT(*) FROM events WHERE session_id = " + sid + ";"));
  // The count goes with its session.
  db.exec("PRAGMA foreign_keys = ON; DELETE FROM sessions WHERE id = " + sid + ";");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_event_counts WHERE session_id = " + sid + ";"),
            0);
}

// The summary is read within the count the recorder kept, not within the
// events' key: a count below what the summary holds makes the session one to
// read from its events, which are gone here, so nothing of it is counted.
TEST(HistoryV4, TheRecordedCountBoundsTheSummary) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  save_run(store.get(), two_exercises());
  const std::int64_t tries = weak_tries(store.get());
  EXPECT_GT(tries, 0);
  {
    RawDb db(path);
    db.exec("DELETE FROM events;");
  }
  EXPECT_EQ(weak_tries(store.get()), tries);  // the summary alone serves
  {
    RawDb db(path);
    db.exec("UPDATE session_event_counts SET events = 1;");
  }
  EXPECT_EQ(weak_tries(store.get()), 0);
}

// A file of version 3 gains the indexes and an empty count table; its
// sessions keep their rows, and their summaries, made in steps as for any
// older session, are read within their events' key.
TEST(HistoryV4, AVersion3FileGainsTheIndexesAndKeepsItsSessions) {
  TempDir dir;
  const std::string recorded = dir.path("recorded.sqlite3");
  std::int64_t tries = 0;
  {
    StorePtr store = open_store(recorded);
    save_run(store.get(), two_exercises());
    save_run(store.get(), RunScript{}, record_info("other", 1748700100));
    tries = weak_tries(store.get());
  }
  const std::string path = dir.path("v3.sqlite3");
  write_schema_file(path, 3, 0, recorded);
  std::string before;
  {
    RawDb db(path);
    EXPECT_FALSE(db.has_table("session_event_counts"));
    before = db.rows("SELECT * FROM sessions ORDER BY id;") + "\n" +
             db.rows("SELECT * FROM events ORDER BY 1, 2;");
  }
  StorePtr store = open_store(path);
  ASSERT_TRUE(store);
  std::int64_t remaining = -1;
  while (remaining != 0) {
    ASSERT_EQ(history_summarise_pending(store.get(), 1000, &remaining), StatusOk);
  }
  EXPECT_EQ(weak_tries(store.get()), tries);
  RawDb db(path);
  EXPECT_EQ(db.text("SELECT value FROM meta WHERE key = 'schema_version';"),
            std::to_string(HISTORY_SCHEMA_VERSION));
  EXPECT_TRUE(db.has_table("sessions_started"));
  EXPECT_TRUE(db.has_table("sessions_condition_started"));
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_event_counts;"), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries;"), 2);
  EXPECT_EQ(db.rows("SELECT * FROM sessions ORDER BY id;") + "\n" +
                db.rows("SELECT * FROM events ORDER BY 1, 2;"),
            before);
}
