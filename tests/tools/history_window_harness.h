// Shared by the history window tests: reading controls back, key presses as
// the message loop delivers them, a replacement for the Save As dialog, and a
// fixture that opens the window over a hidden owner.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "history/history_query.h"
#include "messages/messages.h"
#include "tests/support/window_readback.h"
#include "tests/tools/history_window_fixture.h"
#include "tools/chart.h"
#include "tools/export_command.h"
#include "tools/history_window.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"

// Every column of a history row.
inline std::vector<std::string> list_row(HWND list, int row) {
  // Nine is the number of columns compared, from the date to the typo count. A column added to the
  // window needs a higher number here, or the tests will not see it.
  return list_row(list, row, 9);
}

// Handles what is queued for this thread, including what the handlers post meanwhile, and returns
// once the queue is empty instead of waiting as GetMessageW would.
inline void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A key press as the application's message loop would see it.
inline bool press_key(HWND target, WPARAM vk) {
  MSG msg{};
  msg.hwnd = target;
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  // The low word is the repeat count and bits 16 to 23 hold the scan code; Tab, scan code 0x0F,
  // gives 0x000F0001.
  msg.lParam = 1 | (MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC) << 16);
  // The hook goes first, as in a real loop. A message it takes must not be dispatched too, or the
  // key would act twice.
  const bool taken = tool_window_dialog_message(&msg) != 0;
  if (!taken) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  pump();
  return taken;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
// caller gets the state as it stands.
inline ChartState chart_state(HWND chart) {
  ChartState state;
  EXPECT_TRUE(chart_get_state(chart, &state));
  return state;
}

inline std::vector<std::string> labels_of(const std::vector<HistoryPoint>& points) {
  std::vector<std::string> labels;
  for (const HistoryPoint& p : points) labels.push_back(p.label);
  return labels;
}

inline std::string filter_item(const char* genre, const std::string& mode, MessageId judge,
                               int count) {
  return message_format(MsgHistoryFilterItem, genre, mode.c_str(), message_text(judge), count);
}

// What the seam saw and what it answers.
struct DialogCall {
  int calls = 0;
  std::string proposed;
  std::string filters;
  std::wstring extension;
  std::string answer;  // "" cancels
};
inline DialogCall g_dialog;

// Notes the arguments before looking at the answer, so a cancelled call is counted as well.
inline UiUtf8String fake_save_dialog(HWND, const char* proposed, const char* filters,
                                     const wchar_t* extension) {
  ++g_dialog.calls;
  g_dialog.proposed = proposed;
  g_dialog.filters = filters;
  g_dialog.extension = extension;
  if (g_dialog.answer.empty()) return nullptr;
  // One byte more than the text, for the terminating null that memcpy brings along.
  UiUtf8String path(static_cast<char*>(std::malloc(g_dialog.answer.size() + 1)));
  std::memcpy(path.get(), g_dialog.answer.c_str(), g_dialog.answer.size() + 1);
  return path;
}

// What the confirmation seam was asked and answers.
struct ConfirmCall {
  int calls = 0;
  std::string text;
  std::string caption;
  int answer = 0;
};
inline ConfirmCall g_confirm;
inline int g_sessions_changed = 0;

inline int fake_confirm(HWND, const wchar_t* text, const wchar_t* caption) {
  ++g_confirm.calls;
  g_confirm.text = utf8(text);
  g_confirm.caption = utf8(caption);
  return g_confirm.answer;
}

// Counts only calls that bring back the context given in open(), so a lost or swapped context
// shows up as a missing count.
inline void on_sessions_changed(void* context) {
  if (context == &g_sessions_changed) ++g_sessions_changed;
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    font_ = ui_create_font(ui_faces_japanese_ui, 12, 0);
    small_font_ = ui_create_font(ui_faces_japanese_ui, 11, 0);
    g_dialog = DialogCall{};
    g_confirm = ConfirmCall{};
    g_sessions_changed = 0;
  }
  void TearDown() override {
    DestroyWindow(owner_);  // takes the owned history window with it
    pump();
    EXPECT_FALSE(IsWindow(c_.window));
    EXPECT_EQ(history_window_controls(c_.window).window, nullptr);
    DeleteObject(font_);
    DeleteObject(small_font_);
  }

  void open(HistoryStore* store) {
    static const HistoryWindowDialogs dialogs{fake_confirm};
    HistoryWindowConfig config{
        GetModuleHandleW(nullptr), owner_, store, font_, small_font_, &dialogs, on_sessions_changed,
        &g_sessions_changed};
    // Today is the fixture's, so that its runs lie in the calendar's year.
    config.clock = [] { return kFixtureNow; };
    config.export_seams.save_dialog = fake_save_dialog;
    HWND window = history_window_create(config);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));  // until it is shown
    history_window_show(window);
    pump();
    c_ = history_window_controls(window);
    ASSERT_EQ(c_.window, window);
  }

  // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
  // sent by hand.
  void choose(HWND combo, int item) {
    SendMessageW(combo, CB_SETCURSEL, item, 0);
    SendMessageW(c_.window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  }
  // Sends the command straight to the window, so it arrives even when the button is disabled.
  void click(int command) {
    SendMessageW(c_.window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  }
  int selected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  // Selects one row of the session list as a click would.
  void select_session(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c_.sessions, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
  }
  // Searching from -1 includes row 0; the result is -1 when nothing is selected.
  int selected_session() {
    return static_cast<int>(
        SendMessageW(c_.sessions, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }

  HWND owner_ = nullptr;
  HFONT font_ = nullptr;
  HFONT small_font_ = nullptr;
  HistoryWindowControls c_{};
};
