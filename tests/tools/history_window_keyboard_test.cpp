// Keyboard handling of the history window through the message loop's hook.
// These cases depend on which window has the focus, so they run alone.
#include "tests/tools/history_window_harness.h"

#include "history/history_goals.h"
#include "tests/tools/history_window_fixture.h"
#include "tools/tool_window.h"

namespace {

TEST_F(HistoryWindowTest, KeyboardTabEnterAndEscape) {
  HistoryFile history;
  history.record(FixtureRun{});
  open(history.store());
  ASSERT_EQ(GetFocus(), c_.filter);  // where a newly created window starts
  EXPECT_TRUE(press_key(c_.filter, VK_TAB));
  EXPECT_EQ(GetFocus(), c_.period);

  SetFocus(c_.goal_speed);
  SetWindowTextW(c_.goal_speed, L"180");
  EXPECT_TRUE(press_key(c_.goal_speed, VK_RETURN));
  Goal goal;
  ASSERT_EQ(history_get_goal(history.store(), "basic", &goal), StatusOk);
  EXPECT_EQ(goal.has_target_cpm, 1);
  EXPECT_EQ(goal.target_cpm, 180);
  EXPECT_EQ(text_of(c_.status), message_format(MsgGoalSaved, "基本"));

  EXPECT_TRUE(press_key(c_.goal_speed, VK_ESCAPE));
  EXPECT_FALSE(IsWindowVisible(c_.window));
  EXPECT_TRUE(IsWindow(c_.window));

  // Alt with a label's access key moves to the control after the label.
  ShowWindow(c_.window, SW_SHOW);
  SetFocus(c_.filter);
  const auto alt = [](HWND target, wchar_t key) {
    MSG m{target, WM_SYSCHAR, key, static_cast<LPARAM>(1 | (1 << 29)), 0, {}};
    return tool_window_dialog_message(&m) != 0;
  };
  EXPECT_TRUE(alt(c_.filter, L'y'));
  EXPECT_EQ(GetFocus(), c_.period);
  EXPECT_TRUE(alt(c_.period, L's'));
  EXPECT_EQ(GetFocus(), c_.goal_speed);
  EXPECT_TRUE(alt(c_.goal_speed, L'f'));
  EXPECT_EQ(GetFocus(), c_.filter);

  // Windows of other classes are left to the caller's loop.
  MSG msg{owner_, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(tool_window_dialog_message(&msg), 0);
  msg.hwnd = nullptr;
  EXPECT_EQ(tool_window_dialog_message(&msg), 0);
}

}  // namespace
