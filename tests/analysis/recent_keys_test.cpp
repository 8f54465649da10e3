// Recent per-key figures read from real histories recorded by the engine and
// the recorder: only the chosen sessions, newest first across judge modes,
// each key's window, confusions, transitions, and sessions without summary.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "analysis/recent_keys.h"
#include "core/practice_session.h"
#include "core/text.h"
#include "history/history_record.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

namespace {

// One keystroke: a character (or key) and the milliseconds since the one before.
struct Key {
  // A code point, or '\b', which record() turns into a backspace instead of a typed character or
  // key.
  std::uint32_t key;
  std::uint64_t after_ms = 200;
};

// One practice run to be saved as a session. The defaults for set and practice match those read()
// fills in, so a test changes a field here to make a session that the default query should leave
// out.
struct Recorded {
  const char* set_id = "guided:en";
  const char* practice = "guided";
  InputMethod input = InputMethodText;
  JudgeMode judge = JudgeStrict;
  ExerciseHash version = 0;
  // Each exercise is its text paired with the keystrokes typed for it. The two differ when a test
  // types wrong keys or erases, and for romaji, where the text is kana and the keys are Latin
  // letters.
  std::vector<std::pair<std::string, std::vector<Key>>> exercises;
};

// Gives every code point of the string the same gap, the first one included.
std::vector<Key> keys_of(const char* typed, std::uint64_t after_ms = 200) {
  std::vector<Key> keys;
  for (const std::uint32_t c : text_code_points(typed)) keys.push_back({c, after_ms});
  return keys;
}

class RecentKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(history_open(&store_, dir_.path("h.sqlite3").c_str()), StatusOk);
  }
  void TearDown() override { history_close(store_); }

  // Plays the run through a real practice session and saves it, so the tests read what the engine
  // and recorder actually store. Returns the new session's id, or -1 with a failed expectation
  // when the save sets none.
  std::int64_t record(const Recorded& run) {
    PracticeSessionPtr session(practice_session_create(run.judge));
    EXPECT_EQ(practice_session_set_input_method(session.get(), run.input), StatusOk);
    // The clock runs on from one exercise to the next without a reset, so the first key of a later
    // exercise also has a gap to the key before it.
    std::uint64_t clock = 1000;
    for (const auto& [text, keys] : run.exercises) {
      const std::vector<std::uint32_t> cps = text_code_points(text);
      EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                              static_cast<std::uint32_t>(cps.size())),
                StatusOk);
      for (const Key& k : keys) {
        clock += k.after_ms;
        const Status s = k.key == '\b' ? practice_session_backspace(session.get(), clock)
                         : run.input == InputMethodText
                             ? practice_session_feed_char(session.get(), k.key, clock)
                             : practice_session_feed_key(session.get(), k.key, clock);
        EXPECT_EQ(s, StatusOk);
      }
    }
    practice_session_finish(session.get(), clock + 10);
    SessionRecordInfo info;
    // All recorded sessions share this start time, so "newest" in these tests follows the order of
    // the record() calls.
    info.started_unix = 1800000000;
    info.set_id = run.set_id;
    info.set_version_hash = run.version;
    info.practice = run.practice;
    info.input_method = input_method_setting_value(run.input);
    std::int64_t id = -1;
    EXPECT_EQ(history_save_session(store_, &info, session.get(), &id), StatusOk);
    return id;
  }

  // Fills in the set and practice only when they are null. Tests of missing arguments therefore
  // have to call recent_keys_read directly.
  RecentKeys read(RecentKeysQuery q = {}) {
    if (q.set_id == nullptr) q.set_id = "guided:en";
    if (q.practice == nullptr) q.practice = "guided";
    RecentKeys r;
    EXPECT_EQ(recent_keys_read(store_, &q, &r), StatusOk);
    return r;
  }

  TempDir dir_;
  HistoryStore* store_ = nullptr;
};

// A key without an entry counts as 0 tries, so callers need no null check.
std::int64_t tries_of(const RecentKeys& r, std::uint32_t key) {
  const RecentKey* k = recent_keys_find(r, key);
  return k ? k->tries : 0;
}

TEST_F(RecentKeysTest, OnlyTheChosenSessionsNewestFirstWithEachKeysTimes) {
  Recorded guided;
  guided.version = 0xabc;
  guided.exercises = {{"sad", {{'s', 0}, {'a', 150}, {'d', 250}}}};
  record(guided);
  Recorded other = guided;
  // Each of the next three sessions differs from the query in one respect: practice, then set,
  // then input method. Each earlier change is put back first, so no session is left out for two
  // reasons at once.
  other.practice = "free";
  other.exercises = {{"sss", keys_of("sss")}};
  record(other);
  other.practice = "guided";
  other.set_id = "en:words";
  record(other);
  other.set_id = "guided:en";
  other.input = InputMethodRomaji;
  other.exercises = {{"さ", keys_of("sa")}};
  record(other);
  guided.version = 0xdef;
  // Another judge mode and set version do not exclude a session: this one and the first make the
  // two that are read, and its version is the one reported.
  guided.judge = JudgeFree;
  const std::int64_t newest = record(guided);

  const RecentKeys r = read();
  EXPECT_EQ(r.sessions, 2);
  EXPECT_EQ(r.newest_session, newest);
  EXPECT_EQ(r.newest_set_version, "0000000000000def");
  ASSERT_EQ(r.keys.size(), 3u);
  // The first key of each exercise has no typing time; a 150 ms, d 250 ms.
  const RecentKey* a = recent_keys_find(r, 'a');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tries, 2);
  EXPECT_EQ(a->timed, 2);
  EXPECT_EQ(a->time_ms, 300);
  EXPECT_EQ(recent_keys_find(r, 'd')->time_ms, 500);
  EXPECT_EQ(recent_keys_find(r, 's')->timed, 0);
  EXPECT_EQ(recent_keys_find(r, 'z'), nullptr);
}

TEST_F(RecentKeysTest, AKeyCountsItsNewestSessionsUntilItsWindowIsFull) {
  Recorded run;
  run.exercises = {{"aaaa", keys_of("aaaa")}};
  for (int i = 0; i < 3; ++i) record(run);
  run.exercises = {{"ab", keys_of("ab")}};
  record(run);
  RecentKeysQuery q;
  q.window_tries = 5;
  const RecentKeys r = read(q);
  // Newest first: 1 a, then 4 (5 reached), the rest left out. b: 1.
  EXPECT_EQ(tries_of(r, 'a'), 5);
  EXPECT_EQ(tries_of(r, 'b'), 1);
  // The window now exceeds all 13 tries of a, so only the session limit counts: two sessions give
  // 1 + 4 = 5, three give 1 + 4 + 4 = 9.
  q.window_tries = 1000;
  q.max_sessions = 2;
  EXPECT_EQ(tries_of(read(q), 'a'), 5);
  q.max_sessions = 3;
  const RecentKeys three = read(q);
  EXPECT_EQ(tries_of(three, 'a'), 9);
  EXPECT_EQ(three.sessions, 3);
}

TEST_F(RecentKeysTest, ConfusionsWithinTheWindowMostFrequentFirst) {
  Recorded run;
  // Under strict judging a wrong key does not advance, so the right key follows it: in "fed" the r
  // is typed where d is expected, then d itself.
  run.exercises = {{"fed", {{'f'}, {'e'}, {'r'}, {'d'}}}, {"ed", {{'r'}, {'e'}, {'d'}}}};
  record(run);
  run.exercises = {{"fed", {{'f'}, {'g'}, {'e'}, {'d'}}}};
  record(run);
  // Strict judging: r for d once, r for e once, g for e once.
  RecentKeys r = read();
  ASSERT_EQ(r.confusions.size(), 3u);
  std::int64_t total = 0;
  for (const RecentConfusion& c : r.confusions) total += c.count;
  EXPECT_EQ(total, 3);
  // A window of one try of e holds only the newest session's confusion of e.
  RecentKeysQuery q;
  q.window_tries = 1;
  r = read(q);
  bool g_for_e = false, r_for_e = false;
  for (const RecentConfusion& c : r.confusions) {
    g_for_e |= c.expected == 'e' && c.typed == 'g';
    r_for_e |= c.expected == 'e' && c.typed == 'r';
  }
  EXPECT_TRUE(g_for_e);
  EXPECT_FALSE(r_for_e);
}

TEST_F(RecentKeysTest, TransitionsBetweenSuccessiveCorrectKeysOfOneExercise) {
  Recorded run;
  run.judge = JudgeFree;
  // "th" 400 ms twice; "he" 100 ms; a wrong key breaks the pair; a pause
  // past the idle limit is no transition; nothing across exercises.
  run.exercises = {
      {"the", {{'t', 0}, {'h', 400}, {'e', 100}}},
      {"then", {{'t', 500}, {'h', 400}, {'x', 100}, {'\b', 100}, {'e', 100}, {'n', 3500}}},
  };
  record(run);
  const RecentKeys r = read();
  // The pointer refers into r.transitions, or is null when the pair was not recorded.
  auto find = [&](std::uint32_t a, std::uint32_t b) -> const RecentTransition* {
    for (const RecentTransition& t : r.transitions)
      if (t.first == a && t.second == b) return &t;
    return nullptr;
  };
  ASSERT_NE(find('t', 'h'), nullptr);
  EXPECT_EQ(find('t', 'h')->count, 2);
  EXPECT_EQ(find('t', 'h')->time_ms, 800);
  ASSERT_NE(find('h', 'e'), nullptr);
  EXPECT_EQ(find('h', 'e')->count, 1);
  // The t of "then" comes 500 ms after the e of "the", well within the idle limit, so only the
  // exercise boundary keeps this pair out.
  EXPECT_EQ(find('e', 't'), nullptr);
  EXPECT_EQ(find('e', 'n'), nullptr);
}

TEST_F(RecentKeysTest, RomajiKeysAndTheirTransitions) {
  Recorded run;
  run.set_id = "guided:ja";
  run.input = InputMethodRomaji;
  // Four keys give two tries of k and one of a, timed at 300 ms. The pair a, k spans two kana but
  // stays within one exercise, so it counts.
  run.exercises = {{"かき", keys_of("kaki", 300)}};
  record(run);
  RecentKeysQuery q;
  q.set_id = "guided:ja";
  q.input_method = "romaji";
  const RecentKeys r = read(q);
  EXPECT_EQ(tries_of(r, 'k'), 2);
  EXPECT_EQ(tries_of(r, 'a'), 1);
  EXPECT_EQ(recent_keys_find(r, 'a')->time_ms, 300);
  ASSERT_EQ(r.transitions.size(), 3u);  // ka, ak, ki
  // The session was saved as romaji, so asking for kana finds none.
  q.input_method = "kana";
  EXPECT_EQ(read(q).sessions, 0);
}

TEST_F(RecentKeysTest, SessionsWithoutSummaryReadFromTheirEvents) {
  Recorded run;
  run.exercises = {{"sad", keys_of("sxad")}};
  record(run);
  run.exercises = {{"lad", keys_of("lad")}};
  record(run);
  const RecentKeys with = read();
  // Removes the summaries but keeps the events, so the second read has to rebuild the same figures
  // from the keystrokes.
  ASSERT_EQ(sqlite3_exec(store_->db, "DELETE FROM session_summaries;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const RecentKeys without = read();
  ASSERT_EQ(with.keys.size(), without.keys.size());
  // Comparing by index also requires both reads to list the keys in the same order.
  for (std::size_t i = 0; i < with.keys.size(); ++i) {
    EXPECT_EQ(with.keys[i].key, without.keys[i].key);
    EXPECT_EQ(with.keys[i].tries, without.keys[i].tries);
    EXPECT_EQ(with.keys[i].errors, without.keys[i].errors);
    EXPECT_EQ(with.keys[i].time_ms, without.keys[i].time_ms);
  }
  ASSERT_EQ(without.confusions.size(), 1u);
  EXPECT_EQ(without.confusions[0].typed, U'x');
}

TEST_F(RecentKeysTest, RefusesWhatItCannotRead) {
  RecentKeys r;
  RecentKeysQuery q;
  EXPECT_EQ(recent_keys_read(store_, &q, &r), StatusInvalidArgument);  // no set id
  q.set_id = "guided:en";
  // With set and practice both filled in, each of the next three calls has just one bad argument,
  // the null pointer.
  q.practice = "guided";
  EXPECT_EQ(recent_keys_read(nullptr, &q, &r), StatusInvalidArgument);
  EXPECT_EQ(recent_keys_read(store_, nullptr, &r), StatusInvalidArgument);
  EXPECT_EQ(recent_keys_read(store_, &q, nullptr), StatusInvalidArgument);
  ASSERT_EQ(sqlite3_exec(store_->db, "DROP TABLE events;", nullptr, nullptr, nullptr), SQLITE_OK);
  // A marker value: the failed read must reset the result, not leave old figures in it.
  r.sessions = 99;
  EXPECT_EQ(recent_keys_read(store_, &q, &r), StatusDatabaseError);
  EXPECT_EQ(r.sessions, 0);
}

}  // namespace
