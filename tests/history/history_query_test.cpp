// History queries: conditions, the session list, chart points grouped in local
// time (with a fixed time zone), totals and the UTF-8-safe cut of text fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "history/history_days.h"
#include "history/history_delete.h"
#include "history/history_query.h"
#include "history/history_record.h"
#include "history/history_session_pages.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Holds an array that a history call hands out through `&items` and gives it back with
// `history_free` when the scope ends, also when an ASSERT leaves the test early. `items` starts as
// null, so an empty result ends in `history_free(nullptr)`. Copying is deleted because two owners
// would free the same array.
template <class T>
struct Items {
  T* items = nullptr;
  std::size_t count = 0;
  ~Items() { history_free(items); }
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
};

// A run of `chars` correct characters finished at `ms`, `typos` wrong keys first.
std::int64_t add(HistoryStore* store, std::int64_t unix, int chars, std::uint64_t ms,
                 const char* set = "s", int typos = 0, const char* genre = "Genre") {
  // One exercise of `chars` letters makes the expected figures easy to work out: the speed is
  // chars * 60000 / ms, so 10 characters in 10000 ms are 60 a minute. Each typo adds one attempt
  // but no correct character: 10 characters with 5 typos are 15 attempts.
  RunScript script;
  script.exercises = {std::string(static_cast<std::size_t>(chars), 'a')};
  script.finish_ms = ms;
  script.typos = typos;
  SessionRecordInfo info = record_info(set, unix);
  // The genre is not part of what makes a condition: runs of set "a" saved under three genres are
  // later expected to count as one condition.
  info.genre = genre;
  return save_run(store, script, info);
}

// Returns the condition by value while `list` frees its array on the way out, so callers may use
// the texts in it for the rest of the test. A set that is not found is reported as a failure
// without stopping the test, and the caller goes on with a zeroed condition.
HistoryCondition condition_of(HistoryStore* store, const char* set) {
  Items<HistoryCondition> list;
  EXPECT_EQ(history_list_conditions(store, &list.items, &list.count), StatusOk);
  for (std::size_t i = 0; i < list.count; ++i) {
    if (std::string(list.items[i].set_id) == set) return list.items[i];
  }
  ADD_FAILURE() << "no condition for " << set;
  return {};
}

// Turns a chart into one string, a line for each point: label, speed, accuracy, moving average,
// number of sessions. A whole chart can then be compared at once. Figures are rounded to one
// decimal, so 60 of 70 attempts read 85.7. The newline goes before every point but the first, and
// no points give an empty string.
std::string points_text(HistoryStore* store, const HistoryCondition& c, HistoryPeriod period) {
  Items<HistoryPoint> points;
  EXPECT_EQ(history_aggregate(store, &c, period, &points.items, &points.count), StatusOk);
  std::string out;
  for (std::size_t i = 0; i < points.count; ++i) {
    const HistoryPoint& p = points.items[i];
    char line[128];
    std::snprintf(line, sizeof line, "%s%s %.1f %.1f %.1f %lld", i ? "\n" : "", p.label,
                  p.speed_cpm, p.accuracy, p.moving_average_cpm,
                  static_cast<long long>(p.session_count));
    out += line;
  }
  return out;
}

// Instants chosen around midnight in Japan; the comments give the local time.
constexpr std::int64_t kMon0526 = 1748187000;      // Mon 2025-05-26 00:30 (Sun 05-25 in UTC)
// Grouping by UTC would move this run into Saturday and into May, so the daily and monthly charts
// both tell local time from UTC.
constexpr std::int64_t kSun0601 = 1748705400;      // Sun 2025-06-01 00:30 (Sat 05-31 in UTC)
// The same local day as `kSun0601`, though the two fall on different days in UTC.
constexpr std::int64_t kSun0601Late = 1748786400;  // Sun 2025-06-01 23:00
// Two hours after `kSun0601Late`. Both are on 1 June in UTC, so only local time puts them in
// different days and weeks.
constexpr std::int64_t kMon0602 = 1748793600;      // Mon 2025-06-02 01:00 (Sun in UTC)

}  // namespace

TEST(HistoryQuery, EmptyHistory) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  Items<HistoryCondition> conditions;
  // A wrong count set beforehand, so that the 0 expected below must have been written by the call.
  conditions.count = 5;
  EXPECT_EQ(history_list_conditions(store.get(), &conditions.items, &conditions.count), StatusOk);
  EXPECT_EQ(conditions.items, nullptr);
  EXPECT_EQ(conditions.count, 0u);
  Items<HistorySessionRow> rows;
  EXPECT_EQ(history_list_sessions(store.get(), nullptr, 0, &rows.items, &rows.count), StatusOk);
  EXPECT_EQ(rows.count, 0u);
  // Filled with non-zero values for the same reason: a call that left a field alone would show in
  // the sum.
  HistoryTotals totals{1, 2, 3, 4};
  EXPECT_EQ(history_totals(store.get(), nullptr, &totals), StatusOk);
  EXPECT_EQ(totals.session_count + totals.total_elapsed_ms + totals.total_correct_chars +
                totals.total_attempts,
            0);
  // A condition that matches no session is no error: `points_text` expects StatusOk and gets no
  // points.
  HistoryCondition none{};
  EXPECT_EQ(points_text(store.get(), none, PeriodDaily), "");
}

TEST(HistoryQuery, ConditionsSessionsAndTotals) {
  use_japan_time();
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  const std::int64_t a1 = add(store.get(), kMon0526, 10, 10000, "a", 0, "Alpha");
  // Starts in the same second as the two runs after it, which leaves the id to decide their order.
  // At 9999 ms it is also just too short for the charts, yet the list and the totals must count
  // it.
  const std::int64_t b1 = add(store.get(), kSun0601, 20, 9999, "b");
  const std::int64_t a2 = add(store.get(), kSun0601, 10, 20000, "a", 5, "Beta");
  const std::int64_t a3 = add(store.get(), kSun0601, 30, 5000, "a", 0, "Aleph");

  Items<HistoryCondition> conditions;
  ASSERT_EQ(history_list_conditions(store.get(), &conditions.items, &conditions.count), StatusOk);
  ASSERT_EQ(conditions.count, 2u);
  // The most recently used condition first, named as its newest session
  // names its category.
  EXPECT_STREQ(conditions.items[0].set_id, "a");
  // Sessions a1, a2 and a3 carry three different genres; a3 has the highest id of those sharing
  // the latest second, so its "Aleph" is the name shown. The same tie puts "a" before "b".
  EXPECT_STREQ(conditions.items[0].genre, "Aleph");
  EXPECT_STREQ(conditions.items[0].practice, "free");
  EXPECT_STREQ(conditions.items[0].judge, "strict");
  EXPECT_STREQ(conditions.items[0].input_method, "");
  EXPECT_EQ(conditions.items[0].time_limit_ms, 0u);
  EXPECT_EQ(conditions.items[0].session_count, 3);
  EXPECT_STREQ(conditions.items[1].set_id, "b");

  Items<HistorySessionRow> all;
  ASSERT_EQ(history_list_sessions(store.get(), nullptr, 0, &all.items, &all.count), StatusOk);
  ASSERT_EQ(all.count, 4u);
  // Newest first; same start second: higher id first. Short sessions are listed.
  const std::int64_t order[] = {a3, a2, b1, a1};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(all.items[i].id, order[i]) << i;
  // The second newest is a2: 10 characters with 5 typos, hence 15 attempts, 10 of them correct,
  // and 5 misses.
  const HistorySessionRow& r = all.items[1];
  EXPECT_STREQ(r.started_local, "2025-06-01 00:30");
  EXPECT_STREQ(r.started_second, "2025-06-01 00:30:00");
  EXPECT_STREQ(r.set_id, "a");
  EXPECT_STREQ(r.genre, "Beta");
  EXPECT_STREQ(r.practice, "free");
  EXPECT_STREQ(r.judge, "strict");
  EXPECT_EQ(r.time_limit_ms, 0u);
  EXPECT_EQ(r.elapsed_ms, 20000u);
  EXPECT_EQ(r.correct_chars, 10u);
  EXPECT_EQ(r.attempts, 15u);
  EXPECT_EQ(r.correct_attempts, 10u);
  EXPECT_EQ(r.misses, 5u);
  EXPECT_EQ(r.corrections, 0u);
  EXPECT_EQ(r.completed, 1u);

  const HistoryCondition a = conditions.items[0];
  // A limit of 2 keeps the newest two of the three sessions of "a" and drops a1. The limit of 0
  // used above means no limit.
  Items<HistorySessionRow> limited;
  ASSERT_EQ(history_list_sessions(store.get(), &a, 2, &limited.items, &limited.count), StatusOk);
  ASSERT_EQ(limited.count, 2u);
  EXPECT_EQ(limited.items[0].id, a3);
  EXPECT_EQ(limited.items[1].id, a2);

  HistoryTotals totals;
  ASSERT_EQ(history_totals(store.get(), &a, &totals), StatusOk);
  EXPECT_EQ(totals.session_count, 3);
  // 10000 + 20000 + 5000 ms: the 5-second run counts here, although a chart would leave it out.
  // The attempts below are the 50 correct characters plus the 5 typos of a2.
  EXPECT_EQ(totals.total_elapsed_ms, 35000);
  EXPECT_EQ(totals.total_correct_chars, 50);
  EXPECT_EQ(totals.total_attempts, 55);
  ASSERT_EQ(history_totals(store.get(), nullptr, &totals), StatusOk);
  EXPECT_EQ(totals.session_count, 4);
  // The 35000 ms of "a" plus the 9999 ms of "b", as a null condition means all sessions.
  EXPECT_EQ(totals.total_elapsed_ms, 44999);

  EXPECT_EQ(history_list_conditions(nullptr, &conditions.items, &conditions.count),
            StatusInvalidArgument);
  EXPECT_EQ(history_list_sessions(store.get(), nullptr, 0, nullptr, &all.count),
            StatusInvalidArgument);
  EXPECT_EQ(history_totals(store.get(), nullptr, nullptr), StatusInvalidArgument);
}

// Speeds: A 60, B 120, C 30 (accuracy 50 %), D 120; the 9999 ms run is left out.
TEST(HistoryQuery, ChartGroupsByLocalDayWeekAndMonth) {
  use_japan_time();
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  add(store.get(), kMon0526, 10, 10000);
  add(store.get(), kSun0601, 20, 10000);
  // 10 correct of 20 attempts, so accuracy 50 %, and 10 characters in 20 s, so 30 a minute.
  add(store.get(), kSun0601Late, 10, 20000, "s", 10);
  add(store.get(), kMon0602, 30, 15000);
  // About 3000 characters a minute, so counting this run by mistake would change every chart below
  // that includes 2 June.
  add(store.get(), kMon0602, 500, 9999);
  const HistoryCondition c = condition_of(store.get(), "s");

  // The moving average is the plain mean of the point speeds so far: (60 + 120 + 30) / 3 = 70,
  // then (60 + 120 + 30 + 120) / 4 = 82.5.
  EXPECT_EQ(points_text(store.get(), c, PeriodEachSession),
            "05/26 00:30 60.0 100.0 60.0 1\n"
            "06/01 00:30 120.0 100.0 90.0 1\n"
            "06/01 23:00 30.0 50.0 70.0 1\n"
            "06/02 01:00 120.0 100.0 82.5 1");
  // A group's speed comes from its summed characters and time, not from the mean of its speeds: 1
  // June has 30 characters in 30 s, so 60, where the mean of 120 and 30 would be 75. Accuracy is
  // summed likewise, 30 of 40 attempts. The moving average then runs over the groups: (60 + 60 +
  // 120) / 3 = 80.
  EXPECT_EQ(points_text(store.get(), c, PeriodDaily),
            "2025-05-26 60.0 100.0 60.0 1\n"
            "2025-06-01 60.0 75.0 60.0 2\n"
            "2025-06-02 120.0 100.0 80.0 1");
  // Monday to Sunday, labelled with the Monday.
  EXPECT_EQ(points_text(store.get(), c, PeriodWeekly),
            "2025-05-26 60.0 80.0 60.0 3\n"
            "2025-06-02 120.0 100.0 90.0 1");
  // June holds 60 characters in 45 s, so 80 a minute, and 60 correct of 70 attempts. The week from
  // 26 May reaches into June, so months cannot be built by adding up weeks: its Sunday runs belong
  // to June here.
  EXPECT_EQ(points_text(store.get(), c, PeriodMonthly),
            "2025-05 60.0 100.0 60.0 1\n"
            "2025-06 80.0 85.7 70.0 3");

  Items<HistoryPoint> points;
  // A period that is none of the known ones is refused, and so is a chart without a condition.
  EXPECT_EQ(history_aggregate(store.get(), &c, HistoryPeriod(4), &points.items, &points.count),
            StatusInvalidArgument);
  EXPECT_EQ(history_aggregate(store.get(), nullptr, PeriodDaily, &points.items, &points.count),
            StatusInvalidArgument);
}

TEST(HistoryQuery, MovingAverageOverSevenPoints) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  // Nine sessions a day apart with speeds 60, 120, ..., 540.
  for (int i = 1; i <= 9; ++i) add(store.get(), kMon0526 + i * 86400, 10 * i, 10000);
  const HistoryCondition c = condition_of(store.get(), "s");
  Items<HistoryPoint> points;
  ASSERT_EQ(history_aggregate(store.get(), &c, PeriodEachSession, &points.items, &points.count),
            StatusOk);
  ASSERT_EQ(points.count, 9u);
  // With fewer than seven points the average covers those there are, here the first alone.
  EXPECT_DOUBLE_EQ(points.items[0].moving_average_cpm, 60);
  EXPECT_DOUBLE_EQ(points.items[6].moving_average_cpm, 240);  // points 1..7
  // From the eighth point on the oldest drops out: the mean of 120 to 480 is 300, while a mean
  // over all eight would be 270.
  EXPECT_DOUBLE_EQ(points.items[7].moving_average_cpm, 300);  // points 2..8
  EXPECT_DOUBLE_EQ(points.items[8].moving_average_cpm, 360);  // points 3..9
}

TEST(HistoryQuery, TextFieldsAreCutAtCharacterBoundaries) {
  // 43 three-byte characters (129 bytes) do not fit 127: 42 whole ones stay.
  std::string long_genre;
  for (int i = 0; i < 43; ++i) long_genre += "あ";
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  add(store.get(), kMon0526, 10, 10000, "s", 0, long_genre.c_str());
  const HistoryCondition c = condition_of(store.get(), "s");
  // 42 characters of 3 bytes are 126 bytes. Filling the last free byte would leave the first byte
  // of the 43rd character, which is not valid UTF-8.
  EXPECT_EQ(std::string(c.genre), long_genre.substr(0, 126));

  struct Case {
    const char* text;
    std::size_t size;
    const char* expected;
  };
  // `size` counts the terminating zero, so 4 leaves room for 3 bytes. In "ab\xC3\xA9" the third
  // byte only begins a two-byte character, which is dropped whole. The four-byte character after
  // "a" needs 6 in all: at 5 it goes, at 6 it stays. Null text gives an empty string.
  const Case cases[] = {
      {"abcdef", 4, "abc"},
      {"ab\xC3\xA9", 4, "ab"},
      {"a\xF0\x9F\x98\x80", 5, "a"},
      {"a\xF0\x9F\x98\x80", 6, "a\xF0\x9F\x98\x80"},
      {"", 1, ""},
      {nullptr, 4, ""},
  };
  for (const Case& k : cases) {
    // Left unset, so the comparison relies on the call writing the terminating zero itself, also
    // for empty and null text.
    char out[8];
    history_copy_text(out, k.size, reinterpret_cast<const unsigned char*>(k.text));
    EXPECT_STREQ(out, k.expected) << k.size;
  }
}

// Values in a damaged or hand-edited file: counters that are infinite, beyond
// 64 bits, negative, text, or larger than their totals. Each counts clamped
// into the range the program writes, no sum overflows (a SUM of two 64-bit
// maxima used to fail the whole chart), and everything handed out is finite.
TEST(HistoryQuery, DamagedCountersAreClampedAndEverythingStaysFinite) {
  use_japan_time();
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  std::int64_t ids[5];
  // One second apart, so the start times alone fix the order: the list shows these sessions in
  // reverse, the charts in the order of `ids`.
  for (int i = 0; i < 5; ++i) ids[i] = add(store.get(), kSun0601 + i, 10, 20000);
  const auto where = [&](int i) { return " WHERE id = " + std::to_string(ids[i]) + ";"; };
  // The largest value of a 32-bit unsigned counter, and the upper bound that oversized values are
  // clamped to.
  constexpr std::uint32_t kMax = 4294967295u;
  {
    // Changes the rows over a second connection, past the checks of the store, and closes it
    // before the store reads them.
    RawDb db(path);
    // 9e999 is too large for a double, and SQLite reads it as infinity.
    db.exec("UPDATE sessions SET elapsed_ms = 9e999, correct_chars = 9e999" + where(0));
    db.exec(
        "UPDATE sessions SET elapsed_ms = 9223372036854775807, attempts = 1, "
        "correct_attempts = 5" +
        where(1));
    db.exec("UPDATE sessions SET elapsed_ms = 9223372036854775807" + where(2));
    db.exec("UPDATE sessions SET correct_chars = -50, attempts = -1, correct_attempts = 7" +
            where(3));
    db.exec("UPDATE sessions SET elapsed_ms = 0, misses = 'lots', completed = -9e999" + where(4));
  }

  Items<HistorySessionRow> rows;
  ASSERT_EQ(history_list_sessions(store.get(), nullptr, 0, &rows.items, &rows.count), StatusOk);
  ASSERT_EQ(rows.count, 5u);
  struct Row {
    std::uint32_t elapsed, correct_chars, attempts, correct_attempts, misses, completed;
  };
  // Each counter is clamped by itself and not against the others: 7 correct attempts stay beside 0
  // attempts, and 5 beside 1. Negative values and text become 0.
  const Row expected[] = {
      {0, 10, 10, 10, 0, 0},       // newest first: the fifth session
      {20000, 0, 0, 7, 0, 1},      //
      {kMax, 10, 10, 10, 0, 1},    //
      {kMax, 10, 1, 5, 0, 1},      //
      {kMax, kMax, 10, 10, 0, 1},  // the first
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const HistorySessionRow& r = rows.items[i];
    EXPECT_EQ(r.elapsed_ms, expected[i].elapsed);
    EXPECT_EQ(r.correct_chars, expected[i].correct_chars);
    EXPECT_EQ(r.attempts, expected[i].attempts);
    EXPECT_EQ(r.correct_attempts, expected[i].correct_attempts);
    EXPECT_EQ(r.misses, expected[i].misses);
    EXPECT_EQ(r.completed, expected[i].completed);
  }

  HistoryTotals totals;
  ASSERT_EQ(history_totals(store.get(), nullptr, &totals), StatusOk);
  EXPECT_EQ(totals.session_count, 5);
  // Three sessions at the upper bound, one of 20000 ms and one of 0. The sum is beyond 32 bits, so
  // the totals need 64.
  EXPECT_EQ(totals.total_elapsed_ms, 3 * std::int64_t{kMax} + 20000);
  EXPECT_EQ(totals.total_correct_chars, std::int64_t{kMax} + 30);
  // 10 + 1 + 10 + 0 + 10: the altered 1 and the negative value clamped to 0 stand beside three
  // untouched tens.
  EXPECT_EQ(totals.total_attempts, 31);

  // Each period: only the four sessions of 10 s or more, all finite, speed
  // at least 0, accuracy -1 or a percentage. The first session reads as
  // kMax characters in kMax ms: 60000 chars/min.
  const HistoryCondition c = condition_of(store.get(), "s");
  for (HistoryPeriod period : {PeriodEachSession, PeriodDaily, PeriodWeekly, PeriodMonthly}) {
    SCOPED_TRACE(period);
    Items<HistoryPoint> points;
    ASSERT_EQ(history_aggregate(store.get(), &c, period, &points.items, &points.count), StatusOk);
    ASSERT_GT(points.count, 0u);
    std::int64_t sessions = 0;
    for (std::size_t i = 0; i < points.count; ++i) {
      const HistoryPoint& p = points.items[i];
      EXPECT_TRUE(std::isfinite(p.speed_cpm) && p.speed_cpm >= 0) << p.speed_cpm;
      EXPECT_TRUE(std::isfinite(p.moving_average_cpm)) << p.moving_average_cpm;
      EXPECT_TRUE(p.accuracy == -1 || (p.accuracy >= 0 && p.accuracy <= 100)) << p.accuracy;
      sessions += p.session_count;
    }
    // The fifth session, with its time set to 0, is below the 10 seconds a chart asks for.
    EXPECT_EQ(sessions, 4);
    if (period == PeriodEachSession) {
      ASSERT_EQ(points.count, 4u);
      EXPECT_DOUBLE_EQ(points.items[0].speed_cpm, 60000);
      EXPECT_EQ(points.items[1].accuracy, 100);  // 5 correct of 1 attempt
      // The fourth session still has 7 correct attempts but 0 attempts, and -1 stands for an
      // accuracy that cannot be worked out.
      EXPECT_EQ(points.items[3].accuracy, -1);   // no attempts left
    }
  }

  // A new run of the same condition compares with the clamped records.
  const std::int64_t id = add(store.get(), kSun0601 + 10, 10, 20000);
  SessionComparison comparison;
  ASSERT_EQ(history_compare(store.get(), id, &comparison), StatusOk);
  EXPECT_EQ(comparison.has_best, 1);
  // The first session, infinite in the file, counts with its clamped values of `kMax` characters
  // in `kMax` ms.
  EXPECT_DOUBLE_EQ(comparison.best_cpm, 60000);
  EXPECT_EQ(comparison.has_previous, 1);
  EXPECT_EQ(comparison.previous_cpm, 0);
  // These are the figures of the fourth session, left with no characters and no attempts. The
  // fifth is newer, but its time is 0 and it is passed over; its 10 of 10 attempts would have
  // given 100.
  EXPECT_EQ(comparison.previous_accuracy, -1);
}

// Every page of a list, at any start, by key or counted off from either end,
// holds the same sessions as that stretch of the whole list; so do the
// conditions' totals hold what history_totals adds up.
TEST(HistoryQuery, PagesAreStretchesOfTheWholeList) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  // Some sessions share their start second; the older ones come last by id.
  for (int i = 0; i < 23; ++i) {
    // The starts jump back and forth, so the order by time differs from the order of ids. Runs 0
    // and 21 both start exactly at `kSun0601`, one in "t" and one in "s", so the whole list has a
    // tie to settle by id.
    add(store.get(), kSun0601 + (i % 7) * 3600 + (i % 3 == 0 ? 0 : i), 5 + i, 20000,
        i % 4 == 0 ? "t" : "s");
  }
  const HistoryCondition s = condition_of(store.get(), "s");
  // The cast gives both entries the same type, without which the braced list would not compile.
  for (const HistoryCondition* condition : {static_cast<const HistoryCondition*>(nullptr), &s}) {
    Items<HistorySessionRow> all;
    ASSERT_EQ(history_list_sessions(store.get(), condition, 0, &all.items, &all.count), StatusOk);
    const auto total = static_cast<std::int64_t>(all.count);
    // Goes one step past the last row on purpose: a page that starts at `total` must be empty and
    // still succeed.
    for (std::int64_t first = 0; first <= total; ++first) {
      for (bool by_key : {false, true}) {
        // The first page has no row before it to go on from.
        if (by_key && first == 0) continue;
        SCOPED_TRACE(std::to_string(first) + (by_key ? " by key" : " counted") +
                     (condition ? " of s" : " of all"));
        HistorySessionPage page;
        page.first = first;
        page.limit = 4;
        page.total = total;
        // The key is the id of the row just before the page; 0 asks for the page to be counted off
        // instead.
        page.after_id = by_key ? all.items[first - 1].id : 0;
        Items<HistorySessionRow> rows;
        ASSERT_EQ(history_list_session_page(store.get(), condition, page, &rows.items, &rows.count),
                  StatusOk);
        // Pages near the end are shorter: of 23 sessions, the page starting at 21 holds 2.
        ASSERT_EQ(rows.count, static_cast<std::size_t>(std::min<std::int64_t>(4, total - first)));
        for (std::size_t k = 0; k < rows.count; ++k) {
          EXPECT_EQ(rows.items[k].id, all.items[first + static_cast<std::int64_t>(k)].id);
          EXPECT_STREQ(rows.items[k].started_second,
                       all.items[first + static_cast<std::int64_t>(k)].started_second);
        }
      }
    }
    HistoryTotals totals{};
    ASSERT_EQ(history_totals(store.get(), condition, &totals), StatusOk);
    if (condition) {
      EXPECT_EQ(condition->session_count, totals.session_count);
      EXPECT_EQ(condition->total_elapsed_ms, totals.total_elapsed_ms);
      EXPECT_EQ(condition->total_correct_chars, totals.total_correct_chars);
      EXPECT_EQ(condition->total_attempts, totals.total_attempts);
    }
  }
  // A page that goes on from a session deleted meanwhile is counted off.
  Items<HistorySessionRow> all;
  ASSERT_EQ(history_list_sessions(store.get(), nullptr, 0, &all.items, &all.count), StatusOk);
  ASSERT_EQ(history_delete_session(store.get(), all.items[5].id), StatusOk);
  HistorySessionPage page;
  page.first = 5;
  page.limit = 3;
  // `all` still shows the list from before the deletion, so the total is one less and old row 6
  // has moved up to position 5.
  page.total = static_cast<std::int64_t>(all.count) - 1;
  // This id no longer exists, so the page has to fall back on `first` and `total`.
  page.after_id = all.items[5].id;
  Items<HistorySessionRow> rows;
  ASSERT_EQ(history_list_session_page(store.get(), nullptr, page, &rows.items, &rows.count),
            StatusOk);
  ASSERT_EQ(rows.count, 3u);
  EXPECT_EQ(rows.items[0].id, all.items[6].id);
}

// The pages of a virtual list hand out every row as the whole list holds it,
// asked for in any order, with only a few pages kept; a day's list is that
// day's sessions.
TEST(HistoryQuery, SessionPagesHoldTheWholeListInAnyOrder) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  // Three full pages and a part of a fourth, so that the last page is a short one.
  const int sessions = static_cast<int>(HistorySessionPages::kPageRows) * 3 + 7;
  // Within each five runs, every later one starts a second earlier than the one before: the
  // offsets are 0, -1, -2, -3, -4, then 3000, 2999 and so on. Reading by id instead of by start
  // time would give a wrong order.
  for (int i = 0; i < sessions; ++i) add(store.get(), kSun0601 + i * 600 - (i % 5) * 601, 5, 20000);
  Items<HistorySessionRow> all;
  ASSERT_EQ(history_list_sessions(store.get(), nullptr, 0, &all.items, &all.count), StatusOk);
  const auto total = static_cast<std::int64_t>(all.count);
  HistorySessionPages pages;
  pages.reset(store.get(), nullptr, total);
  EXPECT_EQ(pages.size(), total);
  std::vector<std::int64_t> order;
  for (std::int64_t i = 0; i < total; ++i) order.push_back(i);                 // down
  for (std::int64_t i = total - 1; i >= 0; --i) order.push_back(i);            // up again
  // Steps of 37 rows, wrapping round at the end, ask for rows far from the last one instead of its
  // neighbour.
  for (std::int64_t i = 0; i < total; ++i) order.push_back((i * 37) % total);  // jumps
  for (std::int64_t index : order) {
    const HistorySessionRow* row = pages.row(index);
    ASSERT_NE(row, nullptr) << index;
    EXPECT_EQ(row->id, all.items[index].id) << index;
  }
  // An index just past either end gives null and not a row.
  EXPECT_EQ(pages.row(total), nullptr);
  EXPECT_EQ(pages.row(-1), nullptr);

  std::int32_t day = 0;
  // The day number is asked of the store rather than written down, because this test sets no time
  // zone of its own.
  ASSERT_EQ(history_local_day(store.get(), kSun0601 + 3600, &day), StatusOk);
  Items<HistorySessionRow> of_day;
  ASSERT_EQ(
      history_list_sessions_of_day(store.get(), nullptr, day, 500, &of_day.items, &of_day.count),
      StatusOk);
  // Without a session on that day the loop below would compare nothing and pass.
  ASSERT_GT(of_day.count, 0u);
  // Takes the same day and the same limit of 500 as the list above, so that both hold the same
  // rows and the sizes can be compared.
  pages.reset_to_day(store.get(), nullptr, day, 500);
  ASSERT_EQ(pages.size(), static_cast<std::int64_t>(of_day.count));
  for (std::size_t i = 0; i < of_day.count; ++i) {
    ASSERT_NE(pages.row(static_cast<std::int64_t>(i)), nullptr);
    EXPECT_EQ(pages.row(static_cast<std::int64_t>(i))->id, of_day.items[i].id);
  }
}
