// Summarising older sessions a slice at a time: a long session over many
// small steps, sessions deleted or replaced between two steps, exercise
// texts too long to be true, and the mark that says every session is
// summarised, dropped by a merge and set again once the merged sessions are.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "history/history_merge.h"
#include "history/history_summary.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fail_alloc.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kDropSummaries =
    "DELETE FROM session_summaries; DELETE FROM meta WHERE key = 'summaries_complete';";

std::string summary_hex(RawDb& db, std::int64_t id) {
  return db.text(
      "SELECT hex(summary) FROM session_summaries WHERE session_id = " + std::to_string(id) + ";");
}

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// The summary made from the stored events in one go.
std::string scanned_hex(HistoryStore* store, std::int64_t id, bool free_judge) {
  SessionTally t;
  EXPECT_EQ(history_summary_scan_session(store->db, id, free_judge, &t), StatusOk);
  std::string bytes;
  history_summary_encode(t, &bytes);
  return hex_of(bytes);
}

// Steps until finished; returns the number of steps.
int step_to_the_end(HistoryStore* store, HistorySummaryWork* work, std::uint32_t budget) {
  bool finished = false;
  int steps = 0;
  while (!finished && steps < 100000) {
    EXPECT_EQ(history_summary_step(store, work, budget, &finished), StatusOk);
    ++steps;
  }
  return steps;
}

RunScript long_run(JudgeMode judge) {
  RunScript script;
  script.judge = judge;
  script.exercises = {std::string(300, 'a'), "日本語の文", std::string(200, 'b')};
  script.typos = 7;
  return script;
}

}  // namespace

TEST(HistorySummarySteps, ALongSessionIsReadOverManyShortSteps) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  const std::int64_t strict = save_run(store.get(), long_run(JudgeStrict));
  const std::int64_t free_run = save_run(store.get(), long_run(JudgeFree));
  RawDb db(dir.path("history.sqlite3"));
  const std::string written_strict = summary_hex(db, strict);
  const std::string written_free = summary_hex(db, free_run);
  db.exec(kDropSummaries);

  HistorySummaryWorkPtr work(history_summary_work_create());
  ASSERT_TRUE(work);
  // 10 events a step: the newest session (500 events and more) is not done
  // after 40 steps, and nothing is written before it is.
  bool finished = false;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(history_summary_step(store.get(), work.get(), 10, &finished), StatusOk);
  }
  EXPECT_FALSE(finished);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries;"), 0);
  const int steps = 40 + step_to_the_end(store.get(), work.get(), 10);
  EXPECT_GT(steps, 100);
  // The same summaries as the recorder wrote, and as one scan makes.
  EXPECT_EQ(summary_hex(db, strict), written_strict);
  EXPECT_EQ(summary_hex(db, free_run), written_free);
  EXPECT_EQ(written_free, scanned_hex(store.get(), free_run, true));
  EXPECT_EQ(db.integer("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'summaries_complete';"),
            HISTORY_SUMMARY_FORMAT);
  std::int64_t pending = -1;
  ASSERT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
  EXPECT_EQ(pending, 0);
}

TEST(HistorySummarySteps, ASessionDeletedOrReplacedMidwayIsNotWrittenFromItsOldEvents) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  save_run(store.get(), long_run(JudgeStrict));
  const std::int64_t newest = save_run(store.get(), long_run(JudgeFree));
  RawDb db(dir.path("history.sqlite3"));
  db.exec(kDropSummaries);
  HistorySummaryWorkPtr work(history_summary_work_create());
  bool finished = false;
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(history_summary_step(store.get(), work.get(), 10, &finished), StatusOk);
  // Another instance deletes the newest session while it is being read and
  // records another under the same id, whose summary it does not write.
  db.exec("PRAGMA foreign_keys = ON; DELETE FROM sessions WHERE id = " + std::to_string(newest) +
          ";");
  const std::int64_t again = save_run(store.get(), RunScript{}, record_info("other", 1748709999));
  ASSERT_EQ(again, newest);
  const std::string own = summary_hex(db, again);
  db.exec("DELETE FROM session_summaries WHERE session_id = " + std::to_string(again) + ";");
  step_to_the_end(store.get(), work.get(), 10);
  // The new session got its own summary, not one made of the old events.
  EXPECT_EQ(summary_hex(db, again), own);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries;"), 2);
}

TEST(HistorySummarySteps, ATextTooLongToBeTrueIsNotRead) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  RunScript script;
  script.exercises = {"ab", "cd"};
  script.typos = 2;
  const std::int64_t id = save_run(store.get(), script);
  RawDb db(dir.path("history.sqlite3"));
  // A damaged file: the first exercise's text is 20 MB of '#', the wrong
  // key typed at its start.
  db.exec(std::string(kDropSummaries) +
          "UPDATE session_problems SET text = printf('%.*c', 20000000, '#') WHERE seq = 0;");
  HistorySummaryWorkPtr work(history_summary_work_create());
  step_to_the_end(store.get(), work.get(), HISTORY_SUMMARY_STEP_EVENTS);
  EXPECT_EQ(summary_hex(db, id), scanned_hex(store.get(), id, false));
  // Its keystrokes count as those of an exercise without context: read, the
  // text would make each '#' a character typed ahead of its place.
  SessionTally t;
  ASSERT_EQ(history_summary_scan_session(store->db, id, false, &t), StatusOk);
  EXPECT_EQ(t.chars.items().size(), 4u);  // a, b, c, d
  EXPECT_EQ(t.pattern_counts[ErrorPatternSkipped], 0u);
  EXPECT_EQ(t.pattern_counts[ErrorPatternOther], 2u);
}

TEST(HistorySummarySteps, AMergeDropsTheMarkAndThePassesSetItAgain) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  save_run(store.get(), long_run(JudgeStrict));
  RawDb db(dir.path("history.sqlite3"));
  // 300 more sessions, summarised, so that a pass takes more than one step.
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO sessions SELECT NULL, started_at, set_id, set_version, genre, practice, "
      "judge, input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, "
      "correct_attempts, misses, corrections, completed, platform, app_version "
      "FROM sessions, n WHERE id = 1;"
      "INSERT INTO session_summaries SELECT s.id, m.format, m.summary "
      "FROM sessions AS s, session_summaries AS m WHERE m.session_id = 1 AND s.id > 1;");
  StorePtr other = open_store(dir.path("pending.sqlite3"));
  save_run(other.get(), RunScript{}, record_info("other", 1748701111));
  // The pending file was written by the earlier version: its summary is of
  // the earlier format, on a romaji session.
  RawDb pending_db(dir.path("pending.sqlite3"));
  pending_db.exec(
      "UPDATE sessions SET input_method = 'romaji'; UPDATE session_summaries SET format = 1;");

  HistorySummaryWorkPtr work(history_summary_work_create());
  // Every session has its summary, but the history is not marked yet: the
  // first step of the pass looks at the newest sessions; the merge comes.
  bool finished = false;
  ASSERT_EQ(history_summary_step(store.get(), work.get(), 10, &finished), StatusOk);
  ASSERT_FALSE(finished);
  HistoryMergeCounts counts;
  ASSERT_EQ(history_merge_sessions(store.get(), other.get(), &counts), StatusOk);
  ASSERT_EQ(counts.copied, 1);
  std::int64_t pending = -1;
  ASSERT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
  EXPECT_EQ(pending, 1);
  // The pass that missed it ends without the mark; the next one summarises
  // the merged session, and the one after that marks the history.
  step_to_the_end(store.get(), work.get(), 10);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries WHERE format = " +
                       std::to_string(HISTORY_SUMMARY_FORMAT) + ";"),
            302);
  EXPECT_EQ(db.integer("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'summaries_complete';"),
            HISTORY_SUMMARY_FORMAT);

  // A merge into a marked history removes the mark, so that the next start
  // looks for the merged sessions again.
  StorePtr third = open_store(dir.path("third.sqlite3"));
  save_run(third.get(), RunScript{}, record_info("third", 1748702222));
  RawDb(dir.path("third.sqlite3"))
      .exec(
          "UPDATE session_summaries SET format = 1;"
          "UPDATE sessions SET input_method = 'kana';");
  ASSERT_EQ(history_merge_sessions(store.get(), third.get(), &counts), StatusOk);
  ASSERT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
  EXPECT_EQ(pending, 1);
  HistorySummaryWorkPtr next_start(history_summary_work_create());
  step_to_the_end(store.get(), next_start.get(), 10);
  ASSERT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
  EXPECT_EQ(pending, 0);
}

// Memory running out at any allocation of a step fails that step alone: no
// transaction stays open, the file is as the steps before left it, and the
// steps after it finish the work.
TEST(HistorySummarySteps, MemoryRunningOutFailsOnlyTheStep) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  save_run(store.get(), long_run(JudgeStrict));
  save_run(store.get(), long_run(JudgeFree));
  RawDb db(dir.path("history.sqlite3"));
  const std::string written = db.rows("SELECT session_id, hex(summary) FROM session_summaries;");
  long points = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    db.exec(kDropSummaries);
    HistorySummaryWorkPtr work(history_summary_work_create());
    ASSERT_TRUE(work);
    bool finished = false;
    fail_alloc_arm(n);
    Status failed = StatusOk;
    for (int i = 0; i < 1000 && !finished; ++i) {
      const Status s = history_summary_step(store.get(), work.get(), 50, &finished);
      if (s != StatusOk) failed = s;
    }
    const bool fired = fail_alloc_fired();
    fail_alloc_disarm();
    if (fired) {
      EXPECT_TRUE(failed == StatusOutOfMemory || failed == StatusOk) << failed;
    }
    EXPECT_TRUE(sqlite3_get_autocommit(store->db));
    step_to_the_end(store.get(), work.get(), 50);
    EXPECT_EQ(db.rows("SELECT session_id, hex(summary) FROM session_summaries;"), written);
    if (!fired) break;
    ++points;
  }
  EXPECT_GT(points, 10);
}
