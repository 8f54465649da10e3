// The weak-spot analysis read from the per-session summaries against the same
// analysis scanned from the raw events, on generated histories recorded by
// the real engine and recorder; typing time per character and per key
// against hand-computed tables; romaji and kana runs by key and kana unit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "core/practice_session.h"
#include "core/text.h"
#include "history/history_record.h"
#include "history/history_summary.h"
#include "tests/analysis/recorded_history.h"

namespace {

// One keystroke of a scripted run: a character ('\b' is Backspace) and the
// milliseconds since the keystroke before.
struct Key {
  std::uint32_t key;
  std::uint64_t after_ms;
};

struct Script {
  JudgeMode judge = JudgeStrict;
  bool hold_between = false;  // the clock holds after each exercise
  std::vector<std::pair<std::string, std::vector<Key>>> exercises;
};

std::int64_t record(HistoryStore* store, const char* set_id, std::int64_t started,
                    const Script& script, const char* input_method = "") {
  PracticeSessionPtr session(practice_session_create(script.judge));
  EXPECT_EQ(practice_session_set_pause_between(session.get(), script.hold_between), StatusOk);
  std::uint64_t clock = 1000;
  for (const auto& [text, keys] : script.exercises) {
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                            static_cast<std::uint32_t>(cps.size())),
              StatusOk);
    for (const Key& k : keys) {
      clock += k.after_ms;
      const Status s = k.key == '\b' ? practice_session_backspace(session.get(), clock)
                                     : practice_session_feed_char(session.get(), k.key, clock);
      EXPECT_EQ(s, StatusOk);
    }
  }
  practice_session_finish(session.get(), clock + 10);
  SessionRecordInfo info;
  info.started_unix = started;
  info.set_id = set_id;
  info.practice = "free";
  info.input_method = input_method;
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store, &info, session.get(), &id), StatusOk);
  return id;
}

// Everything a result holds, as text, so that two results compare whole and
// a difference shows where it is.
std::string dump(const WeakAnalysis& a) {
  std::ostringstream o;
  o << "sessions " << a.session_count << " tries " << a.total_tries << "/" << a.total_errors
    << " keys " << a.key_tries << "/" << a.key_errors << " medians " << a.char_median_ms << " "
    << a.key_median_ms << " patterns";
  for (std::uint64_t p : a.pattern_counts) o << " " << p;
  auto chars = [&](const char* what, const CharStat* c, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      o << "\n"
        << what << " " << c[i].code_point << " " << c[i].tries << "/" << c[i].errors << " prev "
        << c[i].prev_tries << "/" << c[i].prev_errors << " as " << c[i].typed_as << "x"
        << c[i].typed_as_count << " timed " << c[i].timed << " " << c[i].time_ms;
    }
  };
  chars("char", a.chars, a.char_count);
  chars("key", a.keys, a.key_count);
  for (std::uint32_t i = 0; i < a.kana_count; ++i) {
    const KanaStat& k = a.kana[i];
    o << "\nkana " << k.unit << " " << k.tries << "/" << k.errors << " prev " << k.prev_tries << "/"
      << k.prev_errors << " as '" << k.typed_as << "'x" << k.typed_as_count << " timed " << k.timed
      << " " << k.time_ms;
  }
  for (std::uint32_t i = 0; i < a.exercise_count; ++i) {
    const ExerciseStat& e = a.exercises[i];
    o << "\nexercise " << e.exercise_id << " " << e.text << " seen " << e.seen << " " << e.tries
      << "/" << e.errors;
  }
  return o.str();
}

// Random practice: exercises of both scripts, wrong keys, erases in
// keep-errors runs, quick keys and pauses, holds between exercises.
Script random_script(std::mt19937& rng) {
  static const char* const kTexts[] = {"the quick fox", "jumps over", "Hello, World", "日本語の文",
                                       "ねこがいる",    "abcabc",     "しゃしん",     "ＡＢＣ　ｄ"};
  auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  Script s;
  s.judge = below(3) == 0 ? JudgeFree : JudgeStrict;
  s.hold_between = below(4) == 0;
  const std::uint32_t count = 1 + below(4);
  for (std::uint32_t e = 0; e < count; ++e) {
    const std::string text = kTexts[below(std::size(kTexts))];
    const std::vector<std::uint32_t> cps = text_code_points(text);
    std::vector<Key> keys;
    auto delay = [&]() -> std::uint64_t {
      const std::uint32_t r = below(20);
      return r == 0 ? 3000 + below(4000) : r == 1 ? 2999 : 60 + below(500);
    };
    // The last exercise is sometimes left unfinished.
    const std::size_t typed =
        e + 1 == count && below(3) == 0 ? 1 + below(cps.size() - 1) : cps.size();
    for (std::size_t i = 0; i < typed; ++i) {
      while (below(8) == 0) {
        const std::uint32_t wrong = below(2) ? cps[(i + 1) % cps.size()] : 'a' + below(26);
        if (wrong == cps[i]) break;
        keys.push_back({wrong, delay()});
        if (s.judge == JudgeFree) {
          if (below(4) == 0) keys.push_back({cps[i], delay()});  // typed on while wrong
          keys.push_back({'\b', delay()});
          if (keys[keys.size() - 2].key == cps[i]) keys.push_back({'\b', delay()});
        }
      }
      keys.push_back({cps[i], delay()});
    }
    s.exercises.push_back({text, keys});
  }
  return s;
}

// Romaji keys, written as the engine logs them, for sessions stored with
// plain SQL: per kana unit of "しゃしん" the keys s,h,a / s,h,i / n,n, with
// a wrong key now and then.
void insert_romaji_session(sqlite3* db, std::int64_t id, std::int64_t started, std::mt19937& rng,
                           const char* method) {
  char started_at[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(started, started_at);
  const std::string sql = std::string("INSERT INTO sessions VALUES(") + std::to_string(id) + ", '" +
                          started_at + "', 'jp', '', '', 'free', 'strict', '" + method +
                          "', 0, 9000, 4, 9, 8, 1, 0, 1, '', '');"
                          "INSERT INTO session_problems VALUES(" +
                          std::to_string(id) + ", 0, '" + "0000000000000abc" +
                          "', '写真', 'しゃしん');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  struct Unit {
    std::uint32_t pos;
    const char* keys;
  } units[] = {{0, "sha"}, {2, "shi"}, {3, "nn"}};
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "INSERT INTO events VALUES(?,?,?,0,?,?,?,2,?);", -1, &st, nullptr),
      SQLITE_OK);
  std::int64_t seq = 0;
  std::uint32_t t = 0;
  for (const Unit& u : units) {
    for (const char* k = u.keys; *k; ++k) {
      auto put = [&](std::uint32_t actual) {
        t += rng() % 7 == 0 ? 3200 : 100 + rng() % 300;
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_int64(st, 2, seq++);
        sqlite3_bind_int64(st, 3, t);
        sqlite3_bind_int64(st, 4, u.pos);
        sqlite3_bind_int64(st, 5, static_cast<unsigned char>(*k));
        sqlite3_bind_int64(st, 6, actual);
        sqlite3_bind_int64(st, 7, actual == static_cast<unsigned char>(*k));
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
      };
      const auto right = static_cast<std::uint32_t>(static_cast<unsigned char>(*k));
      while (rng() % 6 == 0) {
        std::uint32_t wrong = 'a' + rng() % 26;
        if (wrong == right) wrong = right == 'q' ? 'r' : 'q';
        put(wrong);
      }
      put(right);
    }
  }
  sqlite3_finalize(st);
}

// Rewrites the summary of every session whose id leaves `remainder` when
// divided by 5 with each item of its characters and keys changed by `change`.
template <class Change>
void inflate_summaries(sqlite3* db, int remainder, Change change) {
  std::vector<std::pair<std::int64_t, bool>> sessions;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, judge = 'free' FROM sessions WHERE id % 5 = ?1;", -1,
                               &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_int(st, 1, remainder);
  while (sqlite3_step(st) == SQLITE_ROW)
    sessions.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1) != 0);
  sqlite3_finalize(st);
  for (const auto& [id, free_judge] : sessions) {
    SessionTally t;
    ASSERT_EQ(history_summary_scan_session(db, id, free_judge, &t), StatusOk);
    for (TallyItem& it : t.chars.items()) change(it);
    for (TallyItem& it : t.keys.items()) change(it);
    ASSERT_EQ(history_summary_store(db, id, t), StatusOk);
  }
}

void expect_same_both_ways(HistoryStore* store, const char* what) {
  const char* sets[] = {nullptr, "a"};
  const char* methods[] = {nullptr, "", "romaji"};
  for (std::int32_t days : {0, 14, 30})
    for (const char* set : sets)
      for (const char* method : methods) {
        SCOPED_TRACE(testing::Message()
                     << what << ": days " << days << ", set " << (set ? set : "(all)")
                     << ", method " << (method ? method : "(all)"));
        WeakQuery q;
        q.set_id = set;
        q.input_method = method;
        q.days = days;
        q.now = kNow;
        AnalysisResult summarised, scanned;
        ASSERT_EQ(weak_analysis_query(store, &q, &summarised.a), StatusOk);
        ASSERT_EQ(weak_analysis_scan_events(store, &q, &scanned.a), StatusOk);
        EXPECT_EQ(dump(summarised.a), dump(scanned.a));
      }
}

}  // namespace

TEST(WeakSummaries, MatchTheEventScanForEveryPeriodAndFilter) {
  RecordedHistory h;
  std::mt19937 rng(20261221);
  for (int i = 0; i < 90; ++i) {
    const std::int64_t started = kNow - static_cast<std::int64_t>(rng() % (70 * kDay));
    record(h.store(), i % 3 == 0 ? "a" : "b", started, random_script(rng));
  }
  for (int i = 0; i < 12; ++i) {
    insert_romaji_session(h.store()->db, 1000 + i, kNow - (i * 5 + 1) * kDay, rng,
                          i % 4 == 0 ? "kana" : "romaji");
  }
  // The stored sessions have no summary yet: the analysis reads their events.
  std::int64_t pending = -1;
  ASSERT_EQ(history_summary_pending_count(h.store(), &pending), StatusOk);
  EXPECT_EQ(pending, 12);
  expect_same_both_ways(h.store(), "romaji sessions unsummarised");

  ASSERT_EQ(history_summarise_pending(h.store(), 1, &pending), StatusOk);
  EXPECT_EQ(pending, 11);  // one session a step at the smallest budget
  ASSERT_EQ(history_summarise_pending(h.store(), HISTORY_SUMMARY_STEP_EVENTS, &pending), StatusOk);
  EXPECT_EQ(pending, 0);
  expect_same_both_ways(h.store(), "all summarised");

  // Summaries that are missing, of another format or damaged are left out
  // and their sessions read from the events.
  ASSERT_EQ(sqlite3_exec(h.store()->db,
                         "DELETE FROM session_summaries WHERE session_id % 5 = 0;"
                         "UPDATE session_summaries SET format = 99 WHERE session_id % 5 = 1;"
                         "UPDATE session_summaries SET summary = substr(summary, 1, 7) "
                         "WHERE session_id % 5 = 2;"
                         "UPDATE session_summaries SET summary = summary || x'00' "
                         "WHERE session_id % 5 = 3;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  expect_same_both_ways(h.store(), "some summaries unusable");

  // Summaries that are whole but claim what their sessions cannot hold
  // (more errors than tries, 2^40 tries) are not believed either.
  ASSERT_EQ(history_summarise_pending(h.store(), UINT32_MAX, &pending), StatusOk);
  inflate_summaries(h.store()->db, 4, [](TallyItem& it) { it.errors = it.tries * 5 + 1; });
  inflate_summaries(h.store()->db, 3, [](TallyItem& it) { it.tries = std::int64_t{1} << 40; });
  expect_same_both_ways(h.store(), "summaries beyond their sessions");
}

// Typing time per character: a hand-computed table over runs made by the real
// engine, with retries, erases, pauses and the hold between exercises.
TEST(WeakSummaries, TypingTimePerCharacter) {
  RecordedHistory h;
  Script strict;
  strict.hold_between = true;
  strict.exercises = {
      {"abab", {{'a', 500}, {'b', 200}, {'x', 100}, {'a', 300}, {'b', 3000}}},
      // After the hold: the first key is never timed; 2999 ms still is.
      {"ba", {{'b', 9000}, {'a', 2999}}},
  };
  record(h.store(), "s", days_ago(1), strict);
  Script free_run;
  free_run.judge = JudgeFree;
  free_run.exercises = {
      // x stands wrong, b is typed on it, both erased; a retyped after the
      // erase is not timed, the b after it is.
      {"ab", {{'x', 100}, {'b', 100}, {'\b', 100}, {'\b', 100}, {'a', 100}, {'b', 250}}},
  };
  record(h.store(), "s", days_ago(2), free_run);

  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  struct Row {
    std::uint32_t cp;
    std::int64_t tries, errors, timed, time_ms;
  };
  // a: first key (no), x, the retry after it (no), ba's a 2999 (yes), the
  //    free x, the free a after the erase (no): 6 tries, 2 errors.
  // b: 200 (yes), 3000 (pause, no), ba's first b (no), free b 250 (yes).
  const Row expected[] = {{'a', 6, 2, 1, 2999}, {'b', 4, 0, 2, 450}};
  ASSERT_EQ(r.a.char_count, std::size(expected));
  for (std::uint32_t i = 0; i < r.a.char_count; ++i) {
    SCOPED_TRACE(i);
    const CharStat& c = r.a.chars[i];
    EXPECT_EQ(c.code_point, expected[i].cp);
    EXPECT_EQ(c.tries, expected[i].tries);
    EXPECT_EQ(c.errors, expected[i].errors);
    EXPECT_EQ(c.timed, expected[i].timed);
    EXPECT_EQ(c.time_ms, expected[i].time_ms);
  }
  EXPECT_EQ(r.a.char_median_ms, 0.0);  // nobody has ten timed tries yet
  EXPECT_EQ(weak_mean_ms(2, 450), 225.0);
  EXPECT_EQ(weak_per_minute(225.0), 60000.0 / 225.0);
  EXPECT_EQ(weak_mean_ms(0, 0), -1.0);
  EXPECT_EQ(weak_per_minute(-1.0), -1.0);
}

// The slow rule: each character against the median of the learner's own
// mean times, with ten timed tries as the minimum.
TEST(WeakSummaries, SlowCharactersAgainstTheLearnersMedian) {
  RecordedHistory h;
  // a at 100 ms, b at 120, c at 130 (the median), d at 170 (1.31x),
  // e at 200 (1.54x); f too rarely timed to count.
  Script s;
  std::vector<Key> keys = {{'z', 100}};
  const std::pair<std::uint32_t, std::uint64_t> pace[] = {
      {'a', 100}, {'b', 120}, {'c', 130}, {'d', 170}, {'e', 200}};
  for (int round = 0; round < 10; ++round)
    for (const auto& [c, ms] : pace) keys.push_back({c, ms});
  keys.push_back({'f', 900});
  std::string text = "z";
  for (std::size_t i = 1; i < keys.size(); ++i) text += static_cast<char>(keys[i].key);
  s.exercises = {{text, keys}};
  record(h.store(), "s", days_ago(1), s);
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_DOUBLE_EQ(r.a.char_median_ms, 130.0);
  struct Case {
    std::uint32_t cp;
    WeakLevel level;
  } cases[] = {{'a', WeakLevelStrong},        {'c', WeakLevelStrong},
               {'d', WeakLevelNeedsPractice}, {'e', WeakLevelWeak},
               {'f', WeakLevelNotEnoughData}, {'z', WeakLevelNotEnoughData}};
  for (const Case& c : cases) {
    const CharStat* stat = weak_analysis_find_char(&r.a, c.cp);
    ASSERT_NE(stat, nullptr) << c.cp;
    EXPECT_EQ(weak_speed_level(stat->timed, stat->time_ms, r.a.char_median_ms), c.level) << c.cp;
  }
  EXPECT_EQ(weak_speed_level(10, 1000, 0.0), WeakLevelNotEnoughData);  // no median
  EXPECT_EQ(weak_speed_level(9, 9000, 100.0), WeakLevelNotEnoughData);
  EXPECT_EQ(weak_speed_level(10, 1250, 100.0), WeakLevelNeedsPractice);  // exactly 1.25x
  EXPECT_EQ(weak_speed_level(10, 1500, 100.0), WeakLevelWeak);           // exactly 1.5x
}

// Romaji keys: counted by key, by kana unit (with the keys typed instead),
// timed like characters, and apart from typed characters.
TEST(WeakSummaries, RomajiKeysAndKanaUnits) {
  RecordedHistory h;
  sqlite3* db = h.store()->db;
  const char* sql =
      "INSERT INTO sessions VALUES(1, '2027-01-14T08:00:00Z', 'jp', '', '', 'free', 'strict', "
      "'romaji', 0, 5000, 4, 11, 9, 2, 0, 1, '', '');"
      "INSERT INTO session_problems VALUES(1, 0, '0000000000000001', '写真', 'しゃしん');"
      // しゃ: s, a (wrong: the guide wanted h), h, a.
      "INSERT INTO events VALUES(1, 0, 1000, 0, 0, 115, 115, 2, 1);"
      "INSERT INTO events VALUES(1, 1, 1100, 0, 0, 104, 97, 2, 0);"
      "INSERT INTO events VALUES(1, 2, 1300, 0, 0, 104, 104, 2, 1);"
      "INSERT INTO events VALUES(1, 3, 1450, 0, 0, 97, 97, 2, 1);"
      // し: s, h, i; the s after a pause.
      "INSERT INTO events VALUES(1, 4, 4450, 0, 2, 115, 115, 2, 1);"
      "INSERT INTO events VALUES(1, 5, 4550, 0, 2, 104, 104, 2, 1);"
      "INSERT INTO events VALUES(1, 6, 4700, 0, 2, 105, 105, 2, 1);"
      // ん: n, m (wrong), n.
      "INSERT INTO events VALUES(1, 7, 4800, 0, 3, 110, 110, 2, 1);"
      "INSERT INTO events VALUES(1, 8, 4900, 0, 3, 110, 109, 2, 0);"
      "INSERT INTO events VALUES(1, 9, 5000, 0, 3, 110, 110, 2, 1);"
      // A text-input session of the same set: only characters.
      "INSERT INTO sessions VALUES(2, '2027-01-14T09:00:00Z', 'jp', '', '', 'free', 'strict', "
      "'', 0, 5000, 1, 1, 1, 0, 0, 1, '', '');"
      "INSERT INTO session_problems VALUES(2, 0, '0000000000000002', 'し', '');"
      "INSERT INTO events VALUES(2, 0, 0, 0, 0, 12375, 12375, 0, 1);";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  std::int64_t pending = -1;
  ASSERT_EQ(history_summarise_pending(h.store(), HISTORY_SUMMARY_STEP_EVENTS, &pending), StatusOk);
  ASSERT_EQ(pending, 0);

  WeakQuery q;
  q.now = kNow;
  AnalysisResult all;
  ASSERT_EQ(weak_analysis_query(h.store(), &q, &all.a), StatusOk);
  EXPECT_EQ(all.a.session_count, 2);
  EXPECT_EQ(all.a.total_tries, 1);  // the し typed as text
  EXPECT_EQ(all.a.key_tries, 10);
  EXPECT_EQ(all.a.key_errors, 2);
  struct KeyRow {
    std::uint32_t key;
    std::int64_t tries, errors;
    std::uint32_t typed_as;
    std::int64_t timed, time_ms;
  };
  // Timed: h after s (1300: no, the key before was wrong), a 150, h 100,
  // i 150, n 100 (after i), the last n (after a wrong m: no).
  const KeyRow keys[] = {{'a', 1, 0, 0, 1, 150},
                         {'h', 3, 1, 'a', 1, 100},
                         {'i', 1, 0, 0, 1, 150},
                         {'n', 3, 1, 'm', 1, 100},
                         {'s', 2, 0, 0, 0, 0}};
  ASSERT_EQ(all.a.key_count, std::size(keys));
  for (std::uint32_t i = 0; i < all.a.key_count; ++i) {
    SCOPED_TRACE(i);
    const CharStat& k = all.a.keys[i];
    EXPECT_EQ(k.code_point, keys[i].key);
    EXPECT_EQ(k.tries, keys[i].tries);
    EXPECT_EQ(k.errors, keys[i].errors);
    EXPECT_EQ(k.typed_as, keys[i].typed_as);
    EXPECT_EQ(k.timed, keys[i].timed);
    EXPECT_EQ(k.time_ms, keys[i].time_ms);
  }
  EXPECT_EQ(weak_analysis_find_key(&all.a, 'h'), &all.a.keys[1]);
  struct KanaRow {
    const char* unit;
    std::int64_t tries, errors;
    const char* typed_as;
    std::int64_t timed, time_ms;
  };
  const KanaRow kana[] = {
      {"し", 3, 0, "", 2, 250}, {"しゃ", 4, 1, "sa", 1, 150}, {"ん", 3, 1, "nm", 1, 100}};
  ASSERT_EQ(all.a.kana_count, std::size(kana));
  for (std::uint32_t i = 0; i < all.a.kana_count; ++i) {
    SCOPED_TRACE(kana[i].unit);
    const KanaStat& k = all.a.kana[i];
    EXPECT_STREQ(k.unit, kana[i].unit);
    EXPECT_EQ(k.tries, kana[i].tries);
    EXPECT_EQ(k.errors, kana[i].errors);
    EXPECT_STREQ(k.typed_as, kana[i].typed_as);
    EXPECT_EQ(k.timed, kana[i].timed);
    EXPECT_EQ(k.time_ms, kana[i].time_ms);
  }
  ASSERT_EQ(all.a.exercise_count, 2u);

  // Each input method under its own condition.
  struct Filter {
    const char* method;
    std::int64_t sessions, char_tries, key_tries;
  } filters[] = {{"romaji", 1, 0, 10}, {"", 1, 1, 0}, {"kana", 0, 0, 0}};
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.method);
    q.input_method = f.method;
    AnalysisResult r;
    ASSERT_EQ(weak_analysis_query(h.store(), &q, &r.a), StatusOk);
    EXPECT_EQ(r.a.session_count, f.sessions);
    EXPECT_EQ(r.a.total_tries, f.char_tries);
    EXPECT_EQ(r.a.key_tries, f.key_tries);
  }
}

namespace {

// A key-input run through the real engine and recorder: `keys` typed on
// `reading` (romaji or kana), each 150 ms after the one before.
std::int64_t record_keys(HistoryStore* store, InputMethod method, const char* reading,
                         std::u32string_view keys) {
  PracticeSessionPtr session(practice_session_create(JudgeStrict));
  EXPECT_EQ(practice_session_set_input_method(session.get(), method), StatusOk);
  const std::vector<std::uint32_t> cps = text_code_points(reading);
  EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                          static_cast<std::uint32_t>(cps.size())),
            StatusOk);
  std::uint64_t clock = 1000;
  for (char32_t k : keys)
    EXPECT_EQ(practice_session_feed_key(session.get(), k, clock += 150), StatusOk);
  EXPECT_TRUE(practice_session_is_exercise_complete(session.get()));
  practice_session_finish(session.get(), clock + 10);
  SessionRecordInfo info;
  info.started_unix = kNow - kDay;
  info.set_id = "jp";
  info.practice = "free";
  info.input_method = input_method_setting_value(method);
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store, &info, session.get(), &id), StatusOk);
  return id;
}

std::string utf8_of(std::uint32_t code_point) {
  char bytes[4];
  return std::string(bytes, text_encode_code_point(code_point, bytes));
}

// The keys of an analysis in order, with tries/errors and the key most often
// typed instead.
std::string key_table(const WeakAnalysis& a) {
  std::ostringstream o;
  for (std::uint32_t i = 0; i < a.key_count; ++i) {
    const CharStat& k = a.keys[i];
    if (i) o << " ";
    o << utf8_of(k.code_point) << " " << k.tries << "/" << k.errors;
    if (k.typed_as) o << " as " << utf8_of(k.typed_as);
  }
  return o.str();
}

// Rewrites the summary of `session` as the earlier format wrote it: every
// key counted for the key the guide asked for.
void replace_with_guide_credit(sqlite3* db, std::int64_t session) {
  SessionTally old;
  TallyScanner scanner;
  scanner.begin_session(session, false, &old);
  scanner.begin_exercise(0, 0, "", "");
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT t_ms, problem_seq, pos, expected, actual, kind, correct "
                               "FROM events WHERE session_id = ?1 ORDER BY seq;",
                               -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_int64(st, 1, session);
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto column = [&](int i) { return static_cast<std::uint32_t>(sqlite3_column_int64(st, i)); };
    TallyEvent e{column(0),
                 column(1),
                 column(2),
                 column(3),
                 column(4),
                 static_cast<std::uint8_t>(column(5)),
                 static_cast<std::uint8_t>(column(6))};
    if (e.correct) e.actual = e.expected;
    scanner.feed(e);
  }
  sqlite3_finalize(st);
  std::string bytes;
  history_summary_encode(old, &bytes);
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "UPDATE session_summaries SET format = 1, summary = ?2 "
                               "WHERE session_id = ?1;",
                               -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_int64(st, 1, session);
  sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM meta WHERE key = 'summaries_complete';", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
}

}  // namespace

// じしょ typed "zisyo" (the guide shows "jisho"): Z, I, S, Y and O were
// pressed, J and H never. A wrong key still counts against the key the guide
// asked for, where the learner was meant to be.
TEST(WeakSummaries, RightKeysCountForTheKeyTypedWrongOnesForTheKeyAsked) {
  RecordedHistory h;
  const std::int64_t zisyo = record_keys(h.store(), InputMethodRomaji, "じしょ", U"zisyo");
  record_keys(h.store(), InputMethodRomaji, "じしょ", U"jixsho");  // x for the guide's s
  record_keys(h.store(), InputMethodKana, "カ", U"か");
  const auto table = [&](bool from_summaries) {
    WeakQuery q;
    q.now = kNow;
    AnalysisResult r;
    EXPECT_EQ(from_summaries ? weak_analysis_query(h.store(), &q, &r.a)
                             : weak_analysis_scan_events(h.store(), &q, &r.a),
              StatusOk);
    return key_table(r.a);
  };
  // In key order; the katakana カ is typed with the key of か.
  const std::string sorted = "h 1/0 i 2/0 j 1/0 o 2/0 s 3/1 as x y 1/0 z 1/0 か 1/0";
  EXPECT_EQ(table(true), sorted);
  EXPECT_EQ(table(false), sorted);

  // A summary of the earlier format credited the guide's keys; for a key
  // session it is set aside, the session read from its events and summarised
  // again, which the earlier events allow: they always held the key typed.
  replace_with_guide_credit(h.store()->db, zisyo);
  std::int64_t pending = -1;
  ASSERT_EQ(history_summary_pending_count(h.store(), &pending), StatusOk);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(table(true), sorted);
  ASSERT_EQ(history_summarise_pending(h.store(), HISTORY_SUMMARY_STEP_EVENTS, &pending), StatusOk);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(table(true), sorted);
}
