// Recording finished runs (checked with plain SQL) and comparing them with the
// earlier records of their condition.
#include <gtest/gtest.h>

#include "history/history_record.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Relies on text_hash_hex ending its output with a null, since the std::string is built from the
// bare char array.
std::string hex(ExerciseHash hash) {
  char out[kHashHexSize];
  text_hash_hex(hash, out);
  return out;
}

// Integers joined with '|', as RawDb::rows shows a row.
std::string join(std::initializer_list<std::int64_t> values) {
  std::string out;
  for (std::int64_t v : values) {
    if (!out.empty()) out += '|';
    out += std::to_string(v);
  }
  return out;
}

}  // namespace

// Saves one session with known numbers, then rebuilds the expected rows from the live session and
// compares them with what a second, plain SQL connection reads. SELECT * also pins the column
// order of both tables, so adding or moving a column breaks these expectations.
TEST(HistorySave, StoresSummaryExercisesAndEveryKeystroke) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  RunScript script;
  script.judge = JudgeFree;
  script.exercises = {"ab", "日本"};
  script.typos = 2;
  script.finish_ms = 12345;
  script.time_limit_ms = 60000;
  PracticeSessionPtr session = run_session(script);
  SessionRecordInfo info = record_info("my:words", 1748693227, "timed");
  // The comma, the quotes and the non-ASCII text must come back unchanged.
  info.genre = "単語, \"quoted\"";
  std::int64_t id = -1;
  ASSERT_EQ(history_save_session(store.get(), &info, session.get(), &id), StatusOk);

  RawDb db(path);
  // After the limit and the elapsed time come 4 correct characters, 6 attempts (4 right, 2 typos),
  // 4 correct attempts, 2 misses, 2 corrections and 2 completed exercises. The judge is the
  // session's own, as info is never given one, and the blank before 60000 is the input method that
  // was left unset.
  EXPECT_EQ(
      db.rows("SELECT * FROM sessions;"),
      std::to_string(id) +
          "|2025-05-31T12:07:07Z|my:words|0123456789abcdef|単語, \"quoted\"|timed|free||60000|"
          "12345|4|6|4|2|2|2|windows-x86|1.2.0");

  std::string problems;
  for (std::uint32_t i = 0; i < practice_session_exercise_count(session.get()); ++i) {
    ExerciseHash hash = 0;
    const char* text = practice_session_exercise(session.get(), i, &hash);
    if (i) problems += '\n';
    problems += join({id, i}) + "|" + hex(hash) + "|" + text;
  }
  EXPECT_EQ(db.rows("SELECT session_id, seq, problem_id, text FROM session_problems ORDER BY seq;"),
            problems);
  // The loop above only shows that the stored id equals the session's own hash; this ties that
  // hash to text_hash over the two bytes of "ab".
  EXPECT_EQ(hex(text_hash("ab", 2)),
            db.text("SELECT problem_id FROM session_problems WHERE seq = 0;"));

  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(session.get(), &count);
  std::string expected;
  for (std::uint32_t j = 0; j < count; ++j) {
    const InputEvent& e = events[j];
    if (j) expected += '\n';
    // Values follow the column order of the events table. A backspace takes a row here but is no
    // attempt, hence 8 events against 6 attempts.
    expected +=
        join({id, j, e.t_ms, e.problem_seq, e.pos, e.expected, e.actual, e.kind, e.correct});
  }
  ASSERT_EQ(count, 8u);  // 2 typos, 2 backspaces, 4 characters
  EXPECT_EQ(db.rows("SELECT * FROM events ORDER BY seq;"), expected);
  // Every event points at an exercise of its own session.
  EXPECT_EQ(
      db.integer("SELECT COUNT(*) FROM events e LEFT JOIN session_problems p ON "
                 "p.session_id = e.session_id AND p.seq = e.problem_seq WHERE p.seq IS NULL;"),
      0);

  // A second session numbers its exercises and events from 0 again.
  const std::int64_t second = save_run(store.get(), RunScript{});
  // A default RunScript gives three events, so seq runs from 0 to 2 whatever the first session
  // stored.
  EXPECT_EQ(db.rows("SELECT MIN(seq), MAX(seq) FROM events WHERE session_id = " +
                    std::to_string(second) + ";"),
            "0|2");
}

TEST(HistorySave, OptionalTextsAndRefusals) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  PracticeSessionPtr typed = run_session(RunScript{});
  // With only set_id given, the save still succeeds: the start time becomes the epoch, the version
  // sixteen zeros, and the other texts come out empty. A null id pointer is accepted too.
  SessionRecordInfo bare;
  bare.set_id = "s";
  ASSERT_EQ(history_save_session(store.get(), &bare, typed.get(), nullptr), StatusOk);
  RawDb db(path);
  EXPECT_EQ(db.rows("SELECT started_at, set_version, genre, practice, judge, input_method, "
                    "platform, app_version FROM sessions;"),
            "1970-01-01T00:00:00Z|0000000000000000|||strict|||");

  // Nothing typed: nothing is written.
  PracticeSessionPtr idle(practice_session_create(JudgeStrict));
  const std::uint32_t a = 'a';
  ASSERT_EQ(practice_session_add_exercise(idle.get(), &a, 1), StatusOk);
  // The session has an exercise and 30 seconds on the clock but no keystroke, and that alone makes
  // it StatusNoData.
  practice_session_finish(idle.get(), 30000);
  const SessionRecordInfo info = record_info();
  // A marker value: no refused save below may touch the caller's id.
  std::int64_t id = 77;
  EXPECT_EQ(history_save_session(store.get(), &info, idle.get(), &id), StatusNoData);
  EXPECT_EQ(id, 77);

  SessionRecordInfo no_set = record_info();
  no_set.set_id = nullptr;
  EXPECT_EQ(history_save_session(nullptr, &info, typed.get(), &id), StatusInvalidArgument);
  EXPECT_EQ(history_save_session(store.get(), nullptr, typed.get(), &id), StatusInvalidArgument);
  EXPECT_EQ(history_save_session(store.get(), &info, nullptr, &id), StatusInvalidArgument);
  EXPECT_EQ(history_save_session(store.get(), &no_set, typed.get(), &id), StatusInvalidArgument);
  EXPECT_EQ(id, 77);
  // Only the bare session from the start of the test is there; none of the refusals left a row.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), 1);
}

TEST(HistorySave, LockedDatabaseIsBusyWritesNothingAndTheStoreStaysUsable) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  PracticeSessionPtr session = run_session(RunScript{});
  const SessionRecordInfo info = record_info();
  {
    RawDb other(path);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
    // save meets a locked database.
    other.exec("BEGIN IMMEDIATE;");
    EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusBusy);
    other.exec("ROLLBACK;");
  }
  EXPECT_EQ(RawDb(path).integer("SELECT COUNT(*) FROM sessions;"), 0);
  EXPECT_EQ(history_save_session(store.get(), &info, session.get(), nullptr), StatusOk);
  RawDb db(path);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions;"), 1);
  // Exactly the three events of one default run, so the busy attempt left nothing behind that the
  // retry doubled.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events;"), 3);
}

namespace {

// Fields are checked in the order the braced lists below give them: comparable, has_best,
// best_cpm, is_new_best, has_previous, previous_cpm, previous_accuracy.
void expect_comparison(const SessionComparison& got, const SessionComparison& want) {
  EXPECT_EQ(got.comparable, want.comparable);
  EXPECT_EQ(got.has_best, want.has_best);
  EXPECT_DOUBLE_EQ(got.best_cpm, want.best_cpm);
  EXPECT_EQ(got.is_new_best, want.is_new_best);
  EXPECT_EQ(got.has_previous, want.has_previous);
  EXPECT_DOUBLE_EQ(got.previous_cpm, want.previous_cpm);
  EXPECT_DOUBLE_EQ(got.previous_accuracy, want.previous_accuracy);
}

}  // namespace

// Each run is compared right after it is saved, as the practice flow does.
// Speeds: characters * 60000 / ms.
TEST(HistoryCompare, BestAndPreviousWithinOneCondition) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  // Every run gets the same start time, so which run is the previous one cannot depend on it. With
  // the default 10 characters, 10000 ms gives 10 * 60000 / 10000 = 60.
  auto run = [&](std::uint64_t ms, int chars = 10, const char* set = "s",
                 const char* practice = "free", JudgeMode judge = JudgeStrict,
                 std::uint32_t limit = 0) {
    RunScript script;
    script.exercises = {std::string(static_cast<std::size_t>(chars), 'a')};
    script.finish_ms = ms;
    script.judge = judge;
    script.time_limit_ms = limit;
    return save_run(store.get(), script, record_info(set, 1748700000, practice));
  };
  auto compare = [&](std::int64_t id) {
    SessionComparison got;
    EXPECT_EQ(history_compare(store.get(), id, &got), StatusOk);
    return got;
  };

  expect_comparison(compare(run(9999)), {0, 0, 0, 0, 0, 0, 0});  // too short to compare
  // One millisecond more than the run above makes it comparable. That shorter run shares the
  // condition, yet counts neither as best nor as previous here.
  const std::int64_t first = run(10000);                         // 60
  expect_comparison(compare(first), {1, 0, 0, 1, 0, 0, 0});      // first record
  // Much faster runs under other conditions never count.
  run(10000, 500, "other");
  run(10000, 500, "s", "weak");
  run(10000, 500, "s", "free", JudgeFree);
  run(10000, 500, "s", "free", JudgeStrict, 60000);
  // The four runs above each differ from this condition in one point: set, practice, judge or time
  // limit. At 3000 characters a minute, any that leaked in would replace the 60.
  expect_comparison(compare(run(20000)), {1, 1, 60, 0, 1, 60, 100});      // 30
  // Equalling the best is not a new best; only a faster run is.
  expect_comparison(compare(run(10000)), {1, 1, 60, 0, 1, 30, 100});      // ties the best
  expect_comparison(compare(run(5000)), {0, 1, 60, 0, 1, 60, 100});       // 120 but too short
  // Best and previous are both still 60: the 5000 ms run at 120 was skipped for each.
  expect_comparison(compare(run(10000, 20)), {1, 1, 60, 1, 1, 60, 100});  // new best, 120
  // A previous record without attempts (seeded directly) has accuracy -1.
  RawDb(path).exec(
      "INSERT INTO sessions(started_at, set_id, set_version, genre, practice, judge, "
      "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, "
      "misses, corrections, completed, platform, app_version) VALUES('', 's', '', '', 'free', "
      "'strict', '', 0, 40000, 0, 0, 0, 0, 3, 0, '', '');");
  // The seeded row lasts 40000 ms, long enough to count, so it is the previous record with speed
  // 0. Its empty start time does not push it behind the others.
  expect_comparison(compare(run(12000)), {1, 1, 120, 0, 1, 0, -1});  // 50
  // Later sessions count for the best of an earlier one, not as its previous.
  expect_comparison(compare(first), {1, 1, 120, 0, 0, 0, 0});

  SessionComparison got;
  // A leftover value that the failed call has to clear: an unknown id is refused, but the result
  // is still reset.
  got.has_best = 5;
  EXPECT_EQ(history_compare(store.get(), 9999, &got), StatusInvalidArgument);
  expect_comparison(got, {});
  EXPECT_EQ(history_compare(nullptr, first, &got), StatusInvalidArgument);
  EXPECT_EQ(history_compare(store.get(), first, nullptr), StatusInvalidArgument);
}
