// The History window's pictures: the calendar of the last year and the day
// it filters the list to (by keyboard and by mouse), the switch between the
// chart and the calendar, the figures of either as a table, and the chart of
// a condition with one or two points.
#include <gtest/gtest.h>

#include "analysis/local_days.h"
#include "messages/messages.h"
#include "tests/tools/history_window_fixture.h"
#include "tests/tools/history_window_harness.h"
#include "tools/calendar_layout.h"
#include "tools/calendar_view.h"
#include "tools/picture_text.h"

namespace {

class HistoryPictures : public HistoryWindowTest {
 protected:
  // Runs of 15 s on the days `ago` before the fixture's today.
  void record_days(std::initializer_list<int> ago) {
    for (int d : ago) {
      FixtureRun run;
      run.started_unix = kFixtureNow - d * kFixtureDay;
      history_.record(run);
    }
  }
  std::int32_t today() {
    std::int32_t day = 0;
    EXPECT_EQ(history_local_day(history_.store(), kFixtureNow, &day), StatusOk);
    return day;
  }
  CalendarViewState calendar() {
    CalendarViewState state{};
    EXPECT_TRUE(calendar_view_state(c_.calendar, &state));
    return state;
  }

  HistoryFile history_;
};

TEST_F(HistoryPictures, CalendarChoosesTheDayTheListShows) {
  record_days({0, 1, 1, 2, 5, 400});
  open(history_.store());
  EXPECT_TRUE(IsWindowVisible(c_.chart));
  EXPECT_FALSE(IsWindowVisible(c_.calendar));
  EXPECT_EQ(list_rows(c_.sessions), 6);

  click(HistoryCmdShowCalendar);  // as the radio button's click tells the window
  EXPECT_FALSE(IsWindowVisible(c_.chart));
  EXPECT_TRUE(IsWindowVisible(c_.calendar));
  const CalendarViewState shown = calendar();
  EXPECT_EQ(shown.calendar.today, today());
  EXPECT_EQ(shown.calendar.streak_days, 3);
  EXPECT_TRUE(shown.calendar.streak_includes_today);
  EXPECT_EQ(shown.calendar.practice_days, 4);  // the run of 400 days ago is before the year
  EXPECT_EQ(
      shown.calendar
          .day_ms[static_cast<std::size_t>(practice_calendar_index(shown.calendar, today() - 1))],
      30000);

  // Up goes back a day; Space chooses it, and the list holds its two runs.
  SetFocus(c_.calendar);
  press_key(c_.calendar, VK_UP);
  press_key(c_.calendar, VK_SPACE);
  ASSERT_TRUE(calendar().has_chosen);
  EXPECT_EQ(calendar().chosen_day, today() - 1);
  EXPECT_EQ(list_rows(c_.sessions), 2);
  EXPECT_EQ(text_of(c_.status),
            message_format(MsgHistoryDayChosen, picture_day_name(today() - 1).c_str()));
  // Enter is the calendar's too: it lets the day go again, not the goal's Set.
  press_key(c_.calendar, VK_RETURN);
  EXPECT_FALSE(calendar().has_chosen);
  EXPECT_EQ(list_rows(c_.sessions), 6);
  EXPECT_EQ(text_of(c_.status), "");

  // A click on a cell chooses its day; Delete lets it go.
  RECT client{};
  GetClientRect(c_.calendar, &client);
  const CalendarGeometry g = calendar_geometry(client.right, client.bottom, ui_dpi());
  const PlotBox cell = g.cell_box(practice_calendar_index(calendar().calendar, today() - 5));
  press_key(c_.calendar, VK_DELETE);
  EXPECT_FALSE(calendar().has_chosen);
  SendMessageW(c_.calendar, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  EXPECT_EQ(calendar().chosen_day, today() - 5);
  EXPECT_EQ(list_rows(c_.sessions), 1);
  // The filter's other condition keeps the day: it has none of its runs.
  choose(c_.filter, 0);
  EXPECT_TRUE(calendar().has_chosen);
  EXPECT_EQ(list_rows(c_.sessions), 1);
  // Back to the chart: the day is let go and the list is whole again.
  click(HistoryCmdShowProgress);
  EXPECT_FALSE(calendar().has_chosen);
  EXPECT_EQ(list_rows(c_.sessions), 6);
  EXPECT_TRUE(IsWindowVisible(c_.chart));
}

TEST_F(HistoryPictures, FiguresAsATableForTheChartAndTheCalendar) {
  record_days({0, 1});
  open(history_.store());
  EXPECT_FALSE(IsWindowVisible(c_.table));
  SendMessageW(c_.as_table, BM_SETCHECK, BST_CHECKED, 0);
  click(HistoryCmdAsTable);
  EXPECT_TRUE(IsWindowVisible(c_.table));
  EXPECT_FALSE(IsWindowVisible(c_.chart));
  // The chart's figures, its name first (also the chart's window text).
  const std::string chart_text = text_of(c_.table);
  const Plot shown = chart_shown_plot(chart_state(c_.chart));
  EXPECT_EQ(chart_text, shown.text_alternative);
  EXPECT_EQ(text_of(c_.chart), picture_first_line(chart_text));
  EXPECT_NE(chart_text.find("\t100.0%\t"), std::string::npos);  // the accuracy of a row
  // Two points: the chart says what it shows.
  EXPECT_EQ(shown.note, message_format(MsgPictureFewPoints, 2, "240.0 → 240.0 文字/分"));

  click(HistoryCmdShowCalendar);
  EXPECT_TRUE(IsWindowVisible(c_.table));
  EXPECT_FALSE(IsWindowVisible(c_.calendar));
  const std::string calendar_text = text_of(c_.table);
  EXPECT_EQ(text_of(c_.calendar), picture_first_line(calendar_text));
  EXPECT_NE(calendar_text.find(message_text(MsgCalendarTableHeader)), std::string::npos);

  SendMessageW(c_.as_table, BM_SETCHECK, BST_UNCHECKED, 0);
  click(HistoryCmdAsTable);
  EXPECT_FALSE(IsWindowVisible(c_.table));
  EXPECT_EQ(text_of(c_.table), "");  // a hidden table holds no text to lay out
  EXPECT_TRUE(IsWindowVisible(c_.calendar));
}

TEST_F(HistoryPictures, WithoutAStoreTheCalendarStaysEmpty) {
  open(nullptr);
  click(HistoryCmdShowCalendar);
  EXPECT_TRUE(IsWindowVisible(c_.calendar));
  EXPECT_EQ(calendar().calendar.practice_days, 0);
}

}  // namespace
