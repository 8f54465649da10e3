// Choosing a character in the Weak Spots window for its history: a row of
// the list (mouse, Enter, the Key History button), a key of the heat map by
// mouse and by the arrow keys, the window that follows the choice and the
// period, and its figures, which are those of the key history computed
// directly on the same generated history.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/analysis/generated_history.h"
#include "tests/analysis/recorded_history.h"
#include "tests/support/window_readback.h"
#include "tools/chart.h"
#include "tools/key_history_plot.h"
#include "tools/key_history_window.h"
#include "tools/picture_text.h"
#include "tools/weak_window.h"
#include "tools/weak_window_logic.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

const char* const kSetIds[] = {kGeneratedAscii, kGeneratedKana, kGeneratedRomaji};
const char* const kNames[] = {"Words", "かな", "ローマ字"};

class WeakKeyHistory : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    font_ = ui_create_font(ui_faces_japanese_ui, 12, 0);
    history_ = new RecordedHistory();
    GeneratedShape shape;
    shape.now = static_cast<std::int64_t>(std::time(nullptr));
    generate_history(history_->store(), shape);
  }
  static void TearDownTestSuite() {
    DestroyWindow(owner_);
    delete history_;
    DeleteObject(font_);
  }
  void SetUp() override {
    const WeakWindowConfig config{
        GetModuleHandleW(nullptr),    owner_, history_->store(), font_, font_,
        keyboard_layout_get(LayoutUs)};
    window_ = weak_window_create(config);
    ASSERT_NE(window_, nullptr);
    weak_window_set_categories(window_, kSetIds, kNames, 3);
    weak_window_open(window_, kGeneratedAscii);
    choose_period(2);  // all time
  }
  void TearDown() override { DestroyWindow(window_); }

  WeakWindowControls c() const { return weak_window_controls(window_); }
  KeyHistoryWindowControls k() const {
    return key_history_window_controls(weak_window_key_history(window_));
  }

  void choose_period(int item) {
    SendMessageW(c().period, CB_SETCURSEL, item, 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(WeakCmdPeriod, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c().period));
  }
  void select_row(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c().chars, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
  }
  int selected_row() const {
    return static_cast<int>(
        SendMessageW(c().chars, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  std::string row_char(int row) const { return list_row(c().chars, row, 1)[0]; }
  ChartState shown() const {
    ChartState state;
    EXPECT_TRUE(chart_get_state(k().chart, &state));
    return state;
  }
  // The plot of `code_point`'s history in the ASCII set, computed here.
  Plot expected_plot(std::uint32_t code_point, int days) const {
    WeakQuery query;
    query.set_id = kGeneratedAscii;
    query.days = days;
    query.now = static_cast<std::int64_t>(std::time(nullptr));
    KeyHistoryBuckets buckets;
    EXPECT_EQ(
        key_history_collect(history_->store(), &query, key_history_bucket_for(days), &buckets),
        StatusOk);
    KeyHistoryItem item;
    item.item = {code_point};
    const CharStat* stat = nullptr;
    WeakAnalysis analysis{};
    EXPECT_EQ(weak_analysis_query(history_->store(), &query, &analysis), StatusOk);
    stat = weak_analysis_find_char(&analysis, code_point);
    std::string typed_as;
    if (stat != nullptr && stat->typed_as != 0) {
      item.typed_as = {stat->typed_as};
      typed_as = character_display_text(stat->typed_as);
    }
    weak_analysis_free(&analysis);
    return key_history_plot(key_history_series(buckets, item), key_history_bucket_for(days),
                            character_display_text(code_point), typed_as);
  }

  HWND window_ = nullptr;
  static inline HWND owner_ = nullptr;
  static inline HFONT font_ = nullptr;
  static inline RecordedHistory* history_ = nullptr;
};

TEST_F(WeakKeyHistory, ARowOfTheListOpensItsHistoryWhichFollowsTheChoice) {
  EXPECT_FALSE(IsWindowEnabled(c().key_history_button));
  EXPECT_EQ(weak_window_key_history(window_), nullptr);
  select_row(0);
  EXPECT_TRUE(IsWindowEnabled(c().key_history_button));
  EXPECT_EQ(weak_window_key_history(window_), nullptr);  // selecting alone opens nothing
  SendMessageW(c().key_history_button, BM_CLICK, 0, 0);
  ASSERT_NE(weak_window_key_history(window_), nullptr);
  EXPECT_TRUE(IsWindowVisible(weak_window_key_history(window_)));
  const std::string first = row_char(0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(text_of(k().heading), key_history_heading(first, KeyHistoryWeekly));
  const ChartState state = shown();
  ASSERT_TRUE(state.has_plot);
  EXPECT_EQ(state.plot.text_alternative,
            expected_plot(static_cast<unsigned char>(first[0]), 0).text_alternative);
  EXPECT_EQ(state.plot.panels.size(), 2u);

  // The next row, chosen while the window is open, shows at once.
  select_row(1);
  EXPECT_EQ(text_of(k().heading), key_history_heading(row_char(1), KeyHistoryWeekly));
  // The period chosen in Weak Spots, 30 days, is shown per day.
  const std::string second = row_char(1);
  choose_period(1);
  EXPECT_EQ(text_of(k().heading), key_history_heading(second, KeyHistoryDaily));
  EXPECT_EQ(shown().plot.text_alternative,
            expected_plot(static_cast<unsigned char>(second[0]), 30).text_alternative);

  // The figures as a table: the same text alternative.
  SendMessageW(k().as_table, BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowVisible(k().table));
  EXPECT_FALSE(IsWindowVisible(k().chart));
  EXPECT_EQ(text_of(k().table), shown().plot.text_alternative);
  EXPECT_EQ(text_of(k().chart), picture_first_line(shown().plot.text_alternative));
}

TEST_F(WeakKeyHistory, AKeyOfTheHeatMapByMouseAndByTheArrowKeys) {
  const KeyboardLayout* us = keyboard_layout_get(LayoutUs);
  int e = -1;
  ASSERT_TRUE(keyboard_layout_find_key(us, 'e', &e, nullptr));
  RECT r{};
  ASSERT_TRUE(keyboard_view_key_bounds(c().keyboard, e, &r));
  EXPECT_EQ(keyboard_view_key_at(c().keyboard, (r.left + r.right) / 2, (r.top + r.bottom) / 2), e);
  SendMessageW(c().keyboard, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_NE(weak_window_key_history(window_), nullptr);
  EXPECT_TRUE(IsWindowVisible(weak_window_key_history(window_)));
  EXPECT_EQ(row_char(selected_row()), "e");
  EXPECT_EQ(shown().plot.text_alternative, expected_plot('e', 0).text_alternative);

  // Right moves to the key beside it, and the history follows.
  SendMessageW(c().keyboard, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(row_char(selected_row()), "r");
  EXPECT_EQ(text_of(k().heading), key_history_heading("r", KeyHistoryWeekly));
  // Down goes to the row below, nearest the key's middle.
  SendMessageW(c().keyboard, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(row_char(selected_row()), "f");
  // Escape in the Key History window hides it; Enter on the map opens it again.
  SendMessageW(weak_window_key_history(window_), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindowVisible(weak_window_key_history(window_)));
  SendMessageW(c().keyboard, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(IsWindowVisible(weak_window_key_history(window_)));
  EXPECT_EQ(text_of(k().heading), key_history_heading("f", KeyHistoryWeekly));
}

TEST_F(WeakKeyHistory, KanaUnitsOfRomajiRunsAndEnterInTheList) {
  SendMessageW(c().category, CB_SETCURSEL, 3, 0);  // the romaji runs' set
  SendMessageW(window_, WM_COMMAND, MAKEWPARAM(WeakCmdCategory, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(c().category));
  // The first kana unit of the list.
  int row = -1;
  for (int i = 0; i < list_rows(c().chars) && row < 0; ++i) {
    if (row_char(i).size() > 1) row = i;
  }
  ASSERT_GE(row, 0);
  select_row(row);
  SetFocus(c().chars);
  SendMessageW(window_, WM_COMMAND, IDOK, 0);  // Enter, as the dialog keys give it
  ASSERT_NE(weak_window_key_history(window_), nullptr);
  EXPECT_EQ(text_of(k().heading), key_history_heading(row_char(row), KeyHistoryWeekly));
  const ChartState state = shown();
  EXPECT_EQ(state.plot.panels.size(), 2u);  // enough tries for a picture
}

}  // namespace
