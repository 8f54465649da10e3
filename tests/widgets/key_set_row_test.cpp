// The key-set row under Wine: the keys read back as set, the focus framed on
// its colour, bars for included keys only (green once learned), wrapping.
#include <windows.h>

#include <gtest/gtest.h>

#include "widgets/key_set_row.h"
#include "widgets/ui.h"

namespace {

class KeySetRow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(key_set_row_register_class(GetModuleHandleW(nullptr)));
  }
  void SetUp() override {
    row_ = CreateWindowExW(0, kKeySetRowClass, L"", WS_POPUP, 0, 0, 400, 80, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(row_, nullptr);
    ShowWindow(row_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override { DestroyWindow(row_); }

  // The colour at (x, y) of the row as painted.
  COLORREF pixel(int x, int y) {
    InvalidateRect(row_, nullptr, FALSE);
    UpdateWindow(row_);
    HDC dc = GetDC(row_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(row_, dc);
    return c;
  }
  // Inside cell `i`: near its top-left corner, and on its bar at `share`.
  int cell_x(int i) { return i * ui_scale(26); }
  COLORREF corner(int i) { return pixel(cell_x(i) + ui_scale(5), ui_scale(5)); }
  COLORREF bar(int i, float share) {
    const int left = cell_x(i) + ui_scale(6), right = cell_x(i) + ui_scale(20);
    return pixel(left + static_cast<int>((right - left) * share), ui_scale(34) - ui_scale(8));
  }

  HWND row_ = nullptr;
};

TEST_F(KeySetRow, ShowsEachKeyAsSetAndReadsBack) {
  const KeySetRowKey keys[] = {
      {'f', 1.5f, 1, 1, 0}, {'j', 0.5f, 1, 0, 1}, {'d', 0.0f, 1, 0, 0}, {'k', 0.0f, 0, 0, 0}};
  key_set_row_set_keys(row_, keys, 4);
  KeySetRowKey back[8] = {};
  ASSERT_EQ(key_set_row_keys(row_, back, 8), 4);
  EXPECT_EQ(back[1].key, U'j');
  EXPECT_EQ(back[1].focus, 1);
  EXPECT_FLOAT_EQ(back[0].confidence, 1.5f);
  EXPECT_EQ(back[3].included, 0);

  EXPECT_EQ(corner(0), RGB(255, 255, 255));
  EXPECT_EQ(corner(1), RGB(255, 230, 102));     // the focus
  EXPECT_EQ(corner(3), RGB(232, 232, 232));     // locked
  EXPECT_EQ(bar(0, 0.9f), RGB(60, 160, 80));    // learned: green, full
  EXPECT_EQ(bar(1, 0.25f), RGB(235, 150, 40));  // half way: orange to the middle
  EXPECT_EQ(bar(1, 0.8f), RGB(215, 215, 215));  // then the track
  EXPECT_EQ(bar(3, 0.5f), RGB(232, 232, 232));  // no bar for a locked key
}

TEST_F(KeySetRow, WrapsOntoMoreLinesWhenNarrow) {
  const int cell = ui_scale(26), line = ui_scale(34);
  EXPECT_EQ(key_set_row_height(0, 400), 0);
  EXPECT_EQ(key_set_row_height(10, 10 * cell), line);
  EXPECT_EQ(key_set_row_height(11, 10 * cell), 2 * line);
  EXPECT_EQ(key_set_row_height(58, 10 * cell), 6 * line);
  KeySetRowKey many[kKeySetRowMaxKeys + 5] = {};
  key_set_row_set_keys(row_, many, kKeySetRowMaxKeys + 5);
  EXPECT_EQ(key_set_row_keys(row_, nullptr, 0), kKeySetRowMaxKeys);
  key_set_row_set_keys(row_, nullptr, 3);
  EXPECT_EQ(key_set_row_keys(row_, nullptr, 0), 0);
}

}  // namespace
