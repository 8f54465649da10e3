// The run as a graph on the result screen, in the real main window under
// Wine: shown after a run over the practice area with the figures of the
// stored run and the learner's average for its settings, its figures as a
// table with Space, kept with the result until the next Start.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/run_graph.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/practice_controller.h"
#include "appearance/color_scheme.h"
#include "history/history_run.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/chart.h"
#include "tools/picture_text.h"
#include "tools/run_graph_plot.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

class RunGraphScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    write_file(exe_.path("problems\\en\\01_Letters_en.txt"),
               std::string(kBom) + "abcdefghij\nklmnopqrst\nuvwxyzabcd\n");
    write_file(exe_.path("problems\\en\\02_More_en.txt"), std::string(kBom) + "zyxw\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=en"));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
    ShowWindow(harness_.hwnd(), SW_SHOWNA);
  }

  void command(int id) { SendMessageW(harness_.hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void type(wchar_t c) { SendMessageW(w_->input_box, WM_CHAR, c, 1); }
  // A run of `keys` keys, one every `ms`, a wrong one every seventh; then Stop.
  void run(int keys, std::uint64_t ms) {
    command(IdStart);
    ASSERT_TRUE(practice_in_progress(w_->flow));
    for (int k = 0; k < keys && practice_in_progress(w_->flow); ++k) {
      app_harness_advance(ms);
      if (k % 7 == 3) {
        type(L'#');
        app_harness_advance(ms);
      }
      const Exercise* ex = practice_current_exercise(w_->flow);
      ASSERT_NE(ex, nullptr);
      const std::uint32_t at = practice_session_correct_prefix(w_->flow.run.run_session.get());
      type(static_cast<wchar_t>(ex->code_points[at]));
    }
    app_harness_advance(ms);
    command(IdStop);
  }
  ChartState graph() const {
    ChartState state;
    EXPECT_TRUE(chart_get_state(w_->run_graph, &state));
    return state;
  }
  // The graph of the newest stored run, made here from what the history
  // holds, with the average of the runs before it.
  Plot expected(std::int64_t id) {
    HistoryStore* store = harness_.app().history;
    HistoryCondition condition{};
    SessionResult result{};
    EXPECT_EQ(history_session_condition(store, id, &condition, &result), StatusOk);
    std::vector<InputEvent> events;
    EXPECT_EQ(history_session_events(store, id, &events), StatusOk);
    RunGraph g = run_graph_compute(events, result, RunGraphChars);
    HistoryAverage average{};
    EXPECT_EQ(history_condition_average(store, condition, id, &average), StatusOk);
    if (average.session_count > 0) {
      g.average_per_minute = average.chars_per_minute;
      g.average_sessions = average.session_count;
    }
    return run_graph_plot(g);
  }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

TEST_F(RunGraphScreen, AfterARunWithItsFiguresAndTheAverageForItsSettings) {
  EXPECT_FALSE(IsWindowVisible(w_->run_graph));
  run(60, 200);  // about 14 s: a point per exercise
  ASSERT_TRUE(IsWindowVisible(w_->run_graph));
  ChartState first = graph();
  ASSERT_TRUE(first.has_plot);
  EXPECT_EQ(first.plot.text_alternative, expected(1).text_alternative);
  EXPECT_TRUE(first.plot.panels.at(0).rules.empty());  // no run before it
  EXPECT_EQ(first.plot.panels[0].moments.size(), 9u);  // the wrong keys
  // It lies over the practice area, below the panel's message line.
  RECT graph_at{}, panel_at{}, input_at{};
  GetWindowRect(w_->run_graph, &graph_at);
  GetWindowRect(w_->exercise_panel, &panel_at);
  GetWindowRect(w_->input_box, &input_at);
  EXPECT_GT(graph_at.top, panel_at.top);
  EXPECT_EQ(graph_at.bottom, input_at.bottom);
  EXPECT_EQ(graph_at.left, panel_at.left);

  run(200, 120);  // about 30 s: windows of 5 s, and an average to compare with
  ChartState second = graph();
  EXPECT_EQ(second.plot.text_alternative, expected(2).text_alternative);
  ASSERT_EQ(second.plot.panels.at(0).rules.size(), 1u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(data_.path("Mirelane\\history.sqlite3").c_str(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT correct_chars * 60000.0 / elapsed_ms FROM sessions "
                               "WHERE id = 1;",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_DOUBLE_EQ(second.plot.panels[0].rules[0].y, sqlite3_column_double(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(text_of(w_->run_graph), picture_first_line(second.plot.text_alternative));
}

TEST_F(RunGraphScreen, SpaceShowsTheFiguresAndTheNextStartTakesTheGraphAway) {
  run(40, 150);
  ASSERT_TRUE(IsWindowVisible(w_->run_graph));
  SetFocus(w_->run_graph);
  SendMessageW(w_->run_graph, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(graph().table_shown);
  EXPECT_EQ(text_of(w_->run_graph), graph().plot.text_alternative);  // read whole
  SendMessageW(w_->run_graph, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(graph().table_shown);

  command(IdStart);
  EXPECT_FALSE(IsWindowVisible(w_->run_graph));
  EXPECT_NE(GetFocus(), w_->run_graph);
  command(IdStop);
  // Nothing typed: no graph either.
  EXPECT_FALSE(IsWindowVisible(w_->run_graph));

  // Another category keeps the last run's graph, as it keeps its result.
  run(30, 150);
  EXPECT_TRUE(IsWindowVisible(w_->run_graph));
  choose(w_->category_list, 1);
  EXPECT_TRUE(IsWindowVisible(w_->run_graph));
  command(IdStart);
  EXPECT_FALSE(IsWindowVisible(w_->run_graph));
}

// The graph takes the colours in force, and follows a change of them.
TEST_F(RunGraphScreen, DrawnInTheColoursInForce) {
  run(40, 150);
  ASSERT_TRUE(IsWindowVisible(w_->run_graph));
  auto background = [&] {
    RECT client{};
    GetClientRect(w_->run_graph, &client);
    HDC screen = GetDC(w_->run_graph);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(w_->run_graph, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const COLORREF c = GetPixel(dc, client.right - 3, 3);  // inside the frame, above the plot
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(w_->run_graph, screen);
    return c;
  };
  command(CmdColorsLight);
  EXPECT_EQ(graph().scheme, &harness_.app().scheme);
  EXPECT_EQ(background(), color_scheme_light()[ColorChartBack]);
  command(CmdColorsDark);
  EXPECT_EQ(background(), color_scheme_dark()[ColorChartBack]);
}

}  // namespace
