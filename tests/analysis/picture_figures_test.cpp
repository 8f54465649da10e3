// The pictures' figures on small hand-made inputs: calendar arithmetic, the
// run graph's windows and exercises, a key's points with their medians and
// confusion, and the calendar's shades, weeks and streak.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/key_history.h"
#include "analysis/local_days.h"
#include "analysis/practice_calendar.h"
#include "analysis/run_graph.h"

namespace {

TEST(LocalDays, DatesWeekdaysAndWeeks) {
  struct Case {
    std::int32_t day;
    CivilDate date;
    int weekday;
  } cases[] = {
      {0, {1970, 1, 1}, 3},         {-1, {1969, 12, 31}, 2},  {11016, {2000, 2, 29}, 1},
      {20833, {2027, 1, 15}, 4},    {20819, {2027, 1, 1}, 4}, {-719468, {0, 3, 1}, 2},
      {2932896, {9999, 12, 31}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    const CivilDate d = local_days_to_civil(c.day);
    EXPECT_EQ(d.year, c.date.year);
    EXPECT_EQ(d.month, c.date.month);
    EXPECT_EQ(d.day, c.date.day);
    EXPECT_EQ(local_days_from_civil(c.date), c.day);
    EXPECT_EQ(local_days_weekday(c.day), c.weekday);
    EXPECT_EQ(local_days_week_start(c.day), c.day - c.weekday);
  }
  // Months and days out of range carry over.
  EXPECT_EQ(local_days_from_civil({2026, 13, 1}), local_days_from_civil({2027, 1, 1}));
  EXPECT_EQ(local_days_from_civil({2027, 0, 1}), local_days_from_civil({2026, 12, 1}));
  EXPECT_EQ(local_days_from_civil({2027, 3, 0}), local_days_from_civil({2027, 2, 28}));
}

InputEvent key(std::uint32_t t, std::uint32_t seq, bool correct, std::uint8_t kind = EventKindChar,
               std::uint32_t expected = 'a') {
  return InputEvent{
      t, seq, 0, expected, correct ? expected : 'x', kind, static_cast<std::uint8_t>(correct)};
}

SessionResult result_of(std::uint32_t elapsed, std::uint32_t chars, std::uint32_t keys) {
  SessionResult r{};
  r.elapsed_ms = elapsed;
  r.correct_chars = chars;
  r.correct_attempts = keys;
  return r;
}

TEST(RunGraph, WindowsOfALongRun) {
  // 12.4 s: windows [0, 5), [5, 12.4] (the 2.4 s rest joins the second).
  const std::vector<InputEvent> events = {
      key(100, 0, true),
      key(4999, 0, false),
      key(5000, 0, true),
      key(9000, 0, true),
      key(9100, 0, true, EventKindBackspace),
      key(12000, 0, true),
      key(13000, 0, false),
      key(300, 0, true, EventKindChar, 0),  // past the end of the exercise: not counted
  };
  const RunGraph g = run_graph_compute(events, result_of(12400, 4, 5), RunGraphChars);
  EXPECT_FALSE(g.per_exercise);
  ASSERT_EQ(g.points.size(), 2u);
  EXPECT_EQ(g.points[0].end_ms, 5000u);
  EXPECT_EQ(g.points[0].correct, 1);
  EXPECT_EQ(g.points[0].errors, 1);
  EXPECT_EQ(g.points[1].end_ms, 12400u);
  EXPECT_EQ(g.points[1].correct, 3);
  EXPECT_EQ(g.points[1].errors, 1);  // stamped after the end: counted in the last window
  EXPECT_DOUBLE_EQ(g.points[1].per_minute, 3 * 60000.0 / 7400);
  EXPECT_EQ(g.error_ms, (std::vector<std::uint32_t>{4999, 12400}));
  EXPECT_DOUBLE_EQ(g.run_per_minute, 4 * 60000.0 / 12400);

  EXPECT_EQ(run_graph_window_count(0), 0u);
  EXPECT_EQ(run_graph_window_count(1), 1u);
  EXPECT_EQ(run_graph_window_count(7499), 1u);
  EXPECT_EQ(run_graph_window_count(7500), 2u);
  EXPECT_EQ(run_graph_window_count(60000), 12u);
}

TEST(RunGraph, ExercisesOfAShortRunAndKeysOfKeyInput) {
  // Romaji: keys count, typed characters and erases do not.
  const std::vector<InputEvent> events = {
      key(200, 0, true, EventKindKey),  key(900, 0, false, EventKindKey),
      key(1000, 0, true, EventKindKey), key(1500, 1, true, EventKindChar),
      key(4000, 1, true, EventKindKey), key(4100, 1, true, EventKindBackspace),
  };
  const RunGraph g = run_graph_compute(events, result_of(6000, 2, 3), RunGraphKeys);
  EXPECT_TRUE(g.per_exercise);
  ASSERT_EQ(g.points.size(), 2u);
  EXPECT_EQ(g.points[0].start_ms, 0u);
  EXPECT_EQ(g.points[0].end_ms, 1000u);
  EXPECT_EQ(g.points[0].correct, 2);
  EXPECT_EQ(g.points[0].errors, 1);
  EXPECT_EQ(g.points[1].start_ms, 1000u);
  EXPECT_EQ(g.points[1].end_ms, 6000u);
  EXPECT_EQ(g.points[1].correct, 1);
  EXPECT_DOUBLE_EQ(g.run_per_minute, 3 * 60000.0 / 6000);
  EXPECT_EQ(g.error_ms, (std::vector<std::uint32_t>{900}));

  // One exercise only: windows even when short.
  const std::vector<InputEvent> one = {key(100, 0, true), key(2000, 0, true)};
  EXPECT_FALSE(run_graph_compute(one, result_of(8000, 2, 2), RunGraphChars).per_exercise);
  // Nothing typed: no points.
  EXPECT_TRUE(run_graph_compute({}, result_of(0, 0, 0), RunGraphChars).points.empty());
  EXPECT_EQ(run_graph_unit(InputMethodRomaji), RunGraphKeys);
  EXPECT_EQ(run_graph_unit(InputMethodKana), RunGraphKeys);
  EXPECT_EQ(run_graph_unit(InputMethodText), RunGraphChars);
}

constexpr PackedRun kShi = PackedRun{0x3057} << 42;                                // し
constexpr PackedRun kSha = (PackedRun{0x3057} << 42) | (PackedRun{0x3083} << 21);  // しゃ
constexpr PackedRun kTypedSy = (PackedRun{'s'} << 21) | 'y';

TEST(KeyHistory, PointsMediansAndConfusions) {
  // Tallies added to their weeks by hand, the third week first: the buckets
  // keep day order.
  SessionTally w1, w2, w3;
  // Week 1: a enough tries and timed; b, c give the medians.
  w1.chars.add_item({'a', 20, 2, 10, 2000});  // 200 ms, 10 %
  w1.chars.add_item({'b', 10, 0, 10, 1000});  // 100 ms, 0 %
  w1.chars.add_item({'c', 40, 4, 30, 9000});  // 300 ms, 10 %
  w1.chars.add_confusion('a', 's', 1);
  w1.chars.add_confusion('a', 'q', 3);
  // Week 2: a has too few tries to be judged, the others two items.
  w2.chars.add_item({'a', 9, 1, 9, 900});
  w2.chars.add_item({'b', 10, 1, 10, 1000});
  w2.chars.add_item({'c', 6, 2, 6, 1800});
  // Week 3: kana only, nothing for the characters.
  w3.units.add_item({kSha, 12, 3, 10, 5000});
  w3.units.add_item({kShi, 30, 0, 20, 2000});
  w3.units.add_confusion(kSha, kTypedSy, 2);
  KeyHistoryBuckets b;
  key_history_add(b, 114, w3);
  key_history_add(b, 100, w1);
  key_history_add(b, 107, w2);
  // A session more in week 2: its counts add up with the first's.
  SessionTally more;
  more.chars.add_item({'c', 4, 1, 4, 1200});
  key_history_add(b, 107, more);
  EXPECT_EQ(b.first_days, (std::vector<std::int32_t>{100, 107, 114}));

  KeyHistoryItem a;
  a.item = {'a'};
  a.typed_as = {'q'};
  const std::vector<KeyHistoryPoint> p = key_history_series(b, a);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].first_day, 100);
  EXPECT_DOUBLE_EQ(p[0].per_minute, 300);
  EXPECT_DOUBLE_EQ(p[0].error_rate, 10);
  EXPECT_EQ(p[0].typed_as_count, 3);
  EXPECT_DOUBLE_EQ(p[0].typed_as_rate, 15);
  EXPECT_DOUBLE_EQ(p[0].median_per_minute, 300);  // median of 100, 200, 300 ms
  EXPECT_DOUBLE_EQ(p[0].median_error_rate, 10);   // of 10, 0, 10
  EXPECT_EQ(p[1].tries, 9);
  EXPECT_EQ(p[1].per_minute, -1);
  EXPECT_EQ(p[1].error_rate, -1);
  EXPECT_DOUBLE_EQ(p[1].median_per_minute, 60000.0 / 200);  // of 100 and 300 ms
  EXPECT_DOUBLE_EQ(p[1].median_error_rate, 20);             // of 10 and 30
  EXPECT_EQ(p[2].tries, 0);
  EXPECT_EQ(p[2].median_per_minute, -1);
  EXPECT_EQ(p[2].median_error_rate, -1);

  KeyHistoryItem sha;
  sha.group = KeyHistoryKana;
  sha.item = {0x3057, 0x3083};
  sha.typed_as = {'s', 'y'};
  const std::vector<KeyHistoryPoint> k = key_history_series(b, sha);
  EXPECT_EQ(k[2].tries, 12);
  EXPECT_DOUBLE_EQ(k[2].error_rate, 25);
  EXPECT_EQ(k[2].typed_as_count, 2);
  EXPECT_DOUBLE_EQ(k[2].median_per_minute, 60000.0 / 300);  // of 500 and 100 ms
  EXPECT_EQ(k[0].tries, 0);
  // The unit し is not しゃ.
  sha.item = {0x3057};
  sha.typed_as.clear();
  EXPECT_EQ(key_history_series(b, sha)[2].tries, 30);
  EXPECT_EQ(key_history_series(b, sha)[2].typed_as_rate, -1);

  EXPECT_EQ(key_history_bucket_for(14), KeyHistoryDaily);
  EXPECT_EQ(key_history_bucket_for(31), KeyHistoryDaily);
  EXPECT_EQ(key_history_bucket_for(32), KeyHistoryWeekly);
  EXPECT_EQ(key_history_bucket_for(0), KeyHistoryWeekly);
}

TEST(PracticeCalendar, CellsWeeksShadesAndStreak) {
  const std::int32_t today = 20833;  // a Friday
  const std::vector<HistoryDay> days = {
      {today - 400, 600000, 1},    // before the calendar
      {today - 368, 60000, 1},     // the first Monday, 52 weeks before this week's
      {today - 2, 45 * 60000, 2},  // Wednesday
      {today - 1, 9 * 60000, 1},  {today, 20 * 60000, 3},
      {today + 1, 60000, 1},  // a clock set wrong: after today
  };
  const PracticeCalendar c = practice_calendar_build(days, today);
  EXPECT_EQ(c.first_day, today - 368);
  EXPECT_EQ(practice_calendar_index(c, today - 400), -1);
  EXPECT_EQ(practice_calendar_index(c, today + 1), -1);
  EXPECT_EQ(practice_calendar_index(c, c.first_day), 0);
  EXPECT_EQ(practice_calendar_index(c, today), 52 * 7 + 4);
  EXPECT_EQ(c.day_ms[static_cast<std::size_t>(practice_calendar_index(c, today - 368))], 60000);
  EXPECT_EQ(c.week_ms[52], (45 + 9 + 20) * 60000);
  EXPECT_EQ(c.week_ms[0], 60000);
  EXPECT_EQ(c.total_ms, (1 + 45 + 9 + 20) * 60000);
  EXPECT_EQ(c.practice_days, 4);
  EXPECT_EQ(c.streak_days, 3);
  EXPECT_TRUE(c.streak_includes_today);

  // Yesterday's streak is alive today until today ends; a gap ends it.
  const std::vector<HistoryDay> to_yesterday = {
      {today - 3, 1, 1}, {today - 2, 1, 1}, {today - 1, 1, 1}};
  EXPECT_EQ(practice_calendar_build(to_yesterday, today).streak_days, 3);
  EXPECT_FALSE(practice_calendar_build(to_yesterday, today).streak_includes_today);
  EXPECT_EQ(practice_calendar_build(to_yesterday, today + 2).streak_days, 0);
  EXPECT_EQ(practice_calendar_build({}, today).streak_days, 0);

  struct Shade {
    std::int64_t ms, sessions;
    int level;
  } shades[] = {{0, 0, 0},       {0, 1, 1},       {599999, 1, 1},  {600000, 1, 2},
                {1199999, 1, 2}, {1200000, 2, 3}, {2400000, 1, 4}, {99999999, 9, 4}};
  for (const Shade& s : shades) {
    EXPECT_EQ(practice_calendar_level(s.ms, s.sessions), s.level) << s.ms;
  }
}

}  // namespace
