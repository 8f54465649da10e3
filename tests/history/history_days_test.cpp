// The queries behind the pictures: practice per local day and the sessions of
// one day around midnight in Japan, the moment of each chart point, a
// condition's average without the run just recorded, a session's condition
// and keystrokes, and the summaries summed per day (from the events where a
// session has no summary), with damaged values and wrong arguments.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "history/history_day_summaries.h"
#include "history/history_days.h"
#include "history/history_run.h"
#include "tally/session_tally.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Local days in Japan (UTC+9) of the instants below.
constexpr std::int64_t kSun0601Early = 1748705400;  // Sun 2025-06-01 00:30 (Sat 05-31 in UTC)
// Day numbers count local dates from 1970-01-01. Adding 9 hours (32400 s) to 1748705400 and
// dividing by 86400 gives 20240, while the bare UTC value gives 20239.
constexpr std::int64_t kSun0601Late = 1748786400;   // Sun 2025-06-01 23:00
constexpr std::int64_t kMon0602 = 1748793600;       // Mon 2025-06-02 01:00 (Sun in UTC)
constexpr std::int32_t kDay0601 = 20240;            // 2025-06-01

class PictureQueries : public ::testing::Test {
 protected:
  // The dates and day numbers expected below hold at UTC+9, so the time zone is set before a run
  // is stored or read.
  void SetUp() override {
    use_japan_time();
    store_ = open_store(path());
  }
  // Some tests open this same database file a second time through RawDb to alter rows behind the
  // store's back.
  std::string path() const { return dir_.path("history.sqlite3"); }

  // A run of `chars` characters over `ms`, in set `set`.
  std::int64_t add(std::int64_t unix, int chars, std::uint64_t ms, const char* set = "s",
                   int typos = 0) {
    // The text is one exercise made of the letter 'a' alone, so the speed is chars * 60000 / ms
    // and the character tallies are easy to work out by hand. The returned session id lets a test
    // name this run later.
    RunScript script;
    script.exercises = {std::string(static_cast<std::size_t>(chars), 'a')};
    script.finish_ms = ms;
    script.typos = typos;
    return save_run(store_.get(), script, record_info(set, unix));
  }

  // The practice and judge values have to match what add() stores, or the queries that take this
  // condition would find no runs.
  HistoryCondition condition(const char* set) {
    HistoryCondition c{};
    std::snprintf(c.set_id, sizeof c.set_id, "%s", set);
    std::snprintf(c.practice, sizeof c.practice, "free");
    std::snprintf(c.judge, sizeof c.judge, "strict");
    return c;
  }

  // Members are destroyed in reverse order, so the store is released before the directory that
  // holds its file. Keep dir_ declared first.
  TempDir dir_;
  StorePtr store_;
};

TEST_F(PictureQueries, PracticeDaysAndTheSessionsOfADay) {
  add(kSun0601Early, 10, 20000);
  add(kSun0601Late, 10, 30000, "t");
  add(kMon0602, 10, 5000);
  std::vector<HistoryDay> days;
  ASSERT_EQ(history_practice_days(store_.get(), nullptr, &days), StatusOk);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, kDay0601);
  // Without a condition the runs of both sets count: 20000 ms of "s" plus 30000 ms of "t".
  EXPECT_EQ(days[0].elapsed_ms, 50000);
  EXPECT_EQ(days[0].session_count, 2);
  EXPECT_EQ(days[1].day, kDay0601 + 1);
  EXPECT_EQ(days[1].elapsed_ms, 5000);

  // From a day on: the days before it are left out, the rest as they were.
  for (std::int32_t from : {kDay0601 - 3, kDay0601, kDay0601 + 1, kDay0601 + 2}) {
    // The four start days cover each case: three days early and the first day itself keep both
    // days, the next day keeps one, and the day after that leaves nothing, which is still
    // StatusOk.
    std::vector<HistoryDay> tail;
    ASSERT_EQ(history_practice_days_from(store_.get(), nullptr, from, &tail), StatusOk);
    std::vector<HistoryDay> expected;
    for (const HistoryDay& d : days)
      if (d.day >= from) expected.push_back(d);
    // The sizes are asserted first because the loop below indexes both vectors with the same i.
    ASSERT_EQ(tail.size(), expected.size()) << from;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      EXPECT_EQ(tail[i].day, expected[i].day);
      EXPECT_EQ(tail[i].elapsed_ms, expected[i].elapsed_ms);
      EXPECT_EQ(tail[i].session_count, expected[i].session_count);
    }
  }

  const HistoryCondition s = condition("s");
  // The vector still holds the two days of the earlier query. Finding two again shows that the
  // result replaces the old content instead of being appended to it.
  ASSERT_EQ(history_practice_days(store_.get(), &s, &days), StatusOk);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].elapsed_ms, 20000);
  ASSERT_EQ(history_practice_days_from(store_.get(), &s, kDay0601 + 1, &days), StatusOk);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].elapsed_ms, 5000);

  std::int32_t day = 0;
  ASSERT_EQ(history_local_day(store_.get(), kMon0602, &day), StatusOk);
  EXPECT_EQ(day, kDay0601 + 1);

  HistorySessionRow* rows = nullptr;
  std::size_t count = 0;
  // A 0 as the fourth argument does not mean zero rows: both sessions of the day come back, newest
  // first.
  ASSERT_EQ(history_list_sessions_of_day(store_.get(), nullptr, kDay0601, 0, &rows, &count),
            StatusOk);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(rows[0].started_local, "2025-06-01 23:00");
  EXPECT_STREQ(rows[1].started_local, "2025-06-01 00:30");
  // The rows belong to the caller, who has to free them before the pointer is reused for the next
  // query.
  history_free(rows);
  ASSERT_EQ(history_list_sessions_of_day(store_.get(), &s, kDay0601, 1, &rows, &count), StatusOk);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(rows[0].started_local, "2025-06-01 00:30");
  history_free(rows);
  ASSERT_EQ(history_list_sessions_of_day(store_.get(), &s, kDay0601 + 5, 0, &rows, &count),
            StatusOk);
  EXPECT_EQ(count, 0u);
  // The pointer still held the freed rows before this call, so the null shows that it is written
  // even when the day has no sessions.
  EXPECT_EQ(rows, nullptr);
}

TEST_F(PictureQueries, DamagedValuesAndWrongArguments) {
  add(kSun0601Early, 10, 20000);
  add(kMon0602, 10, 20000);
  {
    // The inner scope closes this second connection before the store is queried. In the fresh
    // database the two runs have the ids 1 and 2.
    RawDb raw(path());
    raw.exec("UPDATE sessions SET started_at = 'not a date' WHERE id = 1;");
    raw.exec("UPDATE sessions SET elapsed_ms = -5 WHERE id = 2;");
  }
  std::vector<HistoryDay> days;
  ASSERT_EQ(history_practice_days(store_.get(), nullptr, &days), StatusOk);
  ASSERT_EQ(days.size(), 1u);  // the session without a date has no day
  // A negative duration counts as 0 ms, but its session still gives the day an entry.
  EXPECT_EQ(days[0].elapsed_ms, 0);

  std::int32_t day = 0;
  EXPECT_EQ(history_practice_days(nullptr, nullptr, &days), StatusInvalidArgument);
  EXPECT_EQ(history_practice_days(store_.get(), nullptr, nullptr), StatusInvalidArgument);
  EXPECT_EQ(history_local_day(store_.get(), 0, nullptr), StatusInvalidArgument);
  // This instant is too large to turn into a local date, which is reported as a database error and
  // not as a wrong argument.
  EXPECT_EQ(history_local_day(store_.get(), INT64_MAX, &day), StatusDatabaseError);
  HistoryAverage average{};
  EXPECT_EQ(history_condition_average(nullptr, condition("s"), 0, &average), StatusInvalidArgument);
  HistoryCondition c{};
  SessionResult r{};
  EXPECT_EQ(history_session_condition(store_.get(), 99, &c, &r), StatusNoData);
  // The vector starts with one event so that the empty result proves it was cleared. An unknown
  // session is StatusOk with no events here, while asking for its condition gives StatusNoData.
  std::vector<InputEvent> events = {InputEvent{}};
  ASSERT_EQ(history_session_events(store_.get(), 99, &events), StatusOk);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(history_tally_by_day(store_.get(), HistorySummaryFilter{}, nullptr, nullptr),
            StatusInvalidArgument);
}

TEST_F(PictureQueries, ChartPointsKnowTheirMoment) {
  add(kSun0601Early, 30, 20000);
  add(kSun0601Late, 30, 20000);
  add(kMon0602, 30, 20000);
  const HistoryCondition s = condition("s");
  // Single sessions keep the time of day as a fraction, so 00:30 is 0.5 / 24. The grouped periods
  // sit on their first day: 06-01 is a Sunday and so belongs to the week that began six days
  // earlier.
  struct Case {
    HistoryPeriod period;
    std::vector<double> days;
  } cases[] = {
      {PeriodEachSession, {kDay0601 + 0.5 / 24, kDay0601 + 23.0 / 24, kDay0601 + 1 + 1.0 / 24}},
      {PeriodDaily, {kDay0601, kDay0601 + 1}},
      {PeriodWeekly, {kDay0601 - 6, kDay0601 + 1}},  // the Mondays of 05-26 and 06-02
      {PeriodMonthly, {kDay0601}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.period);
    HistoryPoint* points = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(history_aggregate(store_.get(), &s, k.period, &points, &count), StatusOk);
    ASSERT_EQ(count, k.days.size());
    // The tolerance of 1e-6 day is a little under 0.1 s.
    for (std::size_t i = 0; i < count; ++i) EXPECT_NEAR(points[i].day, k.days[i], 1e-6) << i;
    history_free(points);
  }
}

TEST_F(PictureQueries, AverageLeavesOutTheRunAndShortRuns) {
  const std::int64_t a = add(kSun0601Early, 100, 60000);  // 100 chars/min
  add(kSun0601Late, 150, 30000);                          // 300 chars/min
  add(kMon0602, 5, 5000);                                 // too short to count
  const std::int64_t other = add(kMon0602, 40, 20000, "t");
  HistoryAverage average{};
  // The id 0 leaves no run out.
  ASSERT_EQ(history_condition_average(store_.get(), condition("s"), 0, &average), StatusOk);
  EXPECT_EQ(average.session_count, 2);
  // The average is total characters over total time: 250 in 90 s is about 166.7, whereas the mean
  // of the two speeds would be 200. Counting the short run would make it 255 in 95 s.
  EXPECT_DOUBLE_EQ(average.chars_per_minute, 250 * 60000.0 / 90000);
  ASSERT_EQ(history_condition_average(store_.get(), condition("s"), a, &average), StatusOk);
  EXPECT_EQ(average.session_count, 1);
  EXPECT_DOUBLE_EQ(average.chars_per_minute, 300);
  // Each 'a' takes one key, so both speeds agree.
  EXPECT_DOUBLE_EQ(average.keys_per_minute, 300);
  ASSERT_EQ(history_condition_average(store_.get(), condition("t"), other, &average), StatusOk);
  EXPECT_EQ(average.session_count, 0);
  // Leaving out the set's one run is no error: the count is 0 and the speed is -1, which callers
  // must not take for a real speed.
  EXPECT_EQ(average.chars_per_minute, -1);

  HistoryCondition c{};
  SessionResult r{};
  ASSERT_EQ(history_session_condition(store_.get(), a, &c, &r), StatusOk);
  EXPECT_STREQ(c.set_id, "s");
  EXPECT_STREQ(c.judge, "strict");
  EXPECT_EQ(r.elapsed_ms, 60000u);
  EXPECT_EQ(r.correct_chars, 100u);
  std::vector<InputEvent> events;
  ASSERT_EQ(history_session_events(store_.get(), a, &events), StatusOk);
  // A run without typos has one event per character.
  ASSERT_EQ(events.size(), 100u);
  EXPECT_EQ(events[0].expected, static_cast<std::uint32_t>('a'));
}

// Collects one tally per day and owns them. Its of() is the callback that history_tally_by_day
// asks for the tally of a day, with this object passed as the context.
struct DayTallies {
  std::map<std::int32_t, std::unique_ptr<SessionTally>> days;
  static SessionTally* of(void* context, std::int32_t day) noexcept {
    // The reference is to the map's own slot, which starts out null on the first request for a
    // day. The new tally is therefore kept, and later requests for that day add to it.
    auto& t = static_cast<DayTallies*>(context)->days[day];
    if (!t) t = std::make_unique<SessionTally>();
    return t.get();
  }
};

// Flattens the tallies to day:key/tries/errors/timed entries, so that one string comparison covers
// all these values and a mismatch shows up readably. The map yields the days in ascending order.
std::string tally_text(const DayTallies& t) {
  std::string out;
  for (const auto& [day, tally] : t.days) {
    for (const TallyItem& it : tally->chars.items()) {
      out += std::to_string(day) + ":" + std::to_string(it.key) + "/" + std::to_string(it.tries) +
             "/" + std::to_string(it.errors) + "/" + std::to_string(it.timed) + " ";
    }
  }
  return out;
}

TEST_F(PictureQueries, SummariesPerDayWithOrWithoutStoredSummaries) {
  add(kSun0601Early, 20, 20000, "s", 2);
  add(kSun0601Late, 30, 20000, "t", 1);
  add(kMon0602, 40, 20000, "s");
  DayTallies summed;
  ASSERT_EQ(history_tally_by_day(store_.get(), HistorySummaryFilter{}, DayTallies::of, &summed),
            StatusOk);
  ASSERT_EQ(summed.days.size(), 2u);
  // Wrong attempts count as tries too: 20 + 30 characters plus 2 + 1 typos make 53.
  EXPECT_EQ(summed.days[kDay0601]->chars.items()[0].tries, 53);
  // The same from the events, once the summaries are gone.
  {
    RawDb raw(path());
    // The sessions and their events stay, so the next call has to rebuild the same numbers from
    // the events.
    raw.exec("DELETE FROM session_summaries;");
  }
  DayTallies scanned;
  ASSERT_EQ(history_tally_by_day(store_.get(), HistorySummaryFilter{}, DayTallies::of, &scanned),
            StatusOk);
  EXPECT_EQ(tally_text(scanned), tally_text(summed));

  // Each filter drops one run: the start time removes the early "s" run and the set removes the
  // "t" run, which leaves Monday's.
  HistorySummaryFilter one_set;
  one_set.set_id = "s";
  one_set.since = true;
  one_set.since_unix = kSun0601Late;
  DayTallies recent;
  ASSERT_EQ(history_tally_by_day(store_.get(), one_set, DayTallies::of, &recent), StatusOk);
  ASSERT_EQ(recent.days.size(), 1u);
  EXPECT_EQ(recent.days.begin()->first, kDay0601 + 1);
  // The set and start time still apply. No run matches this input method as well, so no tally is
  // requested and the map stays empty.
  one_set.input_method = "romaji";
  DayTallies none;
  ASSERT_EQ(history_tally_by_day(store_.get(), one_set, DayTallies::of, &none), StatusOk);
  EXPECT_TRUE(none.days.empty());
  // No memory for a tally ends the walk.
  EXPECT_EQ(history_tally_by_day(
                store_.get(), HistorySummaryFilter{},
                [](void*, std::int32_t) noexcept -> SessionTally* { return nullptr; }, nullptr),
            StatusOutOfMemory);
}

}  // namespace
