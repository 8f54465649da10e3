// The figures behind the pictures (the run graph, a key's history, the
// practice calendar and its streak) computed from generated histories and
// compared with the same figures computed by plain SQL on the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/key_history.h"
#include "analysis/local_days.h"
#include "analysis/practice_calendar.h"
#include "analysis/run_graph.h"
#include "history/history_days.h"
#include "history/history_run.h"
#include "tests/analysis/generated_history.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// A generated history in Japan's time zone (no daylight saving: every local
// day has 24 hours), opened by the store and by a plain connection.
class GeneratedHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    use_japan_time();
    store_ = open_store(path());
    runs_ = generate_history(store_.get(), shape_);
    raw_ = std::make_unique<RawDb>(path());
  }

  std::string path() const { return dir_.path("history.sqlite3"); }

  TempDir dir_;
  GeneratedShape shape_;
  StorePtr store_;
  std::unique_ptr<RawDb> raw_;
  std::vector<GeneratedRun> runs_;
};

std::string join_rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) {
    if (!out.empty()) out += '\n';
    out += r;
  }
  return out;
}

template <class... Values>
std::string format(const char* f, Values... values) {
  char buf[128];
  std::snprintf(buf, sizeof buf, f, static_cast<long long>(values)...);
  return buf;
}

// ---- The run graph ----------------------------------------------------------

// The counted keystrokes of a session in SQL: kind 0 with an expected
// character for text input, kind 2 for key input.
std::string counted_sql(InputMethod method) {
  return method == InputMethodText ? "kind = 0 AND expected <> 0" : "kind = 2";
}

TEST_F(GeneratedHistory, RunGraphWindowsMatchSql) {
  int windowed = 0, per_exercise = 0;
  for (const GeneratedRun& run : runs_) {
    SCOPED_TRACE(testing::Message() << "session " << run.id);
    HistoryCondition condition{};
    SessionResult result{};
    ASSERT_EQ(history_session_condition(store_.get(), run.id, &condition, &result), StatusOk);
    std::vector<InputEvent> events;
    ASSERT_EQ(history_session_events(store_.get(), run.id, &events), StatusOk);
    const RunGraph g = run_graph_compute(events, result, run_graph_unit(run.method));
    const std::string id = std::to_string(run.id);
    const std::string counted = counted_sql(run.method);

    std::vector<std::string> computed;
    std::string expected;
    if (g.per_exercise) {
      ++per_exercise;
      // An exercise's point ends at its last keystroke, the last at the
      // session's end; each begins where the one before ended.
      expected = raw_->rows(
          "SELECT COALESCE(LAG(last) OVER (ORDER BY problem_seq), 0), "
          "CASE WHEN problem_seq = MAX(problem_seq) OVER () THEN " +
          std::to_string(result.elapsed_ms) +
          " ELSE last END, good, bad FROM ("
          "SELECT problem_seq, MAX(t_ms) AS last, SUM(" +
          counted +
          " AND correct = 1) AS good, "
          "SUM(" +
          counted + " AND correct = 0) AS bad FROM events WHERE session_id = " + id +
          " GROUP BY problem_seq) ORDER BY problem_seq;");
      for (const RunGraphPoint& p : g.points) {
        computed.push_back(
            format("%lld|%lld|%lld|%lld", p.start_ms, p.end_ms, p.correct, p.errors));
      }
    } else {
      ++windowed;
      // Whole windows of 5 s, the last one taking a rest of under 2.5 s.
      const std::uint32_t n = std::max(1u, (result.elapsed_ms + 2500) / 5000);
      EXPECT_EQ(run_graph_window_count(result.elapsed_ms), n);
      ASSERT_EQ(g.points.size(), n);
      // Windows without a counted keystroke are no rows in SQL.
      expected = raw_->rows("SELECT MIN(t_ms / 5000, " + std::to_string(n - 1) + ") AS w, SUM(" +
                            counted + " AND correct = 1), SUM(" + counted +
                            " AND correct = 0) FROM events WHERE session_id = " + id +
                            " GROUP BY w ORDER BY w;");
      for (std::size_t i = 0; i < g.points.size(); ++i) {
        const RunGraphPoint& p = g.points[i];
        EXPECT_EQ(p.start_ms, i * 5000);
        EXPECT_EQ(p.end_ms, i + 1 == n ? result.elapsed_ms : (i + 1) * 5000);
        computed.push_back(format("%lld|%lld|%lld", i, p.correct, p.errors));
      }
    }
    EXPECT_EQ(join_rows(computed), expected);
    for (const RunGraphPoint& p : g.points) {
      EXPECT_DOUBLE_EQ(p.per_minute, p.correct * 60000.0 / (p.end_ms - p.start_ms));
    }
    std::vector<std::string> errors;
    for (std::uint32_t t : g.error_ms) errors.push_back(std::to_string(t));
    EXPECT_EQ(join_rows(errors), raw_->rows("SELECT t_ms FROM events WHERE session_id = " + id +
                                            " AND " + counted + " AND correct = 0 ORDER BY seq;"));
  }
  // The generated history holds runs of both kinds.
  EXPECT_GT(windowed, 10);
  EXPECT_GT(per_exercise, 3);
}

TEST_F(GeneratedHistory, AverageForTheSettingsMatchesSql) {
  for (const GeneratedRun& run : runs_) {
    SCOPED_TRACE(testing::Message() << "session " << run.id);
    HistoryCondition condition{};
    SessionResult result{};
    ASSERT_EQ(history_session_condition(store_.get(), run.id, &condition, &result), StatusOk);
    HistoryAverage average{};
    ASSERT_EQ(history_condition_average(store_.get(), condition, run.id, &average), StatusOk);
    const std::string where = "WHERE set_id = '" + std::string(condition.set_id) +
                              "' AND elapsed_ms >= 10000 AND id <> " + std::to_string(run.id);
    EXPECT_EQ(average.session_count, raw_->integer("SELECT COUNT(*) FROM sessions " + where));
    ASSERT_GT(average.session_count, 0);
    char computed[64];
    std::snprintf(computed, sizeof computed, "%.6f|%.6f", average.chars_per_minute,
                  average.keys_per_minute);
    EXPECT_EQ(raw_->text("SELECT printf('%.6f|%.6f', SUM(correct_chars) * 60000.0 / "
                         "SUM(elapsed_ms), SUM(correct_attempts) * 60000.0 / SUM(elapsed_ms)) "
                         "FROM sessions " +
                         where),
              computed);
  }
}

// ---- A key's history --------------------------------------------------------

// Per week of `set`, the tries, errors, timed tries and their time of the
// keystrokes of `kind` expecting `code_point`, by the analysis's rules for
// strict sessions: a try is every such keystroke; it is timed when it is
// correct and the keystroke before it in the same exercise was a correct
// typed one (not an erase) less than 3 s earlier.
std::string weekly_sql(const char* set, int kind, std::uint32_t code_point) {
  return "WITH ev AS (SELECT e.*, LAG(e.t_ms) OVER w AS pt, LAG(e.kind) OVER w AS pk, "
         "LAG(e.correct) OVER w AS pc, LAG(e.problem_seq) OVER w AS pp FROM events AS e "
         "WINDOW w AS (PARTITION BY e.session_id ORDER BY e.seq)), "
         "judged AS (SELECT CAST(julianday(date(s.started_at, 'localtime', 'weekday 0', "
         "'-6 days')) - 2440587.5 AS INTEGER) AS week, ev.correct, "
         "(ev.correct = 1 AND pp = ev.problem_seq AND pk <> 1 AND pc = 1 AND ev.t_ms >= pt AND "
         "ev.t_ms - pt < 3000) AS timed, ev.t_ms - pt AS gap FROM ev JOIN sessions AS s ON "
         "s.id = ev.session_id WHERE s.set_id = '" +
         std::string(set) + "' AND ev.kind = " + std::to_string(kind) +
         // A right key counts for the key typed, a wrong one for the key asked.
         (kind == 2 ? " AND (CASE WHEN ev.correct THEN ev.actual ELSE ev.expected END) = "
                    : " AND ev.expected = ") +
         std::to_string(code_point) +
         ") "
         "SELECT week, COUNT(*), SUM(correct = 0), SUM(timed), TOTAL(CASE WHEN timed THEN gap END) "
         "FROM judged GROUP BY week ORDER BY week;";
}

TEST_F(GeneratedHistory, KeyWeeklySpeedsMatchSql) {
  struct Case {
    const char* set;
    const char* input;
    KeyHistoryGroup group;
    int kind;
    std::uint32_t code_point;
  } cases[] = {
      {kGeneratedAscii, "", KeyHistoryChars, 0, 'o'},
      {kGeneratedAscii, "", KeyHistoryChars, 0, ' '},
      {kGeneratedKana, "", KeyHistoryChars, 0, 0x3057},  // し
      {kGeneratedRomaji, "romaji", KeyHistoryKeys, 2, 'a'},
      {kGeneratedRomaji, "romaji", KeyHistoryKeys, 2, 'k'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " U+" << std::hex << c.code_point);
    WeakQuery query;
    query.set_id = c.set;
    query.input_method = c.input;
    query.now = shape_.now;
    KeyHistoryBuckets buckets;
    ASSERT_EQ(key_history_collect(store_.get(), &query, KeyHistoryWeekly, &buckets), StatusOk);
    KeyHistoryItem item;
    item.group = c.group;
    item.item = {c.code_point};
    std::vector<std::string> computed;
    for (const KeyHistoryPoint& p : key_history_series(buckets, item)) {
      EXPECT_EQ(local_days_weekday(p.first_day), 0);
      if (p.tries == 0) continue;  // a week without the key is no row in SQL
      computed.push_back(
          format("%lld|%lld|%lld|%lld|%lld.0", p.first_day, p.tries, p.errors, p.timed, p.time_ms));
      const double speed = p.timed >= kWeakMinTries ? p.timed * 60000.0 / p.time_ms : -1;
      EXPECT_DOUBLE_EQ(p.per_minute, speed);
    }
    EXPECT_FALSE(computed.empty());
    EXPECT_EQ(join_rows(computed), raw_->rows(weekly_sql(c.set, c.kind, c.code_point)));
  }
}

// The median of the learner's keys in a week: over the characters with
// enough timed tries, their mean times, computed from the SQL figures.
TEST_F(GeneratedHistory, WeeklyMedianOverAllKeysMatchesSql) {
  WeakQuery query;
  query.set_id = kGeneratedAscii;
  query.now = shape_.now;
  KeyHistoryBuckets buckets;
  ASSERT_EQ(key_history_collect(store_.get(), &query, KeyHistoryWeekly, &buckets), StatusOk);
  KeyHistoryItem item;
  item.item = {'e'};
  const std::vector<KeyHistoryPoint> series = key_history_series(buckets, item);
  std::map<std::int32_t, std::vector<double>> means;
  const std::string chars = raw_->rows(
      "SELECT DISTINCT expected FROM events AS e JOIN sessions AS s ON s.id = e.session_id "
      "WHERE s.set_id = 'en:words' AND kind = 0;");
  std::size_t start = 0;
  while (start < chars.size()) {
    std::size_t end = chars.find('\n', start);
    if (end == std::string::npos) end = chars.size();
    const auto cp = static_cast<std::uint32_t>(std::stoul(chars.substr(start, end - start)));
    start = end + 1;
    const std::string rows = raw_->rows(weekly_sql(kGeneratedAscii, 0, cp));
    std::size_t at = 0;
    while (at < rows.size()) {
      int week = 0;
      long long tries = 0, errors = 0, timed = 0;
      double time = 0;
      std::sscanf(rows.c_str() + at, "%d|%lld|%lld|%lld|%lf", &week, &tries, &errors, &timed,
                  &time);
      if (timed >= kWeakMinTries) means[week].push_back(time / static_cast<double>(timed));
      at = rows.find('\n', at);
      if (at == std::string::npos) break;
      ++at;
    }
  }
  int weeks_with_median = 0;
  for (const KeyHistoryPoint& p : series) {
    std::vector<double>& m = means[p.first_day];
    std::sort(m.begin(), m.end());
    double expected = -1;
    if (!m.empty()) {
      const std::size_t n = m.size();
      expected = 60000.0 / (n % 2 ? m[n / 2] : (m[n / 2 - 1] + m[n / 2]) / 2);
      ++weeks_with_median;
    }
    EXPECT_NEAR(p.median_per_minute, expected, 1e-6) << p.first_day;
  }
  EXPECT_GT(weeks_with_median, 3);
}

// Daily buckets of a recent period hold only that period's sessions.
TEST_F(GeneratedHistory, DailyBucketsOfARecentPeriod) {
  WeakQuery query;
  query.now = shape_.now;
  query.days = 14;
  KeyHistoryBuckets buckets;
  ASSERT_EQ(key_history_collect(store_.get(), &query, key_history_bucket_for(14), &buckets),
            StatusOk);
  EXPECT_EQ(buckets.bucket, KeyHistoryDaily);
  const std::string days = raw_->rows(
      "SELECT DISTINCT CAST(julianday(date(started_at, 'localtime')) - 2440587.5 AS INTEGER) AS d "
      "FROM sessions WHERE started_at >= strftime('%Y-%m-%dT%H:%M:%SZ', " +
      std::to_string(shape_.now - 14 * 86400) + ", 'unixepoch') ORDER BY d;");
  std::vector<std::string> computed;
  for (std::int32_t d : buckets.first_days) computed.push_back(std::to_string(d));
  EXPECT_EQ(join_rows(computed), days);
}

// ---- The calendar -----------------------------------------------------------

class GeneratedCalendar : public GeneratedHistory {
 protected:
  // Checks the calendar of the history as it is now against SQL; returns
  // the streak SQL counts.
  std::string check_calendar(bool streak_includes_today);
};

std::string GeneratedCalendar::check_calendar(bool streak_includes_today) {
  std::int32_t today = 0;
  EXPECT_EQ(history_local_day(store_.get(), shape_.now, &today), StatusOk);
  EXPECT_EQ(std::to_string(today),
            raw_->text("SELECT CAST(julianday(date(" + std::to_string(shape_.now) +
                       ", 'unixepoch', 'localtime')) - 2440587.5 AS INTEGER);"));
  std::vector<HistoryDay> days;
  EXPECT_EQ(history_practice_days(store_.get(), nullptr, &days), StatusOk);
  const PracticeCalendar c = practice_calendar_build(days, today);
  EXPECT_EQ(local_days_weekday(c.first_day), 0);
  EXPECT_EQ(c.first_day + kCalendarDays - 1, local_days_week_start(today) + 6);

  // Minutes per day, by the calendar's cells against SQL's sums per local day.
  const std::string local = "date(started_at, 'localtime')";
  const std::string first = "date(" + std::to_string(c.first_day) + " * 86400, 'unixepoch')";
  std::vector<std::string> cells;
  for (int i = 0; i < kCalendarDays; ++i) {
    if (c.day_sessions[static_cast<std::size_t>(i)] == 0) continue;
    const CivilDate d = local_days_to_civil(c.first_day + i);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d|%lld", d.year, d.month, d.day,
                  static_cast<long long>(c.day_ms[static_cast<std::size_t>(i)]));
    cells.emplace_back(buf);
  }
  EXPECT_GT(cells.size(), 20u);
  EXPECT_EQ(join_rows(cells), raw_->rows("SELECT " + local +
                                         " AS d, SUM(elapsed_ms) FROM sessions "
                                         "WHERE d >= " +
                                         first + " GROUP BY d ORDER BY d;"));
  // The weeks' totals are their days'.
  for (int w = 0; w < kCalendarWeeks; ++w) {
    std::int64_t sum = 0;
    for (int i = 0; i < 7; ++i) sum += c.day_ms[static_cast<std::size_t>(w * 7 + i)];
    EXPECT_EQ(c.week_ms[static_cast<std::size_t>(w)], sum) << w;
  }

  // The streak: days in a row with a session back from today (or from
  // yesterday when today has none), by a recursive query.
  const std::string streak = raw_->text(
      "WITH RECURSIVE days(d) AS (SELECT DISTINCT " + local +
      " FROM sessions), "
      "today(t) AS (SELECT date(" +
      std::to_string(shape_.now) +
      ", 'unixepoch', 'localtime')), "
      "start(s) AS (SELECT CASE WHEN EXISTS (SELECT 1 FROM days, today WHERE d = t) THEN t "
      "ELSE date(t, '-1 day') END FROM today), "
      "run(d) AS (SELECT s FROM start WHERE s IN (SELECT d FROM days) "
      "UNION ALL SELECT date(run.d, '-1 day') FROM run WHERE date(run.d, '-1 day') IN "
      "(SELECT d FROM days)) SELECT COUNT(*) FROM run;");
  EXPECT_EQ(std::to_string(c.streak_days), streak);
  EXPECT_EQ(c.streak_includes_today, streak_includes_today);
  return streak;
}

TEST_F(GeneratedCalendar, MinutesPerDayAndStreakMatchSql) {
  const std::string streak = check_calendar(true);
  EXPECT_GE(std::stoi(streak), shape_.streak_days);
  // Before today's first run the streak goes on from yesterday.
  raw_->exec("DELETE FROM sessions WHERE date(started_at, 'localtime') = date(" +
             std::to_string(shape_.now) + ", 'unixepoch', 'localtime');");
  EXPECT_EQ(std::stoi(check_calendar(false)), std::stoi(streak) - 1);
  // Two days without: no streak.
  raw_->exec("DELETE FROM sessions WHERE date(started_at, 'localtime') = date(" +
             std::to_string(shape_.now - 86400) + ", 'unixepoch', 'localtime');");
  EXPECT_EQ(check_calendar(false), "0");
}

}  // namespace
