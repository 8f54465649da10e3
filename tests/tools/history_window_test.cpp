// The Practice History window under Wine, on history files recorded through
// the practice engine: filter list, totals, session list, goals, chart feed,
// export through the command, refresh and the hide-and-show lifecycle.
#include "tests/tools/history_window_harness.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>

#include "history/history_goals.h"
#include "tests/support/io_fault_vfs.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/history_window_fixture.h"
#include "tests/tools/key_runs.h"
#include "tools/history_window_text.h"

namespace {

TEST_F(HistoryWindowTest, EmptyHistoryOffersAllRecordsWithZeroTotals) {
  HistoryFile history;
  open(history.store());
  EXPECT_EQ(text_of(c_.window), message_text(MsgHistoryTitle));
  EXPECT_EQ(combo_items(c_.filter),
            std::vector<std::string>{message_text(MsgHistoryAllRecordsChart)});
  EXPECT_EQ(selected(c_.filter), 0);
  EXPECT_EQ(
      combo_items(c_.period),
      (std::vector<std::string>{message_text(MsgPeriodEachSession), message_text(MsgPeriodDaily),
                                message_text(MsgPeriodWeekly), message_text(MsgPeriodMonthly)}));
  EXPECT_EQ(selected(c_.period), 0);
  EXPECT_EQ(GetDlgCtrlID(c_.filter), HistoryCmdFilter);
  EXPECT_EQ(GetDlgCtrlID(c_.period), HistoryCmdPeriod);
  EXPECT_EQ(GetDlgCtrlID(c_.set_goal), HistoryCmdSetGoal);
  EXPECT_EQ(GetDlgCtrlID(c_.export_csv), HistoryCmdExportCsv);
  EXPECT_EQ(GetDlgCtrlID(c_.export_json), HistoryCmdExportJson);
  EXPECT_EQ(text_of(c_.export_csv), message_text(MsgExportCsvKey));
  EXPECT_EQ(text_of(c_.totals),
            "すべての累計　練習 0 回　　練習時間 0.0秒　　正しく入力した文字 0 文字");
  const ChartState chart = chart_state(c_.chart);
  EXPECT_TRUE(chart.points.empty());
  ASSERT_TRUE(chart.has_plot);  // all records: a line per condition, of which there is none
  EXPECT_TRUE(chart.plot.panels.empty());
  EXPECT_EQ(chart.plot.empty_text, message_text(MsgChartNoRecords));
  EXPECT_EQ(list_rows(c_.sessions), 0);
  EXPECT_FALSE(IsWindowEnabled(c_.goal_speed));
  EXPECT_FALSE(IsWindowEnabled(c_.set_goal));
  EXPECT_TRUE(IsWindowVisible(c_.window));
}

TEST_F(HistoryWindowTest, FilterListsConditionsMostRecentlyUsedFirst) {
  HistoryFile history;
  FixtureRun run;
  run.started_unix = kFixtureNow - 4 * kFixtureDay;  // free practice, stop on error
  history.record(run);
  FixtureRun timed = run;
  timed.set_id = "en:words";
  timed.genre = "Words";
  timed.practice = "timed";
  timed.judge = JudgeFree;
  timed.time_limit_ms = 90000;
  timed.finish_ms = 95000;
  timed.started_unix = kFixtureNow - 3 * kFixtureDay;
  history.record(timed);
  FixtureRun weak = run;
  weak.practice = "weak";
  weak.started_unix = kFixtureNow - 2 * kFixtureDay;
  history.record(weak);
  weak.started_unix = kFixtureNow - 2 * kFixtureDay + 60;
  history.record(weak);
  FixtureRun minutes = run;
  minutes.practice = "timed";
  minutes.time_limit_ms = 120000;
  minutes.started_unix = kFixtureNow - kFixtureDay;
  history.record(minutes);

  open(history.store());
  EXPECT_EQ(combo_items(c_.filter),
            (std::vector<std::string>{
                message_text(MsgHistoryAllRecordsChart),
                filter_item("基本", message_format(MsgTestMinutes, 2u), MsgJudgeStrict, 1),
                filter_item("基本", message_text(MsgModeWeakSpots), MsgJudgeStrict, 2),
                filter_item("Words", message_format(MsgTestSeconds, 90u), MsgJudgeFree, 1),
                filter_item("基本", message_text(MsgModeFree), MsgJudgeStrict, 1),
            }));
  EXPECT_EQ(selected(c_.filter), 1);
  EXPECT_TRUE(IsWindowEnabled(c_.goal_speed));

  choose(c_.filter, 2);  // the two weak-spots runs, 60 characters in 15 s each
  EXPECT_EQ(text_of(c_.totals),
            "この条件の累計　練習 2 回　　練習時間 30.0秒　　正しく入力した文字 120 文字");
  EXPECT_EQ(list_rows(c_.sessions), 2);

  choose(c_.filter, 0);
  // 15 + 90 + 15 + 15 + 15 s; the timed run stops at its limit.
  EXPECT_EQ(text_of(c_.totals),
            "すべての累計　練習 5 回　　練習時間 2分　　正しく入力した文字 300 文字");
  EXPECT_EQ(list_rows(c_.sessions), 5);
  EXPECT_FALSE(IsWindowEnabled(c_.goal_speed));
  // All records: the lines of the four conditions, the most recently used
  // first, on one time axis.
  const ChartState chart = chart_state(c_.chart);
  ASSERT_TRUE(chart.has_plot);
  ASSERT_EQ(chart.plot.panels.size(), 2u);
  const std::vector<PlotSeries>& lines = chart.plot.panels[0].series;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name,
            message_format(MsgChartFilterName, "基本", message_format(MsgTestMinutes, 2u).c_str()));
  EXPECT_EQ(lines[1].points.size(), 2u);  // the two weak-spots runs
  EXPECT_EQ(lines[2].points.size(), 1u);
  EXPECT_NEAR(chart.plot.xmax - chart.plot.xmin, 3.0, 1e-6);  // four days apart, less one
}

TEST(HistoryWindowTextTest, PracticeTimeDigitsAndModeLabels) {
  EXPECT_EQ(history_practice_time_text(0), "0.0秒");
  EXPECT_EQ(history_practice_time_text(640), "0.6秒");  // a short run is not "0 s"
  EXPECT_EQ(history_practice_time_text(59999), "59.9秒");
  EXPECT_EQ(history_practice_time_text(60000), message_format(MsgDurationMinutes, 1));
  EXPECT_EQ(history_practice_time_text(3599999), message_format(MsgDurationMinutes, 59));
  EXPECT_EQ(history_practice_time_text(3600000), message_format(MsgDurationHoursMinutes, 1, 0));
  EXPECT_EQ(history_practice_time_text(9000000), message_format(MsgDurationHoursMinutes, 2, 30));

  const std::pair<long long, const char*> digits[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-123, "-123"},
  };
  for (const auto& [value, text] : digits) EXPECT_EQ(history_grouped_digits(value), text) << value;

  EXPECT_EQ(practice_mode_label("timed", 90000), message_format(MsgTestSeconds, 90u));
  EXPECT_EQ(practice_mode_label("timed", 120000), message_format(MsgTestMinutes, 2u));
  EXPECT_EQ(practice_mode_label("weak", 0), message_text(MsgModeWeakSpots));
  EXPECT_EQ(practice_mode_label("guided", 0), message_text(MsgModeGuided));
  EXPECT_EQ(practice_mode_label("free", 60000), message_text(MsgModeFree));
  EXPECT_EQ(practice_mode_label(nullptr, 0), message_text(MsgModeFree));
}

// The parser has three results: 0 for a blank box, 1 for a number and -1 for anything else. Blank
// must differ from refused, since a blank goal box means that no target is wanted.
TEST(HistoryWindowTextTest, GoalInputParse) {
  struct Case {
    const wchar_t* text;
    int result;
    double value;
  };
  const Case cases[] = {
      {L"", 0, 0},
      {L"  \t\u3000", 0, 0},
      {L"120", 1, 120},
      {L"\uFF11\uFF12\uFF10", 1, 120},         // full-width digits
      {L"\uFF19\uFF15\uFF0E\uFF15", 1, 95.5},  // with a full-width full stop
      {L" 1 2\u30000 ", 1, 120},               // blanks anywhere are dropped
      {L"120cpm", -1, 0},
      {L"95%", -1, 0},
      {L"95\uFF05", -1, 0},  // a full-width percent sign is not a digit
      {L"1.2.3", -1, 0},
      {L"-5", 1, -5},  // a number; the range is the caller's check
  };
  for (const Case& c : cases) {
    // A value that no case expects, so a success that fails to write its result is noticed.
    double value = -999;
    EXPECT_EQ(goal_input_parse(c.text, &value), c.result) << utf8(c.text);
    if (c.result == 1) {
      EXPECT_EQ(value, c.value) << utf8(c.text);
    }
  }
  // Only the first 63 characters are read.
  std::wstring long_text(63, L'1');
  double value = 0;
  // The x is the 64th character. If it were read, the result would be -1 as for "120cpm".
  EXPECT_EQ(goal_input_parse((long_text + L"x").c_str(), &value), 1);
}

TEST_F(HistoryWindowTest, SessionListShowsNewestFirstWithEveryColumn) {
  HistoryFile history;
  FixtureRun older;
  older.started_unix = kFixtureNow - kFixtureDay;
  older.finish_ms = 20000;
  const std::int64_t older_id = history.record(older);
  FixtureRun newer = older;
  newer.judge = JudgeFree;
  newer.practice = "timed";
  newer.time_limit_ms = 90000;
  newer.typos = 3;
  newer.finish_ms = 12000;
  newer.started_unix = kFixtureNow;
  history.record(newer);
  // A row with no time and no attempts, as only a damaged or foreign file has.
  const std::string sql =
      "UPDATE sessions SET elapsed_ms = 0, attempts = 0 WHERE id = " + std::to_string(older_id) +
      ";";
  ASSERT_EQ(sqlite3_exec(history.store()->db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

  open(history.store());
  choose(c_.filter, 0);
  ASSERT_EQ(list_rows(c_.sessions), 2);
  HistorySessionRow* rows = nullptr;
  std::size_t count = 0;
  ASSERT_EQ(history_list_sessions(history.store(), nullptr, 0, &rows, &count), StatusOk);
  ASSERT_EQ(count, 2u);
  const std::string newest_date = rows[0].started_local;
  const std::string oldest_date = rows[1].started_local;
  history_free(rows);

  // 60 correct characters in 12 s after 3 wrong keys (each deleted again).
  EXPECT_EQ(
      list_row(c_.sessions, 0),
      (std::vector<std::string>{newest_date, "基本", message_format(MsgTestSeconds, 90u),
                                message_text(MsgJudgeFree), "300.0", "95.2%", "12.0秒", "1", "3"}));
  EXPECT_EQ(list_row(c_.sessions, 1),
            (std::vector<std::string>{oldest_date, "基本", message_text(MsgModeFree),
                                      message_text(MsgJudgeStrict), "-", "-", "0.0秒", "1", "0"}));
}

TEST_F(HistoryWindowTest, ChartFollowsConditionAndPeriod) {
  HistoryFile history;
  FixtureRun other;
  other.set_id = "other";
  other.genre = "Other";
  other.finish_ms = 9999;
  history.record(other);  // only a short session: nothing to chart
  FixtureRun run;
  // Two sessions a day over three days, plus one too short to be charted.
  for (int day = 3; day >= 1; --day) {
    for (int k = 0; k < 2; ++k) {
      run.started_unix = kFixtureNow - day * kFixtureDay + k * 600;
      run.finish_ms = 12000 + 3000 * k;
      history.record(run);
    }
  }
  run.finish_ms = 9999;
  run.started_unix = kFixtureNow;
  history.record(run);

  open(history.store());
  ASSERT_EQ(selected(c_.filter), 1);
  HistoryCondition* conditions = nullptr;
  std::size_t condition_count = 0;
  ASSERT_EQ(history_list_conditions(history.store(), &conditions, &condition_count), StatusOk);
  ASSERT_EQ(condition_count, 2u);
  auto expected = [&](HistoryPeriod period) {
    HistoryPoint* points = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(history_aggregate(history.store(), &conditions[0], period, &points, &count),
              StatusOk);
    std::vector<HistoryPoint> copy(points, points + count);
    history_free(points);
    return copy;
  };

  ChartState chart = chart_state(c_.chart);
  ASSERT_EQ(chart.points.size(), 6u);
  EXPECT_EQ(labels_of(chart.points), labels_of(expected(PeriodEachSession)));
  EXPECT_EQ(chart.empty_text, message_text(MsgChartNoRecords));
  EXPECT_DOUBLE_EQ(chart.points[0].speed_cpm, 300.0);

  choose(c_.period, PeriodDaily);
  chart = chart_state(c_.chart);
  ASSERT_EQ(chart.points.size(), 3u);
  EXPECT_EQ(labels_of(chart.points), labels_of(expected(PeriodDaily)));
  EXPECT_DOUBLE_EQ(chart.points[0].speed_cpm, 120 * 60000.0 / 27000);
  EXPECT_EQ(chart.points[0].session_count, 2);

  choose(c_.filter, 2);
  chart = chart_state(c_.chart);
  EXPECT_TRUE(chart.points.empty());
  EXPECT_EQ(chart.empty_text, message_text(MsgChartNoRecords));
  history_free(conditions);
}

TEST_F(HistoryWindowTest, GoalEntriesAcceptedAndRefused) {
  HistoryFile history;
  history.record(FixtureRun{});
  open(history.store());
  struct Case {
    const wchar_t* speed;
    const wchar_t* accuracy;
    bool accepted;
    Goal stored;  // after the entry
  };
  const Goal before{1, 100, 1, 90};
  const Case cases[] = {
      {L"\uFF12\uFF15\uFF10", L"9 5", true, {1, 250, 1, 95}},
      {L"2000", L"100", true, {1, 2000, 1, 100}},
      {L"2000.5", L"", false, before},
      {L"0", L"", false, before},
      {L"", L"0", false, before},
      {L"", L"100.5", false, before},
      {L"250cpm", L"95", false, before},
      {L"250", L"95%", false, before},
      {L"", L"95", true, {0, 0, 1, 95}},
      {L"1", L"", true, {1, 1, 0, 0}},
      {L"", L"", true, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8(k.speed) + " / " + utf8(k.accuracy));
    ASSERT_EQ(history_set_goal(history.store(), "basic", &before), StatusOk);
    ui_set_text_utf8(c_.status, "");
    SetWindowTextW(c_.goal_speed, k.speed);
    SetWindowTextW(c_.goal_accuracy, k.accuracy);
    click(HistoryCmdSetGoal);

    Goal stored;
    ASSERT_EQ(history_get_goal(history.store(), "basic", &stored), StatusOk);
    EXPECT_EQ(stored.has_target_cpm, k.stored.has_target_cpm);
    EXPECT_EQ(stored.has_target_accuracy, k.stored.has_target_accuracy);
    if (stored.has_target_cpm) {
      EXPECT_EQ(stored.target_cpm, k.stored.target_cpm);
    }
    if (stored.has_target_accuracy) {
      EXPECT_EQ(stored.target_accuracy, k.stored.target_accuracy);
    }
    if (k.accepted) {
      EXPECT_EQ(text_of(c_.status), message_format(MsgGoalSaved, "基本"));
      // The boxes and the chart are reloaded from what was stored.
      const ChartState chart = chart_state(c_.chart);
      EXPECT_EQ(chart.goal_speed, stored.has_target_cpm ? stored.target_cpm : -1);
      EXPECT_EQ(chart.goal_accuracy, stored.has_target_accuracy ? stored.target_accuracy : -1);
      EXPECT_EQ(text_of(c_.goal_speed),
                stored.has_target_cpm ? text_format("%g", stored.target_cpm) : "");
    } else {
      EXPECT_EQ(text_of(c_.status), message_format(MsgGoalInvalid));
      EXPECT_EQ(text_of(c_.status).find("%%"), std::string::npos);
    }
  }
}

TEST_F(HistoryWindowTest, StoredGoalFillsBoxesAndChart) {
  HistoryFile history;
  history.record(FixtureRun{});
  // The goal is stored under the set id "basic", not under one condition, so it must be in the
  // file before the window loads that set's condition.
  const Goal goal{1, 250, 1, 97.5};
  ASSERT_EQ(history_set_goal(history.store(), "basic", &goal), StatusOk);
  open(history.store());
  EXPECT_EQ(text_of(c_.goal_speed), "250");
  EXPECT_EQ(text_of(c_.goal_accuracy), "97.5");
  ChartState chart = chart_state(c_.chart);
  EXPECT_EQ(chart.goal_speed, 250);
  EXPECT_EQ(chart.goal_accuracy, 97.5);

  // "All records" covers several sets and has no goal of its own, so the boxes are emptied and
  // disabled and the chart loses its goal lines.
  choose(c_.filter, 0);
  EXPECT_EQ(text_of(c_.goal_speed), "");
  EXPECT_FALSE(IsWindowEnabled(c_.goal_accuracy));
  chart = chart_state(c_.chart);
  EXPECT_EQ(chart.goal_speed, -1);
  EXPECT_EQ(chart.goal_accuracy, -1);
  click(HistoryCmdSetGoal);  // no condition: nothing happens
  EXPECT_EQ(text_of(c_.status), "");
}

// A damaged or hand-edited file: a goal stored as infinity and a session far
// too fast to be real. The window opens, the chart gets no goal and speeds it
// can draw, and it paints.
TEST_F(HistoryWindowTest, InfiniteGoalAndHugeSpeedStillShow) {
  HistoryFile history;
  const std::int64_t id = history.record(FixtureRun{});
  const Goal goal{1, 250, 1, 97};
  ASSERT_EQ(history_set_goal(history.store(), "basic", &goal), StatusOk);
  // SQLite reads 9e999 as infinity. The session's speed becomes 4000000000 * 60000 / 10000 =
  // 24,000,000,000 characters a minute, which has to be brought down to kChartMaxSpeed.
  const std::string sql =
      "UPDATE goals SET target_cpm = 9e999, target_accuracy = -9e999;"
      "UPDATE sessions SET correct_chars = 4000000000, elapsed_ms = 10000 WHERE id = " +
      std::to_string(id) + ";";
  ASSERT_EQ(sqlite3_exec(history.store()->db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  open(history.store());
  ASSERT_EQ(selected(c_.filter), 1);
  const ChartState chart = chart_state(c_.chart);
  // An infinite goal is treated like a missing one, and the speed box below stays empty as well.
  EXPECT_EQ(chart.goal_speed, -1);
  EXPECT_EQ(chart.goal_accuracy, -1);
  for (const HistoryPoint& p : chart.points) {
    EXPECT_TRUE(std::isfinite(p.speed_cpm) && p.speed_cpm <= kChartMaxSpeed) << p.speed_cpm;
    EXPECT_TRUE(std::isfinite(p.moving_average_cpm) && p.moving_average_cpm <= kChartMaxSpeed);
  }
  EXPECT_EQ(text_of(c_.goal_speed), "");
  // RDW_UPDATENOW paints before the call returns, so a drawing loop that ran away on such values
  // would hang the test here.
  RedrawWindow(c_.chart, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // returns
}

TEST_F(HistoryWindowTest, GoalThatCannotBeStoredIsReported) {
  HistoryFile history;
  history.record(FixtureRun{});
  open(history.store());
  ASSERT_EQ(sqlite3_exec(history.store()->db, "DROP TABLE goals;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  SetWindowTextW(c_.goal_speed, L"200");
  click(HistoryCmdSetGoal);
  EXPECT_EQ(text_of(c_.status), message_text(MsgGoalSaveFailed));
  EXPECT_EQ(text_of(c_.goal_speed), "");  // the reload fails too and leaves the boxes empty
}

TEST_F(HistoryWindowTest, RecordedRunShowsUpWhileVisibleOnly) {
  HistoryFile history;
  open(history.store());
  ASSERT_EQ(selected(c_.filter), 0);
  history.record(FixtureRun{});
  history_window_refresh_if_visible(c_.window);
  EXPECT_EQ(combo_items(c_.filter).size(), 2u);
  EXPECT_EQ(selected(c_.filter), 1);  // the first run's condition is chosen
  EXPECT_EQ(list_rows(c_.sessions), 1);
  EXPECT_EQ(chart_state(c_.chart).points.size(), 1u);

  // A new condition moves to the top; the chosen one stays chosen, its text
  // being unchanged.
  FixtureRun other;
  other.set_id = "other";
  other.genre = "Other";
  other.started_unix = kFixtureNow + 60;
  history.record(other);
  history_window_refresh_if_visible(c_.window);
  EXPECT_EQ(combo_items(c_.filter)[1],
            filter_item("Other", message_text(MsgModeFree), MsgJudgeStrict, 1));
  EXPECT_EQ(selected(c_.filter), 2);

  SendMessageW(c_.window, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(c_.window));
  other.started_unix += 60;
  history.record(other);
  history_window_refresh_if_visible(c_.window);
  EXPECT_EQ(combo_items(c_.filter)[1],
            filter_item("Other", message_text(MsgModeFree), MsgJudgeStrict, 1));

  history_window_show(c_.window);
  EXPECT_TRUE(IsWindowVisible(c_.window));
  EXPECT_EQ(history_window_controls(c_.window).window, c_.window);
  EXPECT_EQ(combo_items(c_.filter)[1],
            filter_item("Other", message_text(MsgModeFree), MsgJudgeStrict, 2));
  EXPECT_EQ(selected(c_.filter), 2);

  // "All records" chosen beside conditions is the learner's choice and stays.
  choose(c_.filter, 0);
  other.started_unix += 60;
  history.record(other);
  history_window_refresh_if_visible(c_.window);
  EXPECT_EQ(selected(c_.filter), 0);
  EXPECT_EQ(list_rows(c_.sessions), 4);
}

TEST_F(HistoryWindowTest, HiddenWindowKeepsItsFilterWhenReopened) {
  HistoryFile history;
  FixtureRun run;
  history.record(run);
  run.set_id = "other";
  run.genre = "Other";
  // Makes the second condition the most recent, so "basic" is entry 2. Choosing it differs from
  // the default entry 1, and a window that merely reset itself would fail.
  run.started_unix += 60;
  history.record(run);
  open(history.store());
  choose(c_.filter, 2);
  choose(c_.period, PeriodMonthly);
  ui_set_text_utf8(c_.status, "old");

  // Escape travels through the message loop's hook and hides the window, just as closing it does.
  press_key(c_.filter, VK_ESCAPE);
  ASSERT_FALSE(IsWindowVisible(c_.window));
  history_window_show(c_.window);
  pump();
  EXPECT_EQ(history_window_controls(c_.window).window, c_.window);
  EXPECT_TRUE(IsWindowVisible(c_.window));
  EXPECT_EQ(selected(c_.filter), 2);
  EXPECT_EQ(selected(c_.period), PeriodMonthly);
  EXPECT_EQ(text_of(c_.status), "");  // cleared when it appears again

  // Showing it while visible keeps the status line.
  ui_set_text_utf8(c_.status, "kept");
  history_window_show(c_.window);
  EXPECT_EQ(text_of(c_.status), "kept");
}

TEST_F(HistoryWindowTest, WithoutStoreOnlyTheNoticeIsShown) {
  open(nullptr);
  EXPECT_EQ(text_of(c_.totals), message_text(MsgHistoryNotOpen));
  EXPECT_EQ(combo_items(c_.filter),
            std::vector<std::string>{message_text(MsgHistoryAllRecordsChart)});
  const ChartState chart = chart_state(c_.chart);
  EXPECT_TRUE(chart.points.empty());
  EXPECT_EQ(chart.empty_text, "");
  EXPECT_EQ(list_rows(c_.sessions), 0);
  EXPECT_FALSE(IsWindowEnabled(c_.goal_speed));
  g_dialog.answer = "C:\\never.csv";
  g_confirm.answer = 1;
  click(HistoryCmdSetGoal);
  click(HistoryCmdExportCsv);
  click(HistoryCmdExportJson);
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(g_dialog.calls, 0);
  EXPECT_EQ(g_confirm.calls, 0);
  EXPECT_FALSE(IsWindowEnabled(c_.delete_session));
  EXPECT_EQ(text_of(c_.status), "");
}

TEST_F(HistoryWindowTest, ExportThroughTheCommand) {
  HistoryFile history;
  history.record(FixtureRun{});
  open(history.store());
  TempDir out;

  char date[16] = {};
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y%m%d", std::localtime(&now));

  g_dialog.answer = out.path("履歴.csv");
  click(HistoryCmdExportCsv);
  EXPECT_EQ(g_dialog.calls, 1);
  EXPECT_EQ(g_dialog.proposed, std::string("typing_history_") + date + ".csv");
  EXPECT_EQ(g_dialog.filters, message_text(MsgCsvFileFilter));
  EXPECT_EQ(g_dialog.extension, L"csv");
  EXPECT_EQ(text_of(c_.status), message_format(MsgExported, g_dialog.answer.c_str()));
  const std::string csv = read_file(g_dialog.answer);
  EXPECT_EQ(csv.rfind(std::string("\xEF\xBB\xBF") + message_text(MsgCsvHeader), 0), 0u);
  EXPECT_NE(csv.find("基本"), std::string::npos);

  g_dialog.answer = out.path("history.json");
  click(HistoryCmdExportJson);
  EXPECT_EQ(g_dialog.proposed, std::string("typing_history_") + date + ".json");
  EXPECT_EQ(g_dialog.filters, message_text(MsgJsonFileFilter));
  EXPECT_EQ(g_dialog.extension, L"json");
  EXPECT_EQ(text_of(c_.status), message_format(MsgExported, g_dialog.answer.c_str()));
  EXPECT_EQ(read_file(g_dialog.answer).rfind("{\n  \"format\": \"mirelane-history\"", 0), 0u);

  // Cancelled: nothing written, the status line keeps its message.
  const std::string before = text_of(c_.status);
  g_dialog.answer.clear();
  click(HistoryCmdExportCsv);
  EXPECT_EQ(text_of(c_.status), before);

  g_dialog.answer = out.path("missing-folder/history.csv");
  click(HistoryCmdExportCsv);
  EXPECT_EQ(text_of(c_.status), message_format(MsgExportFailed, status_text(StatusWriteFailed)));
}

// Rows of one session in each table that holds what was recorded of it.
struct SessionRows {
  long long sessions, problems, events, summaries;
  // Lets EXPECT_EQ compare the four counts in one go.
  bool operator==(const SessionRows&) const = default;
};

long long count_of(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  // Stays -1 if the query fails, so a broken query is not mistaken for zero rows, which is what a
  // deletion should leave.
  long long count = -1;
  if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return count;
}

// The session's own row is found by id, those of the other tables by session_id. Counting each
// table separately shows rows left behind by a deletion.
SessionRows rows_of(sqlite3* db, std::int64_t id) {
  const std::string where = " WHERE session_id = " + std::to_string(id);
  return {count_of(db, "SELECT COUNT(*) FROM sessions WHERE id = " + std::to_string(id)),
          count_of(db, "SELECT COUNT(*) FROM session_problems" + where),
          count_of(db, "SELECT COUNT(*) FROM events" + where),
          count_of(db, "SELECT COUNT(*) FROM session_summaries" + where)};
}

// The session list taking the focus shows it at once: the first row gets
// the focus mark (not the selection, so Delete Session stays off) and the
// focus marks are not hidden.
TEST_F(HistoryWindowTest, TheSessionListShowsItsFocus) {
  HistoryFile history;
  FixtureRun run;
  run.started_unix = kFixtureNow - kFixtureDay;
  history.record(run);
  run.started_unix = kFixtureNow;
  history.record(run);
  open(history.store());
  ASSERT_EQ(list_rows(c_.sessions), 2);
  EXPECT_EQ(SendMessageW(c_.sessions, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
  SetFocus(c_.sessions);
  EXPECT_EQ(SendMessageW(c_.sessions, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);
  EXPECT_EQ(SendMessageW(c_.sessions, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
  EXPECT_FALSE(IsWindowEnabled(c_.delete_session));
  EXPECT_EQ(SendMessageW(c_.sessions, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0);
}

// Asked first; No keeps everything; Yes deletes the session with its
// exercises, keystrokes and summary and nothing else, keeps the condition
// chosen and selects the next row; the Delete key does the same; the last
// session of a condition takes its filter entry with it.
TEST_F(HistoryWindowTest, DeleteSessionAsksThenDeletesOnlyThatSession) {
  HistoryFile history;
  FixtureRun other;
  other.set_id = "other";
  other.genre = "Other";
  other.started_unix = kFixtureNow - 5 * kFixtureDay;
  const std::int64_t other_older = history.record(other);  // first: basic is the most recent
  other.started_unix = kFixtureNow - 4 * kFixtureDay;
  const std::int64_t other_id = history.record(other);
  std::vector<std::int64_t> ids;
  FixtureRun run;
  for (int i = 0; i < 3; ++i) {
    run.started_unix = kFixtureNow - (3 - i) * kFixtureDay;
    run.typos = i;
    ids.push_back(history.record(run));
  }
  sqlite3* db = history.store()->db;
  std::vector<SessionRows> before;
  for (std::int64_t id : ids) before.push_back(rows_of(db, id));
  const SessionRows other_before = rows_of(db, other_id);
  ASSERT_GT(before[2].events, 0);
  ASSERT_EQ(before[2].summaries, 1);

  open(history.store());
  ASSERT_EQ(selected(c_.filter), 1);
  EXPECT_EQ(text_of(c_.delete_session), message_text(MsgDeleteSessionButton));
  EXPECT_FALSE(IsWindowEnabled(c_.delete_session));  // nothing selected yet
  ASSERT_EQ(list_rows(c_.sessions), 3);
  const std::string newest_date = list_row(c_.sessions, 0)[0];
  select_session(0);
  EXPECT_TRUE(IsWindowEnabled(c_.delete_session));

  g_confirm.answer = 0;
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(g_confirm.calls, 1);
  // The session is named to the second, with its category, mode, speed and
  // length: runs of the same minute are told apart.
  EXPECT_EQ(g_confirm.text, "選んだ記録（" + newest_date + ":00" +
                                "　基本／自由練習　240.0 文字/分　15.0秒）を削除しますか？\n"
                                "その練習の入力の記録もすべて消え、元に戻せません。");
  EXPECT_EQ(g_confirm.caption, message_text(MsgHistoryTitle));
  EXPECT_EQ(rows_of(db, ids[2]), before[2]);
  EXPECT_EQ(list_rows(c_.sessions), 3);
  EXPECT_EQ(text_of(c_.status), "");

  g_confirm.answer = 1;
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(rows_of(db, ids[2]), (SessionRows{0, 0, 0, 0}));
  EXPECT_EQ(rows_of(db, ids[0]), before[0]);
  EXPECT_EQ(rows_of(db, ids[1]), before[1]);
  EXPECT_EQ(rows_of(db, other_id), other_before);
  EXPECT_EQ(text_of(c_.status), message_text(MsgSessionDeleted));
  EXPECT_EQ(g_sessions_changed, 1);
  EXPECT_EQ(selected(c_.filter), 1);
  EXPECT_EQ(combo_items(c_.filter)[1],
            filter_item("基本", message_text(MsgModeFree), MsgJudgeStrict, 2));
  EXPECT_EQ(list_rows(c_.sessions), 2);
  EXPECT_EQ(selected_session(), 0);  // the next one, ready to be deleted too

  // The Delete key in the list asks in the same way.
  SendMessageW(c_.sessions, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(g_confirm.calls, 3);
  EXPECT_EQ(rows_of(db, ids[1]).sessions, 0);
  EXPECT_EQ(rows_of(db, ids[0]), before[0]);

  // A condition that is not the most recent one stays chosen while it has
  // sessions, and goes from the list with its last one.
  choose(c_.filter, 2);
  ASSERT_EQ(list_rows(c_.sessions), 2);
  select_session(0);
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(rows_of(db, other_id).sessions, 0);
  EXPECT_EQ(selected(c_.filter), 2);
  EXPECT_EQ(combo_items(c_.filter)[2],
            filter_item("Other", message_text(MsgModeFree), MsgJudgeStrict, 1));
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(rows_of(db, other_older).sessions, 0);
  EXPECT_EQ(combo_items(c_.filter),
            (std::vector<std::string>{
                message_text(MsgHistoryAllRecordsChart),
                filter_item("基本", message_text(MsgModeFree), MsgJudgeStrict, 1),
            }));
  EXPECT_EQ(selected(c_.filter), 1);
  EXPECT_EQ(rows_of(db, ids[0]), before[0]);
}

// Another program holding the file's write lock: the deletion is refused
// with the cause on the status line and the row stays; once the lock is
// gone the same click deletes it.
TEST_F(HistoryWindowTest, DeleteWhileTheHistoryIsBusyKeepsTheRow) {
  HistoryFile history;
  const std::int64_t id = history.record(FixtureRun{});
  open(history.store());
  select_session(0);
  g_confirm.answer = 1;

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((history.folder() + "/history.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  click(HistoryCmdDeleteSession);
  EXPECT_EQ(text_of(c_.status), message_format(MsgDeleteFailed, status_text(StatusBusy)));
  EXPECT_EQ(list_rows(c_.sessions), 1);
  EXPECT_EQ(selected_session(), 0);
  EXPECT_EQ(g_sessions_changed, 0);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(rows_of(history.store()->db, id).sessions, 1);

  click(HistoryCmdDeleteSession);
  EXPECT_EQ(rows_of(history.store()->db, id).sessions, 0);
  EXPECT_EQ(text_of(c_.status), message_text(MsgSessionDeleted));
  EXPECT_EQ(list_rows(c_.sessions), 0);
  EXPECT_FALSE(IsWindowEnabled(c_.delete_session));
}

// The deletion under every failure the file layer can give, at every write,
// sync and lock it makes: a refused deletion names its cause, keeps the row
// and leaves the file as it was; the first run without a failure deletes.
TEST_F(HistoryWindowTest, DeleteUnderFileFaultsLosesNothing) {
  io_fault_install();
  HistoryFile history;
  history.record(FixtureRun{});
  open(history.store());
  g_confirm.answer = 1;
  int refused = 0;
  for (IoFault kind : {IoFault::Write, IoFault::Full, IoFault::Sync, IoFault::Lock}) {
    SCOPED_TRACE(io_fault_name(kind));
    FixtureRun run;
    run.started_unix = kFixtureNow + 60;
    const std::int64_t id = history.record(run);
    history_window_refresh_if_visible(c_.window);
    const SessionRows before = rows_of(history.store()->db, id);
    for (long n = 1;; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 100);
      select_session(0);
      ui_set_text_utf8(c_.status, "");
      io_fault_arm(kind, n);
      click(HistoryCmdDeleteSession);
      const bool fired = io_fault_fired();
      io_fault_disarm();
      if (!fired) {
        EXPECT_EQ(rows_of(history.store()->db, id).sessions, 0);
        EXPECT_EQ(text_of(c_.status), message_text(MsgSessionDeleted));
        break;
      }
      const std::string status = text_of(c_.status);
      if (status == message_text(MsgSessionDeleted)) {
        // The failure came after the commit had reached the file.
        EXPECT_EQ(rows_of(history.store()->db, id).sessions, 0);
        break;
      }
      bool named = false;
      for (int cause = StatusOk + 1; cause <= StatusCancelled; ++cause) {
        named |= status == message_format(MsgDeleteFailed, status_text(static_cast<Status>(cause)));
      }
      EXPECT_TRUE(named) << status;
      EXPECT_EQ(rows_of(history.store()->db, id), before);
      EXPECT_EQ(list_rows(c_.sessions), 2);
      ++refused;
    }
  }
  EXPECT_GE(refused, 4);  // each kind of failure met the deletion at least once
  io_fault_uninstall();
}

// Conditions of the same category and settings typed in romaji or kana
// input are told apart in the filter list.
TEST_F(HistoryWindowTest, FilterNamesTheInputMethodOfKeyRuns) {
  HistoryFile history;
  FixtureRun typed;
  typed.set_id = "ja:words";
  typed.genre = "単語";
  typed.text = "ねこ";
  typed.started_unix = kFixtureNow - 3 * kFixtureDay;
  history.record(typed);
  KeyRun romaji;
  romaji.started_unix = kFixtureNow - 2 * kFixtureDay;
  romaji.exercises = {{"ねこ", "", "neko"}};
  record_key_run(history.store(), romaji);
  KeyRun kana = romaji;
  kana.input = InputMethodKana;
  kana.started_unix = kFixtureNow - kFixtureDay;
  kana.exercises = {{"ねこ", "", "ねこ"}};
  record_key_run(history.store(), kana);

  open(history.store());
  const std::string mode = message_text(MsgModeFree);
  const std::string judge = message_text(MsgJudgeStrict);
  EXPECT_EQ(combo_items(c_.filter),
            (std::vector<std::string>{
                message_text(MsgHistoryAllRecordsChart),
                message_format(MsgHistoryFilterWithInput, "単語", mode.c_str(), judge.c_str(),
                               message_text(MsgInputKana), 1),
                message_format(MsgHistoryFilterWithInput, "単語", mode.c_str(), judge.c_str(),
                               message_text(MsgInputRomaji), 1),
                filter_item("単語", mode, MsgJudgeStrict, 1),
            }));
  choose(c_.filter, 2);
  EXPECT_EQ(list_rows(c_.sessions), 1);
}

TEST(ExportCommandTest, ProposedNameUsesTheLocalDate) {
  std::tm midnight{};
  midnight.tm_year = 2027 - 1900;
  midnight.tm_mon = 0;
  midnight.tm_mday = 16;
  // Leaves it to mktime to find out whether daylight saving time applies on that date.
  midnight.tm_isdst = -1;
  const std::time_t t = std::mktime(&midnight);
  ASSERT_NE(t, static_cast<std::time_t>(-1));
  // Five seconds on either side of local midnight give the 16th and the 15th. A name made from the
  // UTC date would fail wherever local time differs from UTC: at UTC+9 both moments lie on the
  // 15th.
  EXPECT_EQ(export_proposed_name(ExportCsv, t + 5), "typing_history_20270116.csv");
  EXPECT_EQ(export_proposed_name(ExportJson, t - 5), "typing_history_20270115.json");
}

}  // namespace
