// Platform helpers under Wine: DPI scaling, text conversions, fonts, tool
// windows and list views, the clock and the diagnostic log.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <regex>
#include <string>

#include "core/text.h"
#include "tests/support/temp_dir.h"
#include "widgets/clock.h"
#include "widgets/diag_log.h"
#include "widgets/ui.h"

namespace {

// Holds a DPI for one scope. The destructor puts the earlier value back even when a failed ASSERT
// returns from the test early, so later tests don't inherit a changed scale.
class DpiGuard {
 public:
  // The member initialiser runs before the body, so the old DPI is read before it is overwritten.
  explicit DpiGuard(int dpi) : saved_(ui_dpi()) { ui_set_dpi(dpi); }
  ~DpiGuard() { ui_set_dpi(saved_); }

 private:
  int saved_;
};

// A null conversion result becomes an empty string, so a failed conversion shows up as a mismatch
// instead of a null dereference.
std::wstring wide(const char* utf8) {
  const WideText w = text_utf8_to_utf16(utf8);
  return w ? std::wstring(w.get()) : std::wstring();
}

TEST(UiScale, At144DpiScalesByOneAndAHalf) {
  // 144 / 96 is 1.5, so 100 becomes 150 and 1 becomes 1.5, which rounds up to 2.
  DpiGuard dpi(144);
  EXPECT_EQ(ui_scale(100), 150);
  EXPECT_EQ(ui_scale(1), 2);  // rounded, not truncated
  EXPECT_EQ(ui_scale(0), 0);
}

TEST(UiPlaceToolWindow, StaysInsideTheWorkArea) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Larger than the work area both ways, so it cannot fit. The top left corner must then win, with
  // the excess running off to the right and bottom.
  HWND big = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, work.right - work.left + 300,
                             work.bottom - work.top + 200, nullptr, nullptr, nullptr, nullptr);
  ui_place_tool_window(big, nullptr);
  RECT r{};
  GetWindowRect(big, &r);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);

  HWND small = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ui_place_tool_window(small, nullptr);  // centred on the work area
  GetWindowRect(small, &r);
  EXPECT_EQ(r.left, work.left + (work.right - work.left - 200) / 2);
  EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 100) / 2);

  // The anchor's centre is at work.right - 100 + 150, 50 past the edge. Centred there, the 200
  // wide window would end at work.right + 150, so it has to move left by 150. Vertically it fits,
  // offset by (300 - 100) / 2 = 100 from the anchor's top.
  HWND anchor = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, work.right - 100,
                                work.top + 50, 300, 300, nullptr, nullptr, nullptr, nullptr);
  ui_place_tool_window(small, anchor);  // centred on the anchor, pulled in from the right edge
  GetWindowRect(small, &r);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.top, work.top + 50 + 100);
  DestroyWindow(anchor);
  DestroyWindow(small);
  DestroyWindow(big);
}

TEST(UiText, Conversions) {
  const std::uint32_t code_points[] = {0x65E5, 0x1F600, 'a'};
  // Starts at a wrong value so that a count left unwritten fails. The expected 4 is one unit each
  // for the kanji and the letter, and a surrogate pair for U+1F600.
  std::size_t units = 99;
  const UiWideString w = ui_utf16_from_code_points(code_points, 3, &units);
  ASSERT_TRUE(w);
  ASSERT_EQ(units, 4u);
  EXPECT_EQ(w[0], 0x65E5);
  EXPECT_EQ(w[1], 0xD83D);
  EXPECT_EQ(w[2], 0xDE00);
  EXPECT_EQ(w[3], L'a');
  // The terminator is written but not included in the count.
  EXPECT_EQ(w[4], L'\0');

  const UiWideString jp = ui_utf16_from_utf8("日本語\xF0\x9F\x98\x80");
  ASSERT_TRUE(jp);
  EXPECT_EQ(std::wstring(jp.get()), std::wstring(L"\x65E5\x672C\x8A9E\xD83D\xDE00"));
  // A length of -1 reads up to the terminator. Other lengths count UTF-16 units, not bytes: 2
  // gives two kanji, which take six bytes in UTF-8.
  const UiUtf8String back = ui_utf8_from_utf16(jp.get(), -1);
  ASSERT_TRUE(back);
  EXPECT_STREQ(back.get(), "日本語\xF0\x9F\x98\x80");
  const UiUtf8String first_two = ui_utf8_from_utf16(jp.get(), 2);
  EXPECT_STREQ(first_two.get(), "日本");
  EXPECT_STREQ(ui_utf8_from_utf16(L"", 0).get(), "");

  // Null input still yields an allocated, empty string, so the result can be read without a
  // separate case.
  const UiWideString empty = ui_utf16_from_utf8(nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty[0], L'\0');
  // The byte FF never occurs in valid UTF-8. It turns into U+FFFD and the text before it is kept.
  const UiWideString invalid = ui_utf16_from_utf8("a\xFF");
  ASSERT_TRUE(invalid);
  EXPECT_EQ(std::wstring(invalid.get()), std::wstring(L"a\xFFFD"));

  HWND edit =
      CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ui_set_text_utf8(edit, "練習 abc");
  const UiUtf8String read = ui_get_text_utf8(edit);
  EXPECT_STREQ(read.get(), "練習 abc");
  ui_set_text_utf8(edit, nullptr);
  EXPECT_STREQ(ui_get_text_utf8(edit).get(), "");
  DestroyWindow(edit);
}

TEST(UiFont, FaceListFallsBackToItsLastName) {
  // Face lists end with a null pointer. When no name is installed the last one is returned, and
  // only an empty or null list gives the built-in name.
  const wchar_t* const missing[] = {L"No Such Face A", L"No Such Face B", nullptr};
  EXPECT_STREQ(ui_choose_face(missing), L"No Such Face B");
  const wchar_t* const none[] = {nullptr};
  EXPECT_STREQ(ui_choose_face(none), L"MS UI Gothic");
  EXPECT_STREQ(ui_choose_face(nullptr), L"MS UI Gothic");
  // The test prefix maps the Windows names onto the installed IPA fonts.
  EXPECT_STREQ(ui_choose_face(ui_faces_japanese_ui), L"Meiryo UI");

  DpiGuard dpi(144);
  HFONT font = ui_create_font(ui_faces_japanese_ui, 20, 1);
  ASSERT_NE(font, nullptr);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(font, sizeof lf, &lf), 0);
  // 20 scaled by 1.5 is 30. The negative sign makes GDI match the character height, not the cell
  // height that includes internal leading.
  EXPECT_EQ(lf.lfHeight, -30);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, L"Meiryo UI");
  DeleteObject(font);
}

TEST(UiControls, ListViewColumnsAndCells) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  const char* titles[] = {"日付", "速度", "正確性"};
  const int widths[] = {120, 80, 80};
  // The first column asks for right alignment but is expected to stay left, because a Win32 list
  // view keeps column 0 left-aligned.
  const int right[] = {1, 1, 0};
  HWND list = ui_create_list_view(parent, nullptr, 0, 0, 380, 200, titles, widths, right, 3);
  ASSERT_NE(list, nullptr);
  const int expected_format[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_LEFT};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW column{};
    wchar_t text[32] = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, expected_format[c]) << c;
    EXPECT_EQ(column.cx, widths[c]);
    EXPECT_EQ(std::wstring(text), wide(titles[c]));
  }
  // No row is inserted beforehand: setting a cell in the next free row creates it, while further
  // cells reuse it, so four calls leave two rows. Null text gives an empty cell.
  ui_list_view_set_cell(list, 0, 0, "一行目");
  ui_list_view_set_cell(list, 0, 1, "123.4");
  ui_list_view_set_cell(list, 1, 0, nullptr);
  ui_list_view_set_cell(list, 1, 2, "99%");
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  // The message takes the row in wParam and the column in iSubItem. The text is copied into a
  // wstring because the buffer ends with the call.
  auto cell = [&](int row, int column) {
    wchar_t text[32] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 32;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return std::wstring(text);
  };
  EXPECT_EQ(cell(0, 0), wide("一行目"));
  EXPECT_EQ(cell(0, 1), L"123.4");
  EXPECT_EQ(cell(1, 0), L"");
  EXPECT_EQ(cell(1, 2), L"99%");
  const DWORD extended = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(extended & LVS_EX_GRIDLINES);

  // The sunken border is expected on the edit field but not on the button.
  HWND edit =
      ui_create_control(parent, L"EDIT", "入力", ES_AUTOHSCROLL, 42, nullptr, 10, 10, 100, 24);
  EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetDlgCtrlID(edit), 42);
  HWND button =
      ui_create_control(parent, L"BUTTON", "開始", BS_PUSHBUTTON, 43, nullptr, 10, 40, 100, 24);
  EXPECT_FALSE(GetWindowLongW(button, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Destroying the parent also destroys the list, edit and button.
  DestroyWindow(parent);
}

TEST(Clock, IsMonotonicMilliseconds) {
  const std::uint64_t a = clock_now_ms();
  Sleep(30);
  const std::uint64_t b = clock_now_ms();
  // The lower bound leaves 5 ms for timer granularity. The subtraction is unsigned, so a clock
  // running backwards would wrap to a huge value and fail the upper bound.
  EXPECT_GE(b - a, 25u);
  EXPECT_LT(b - a, 1000u);
}

// diag_log_write takes a va_list, so this wrapper turns ordinary arguments into one.
void write_line(std::FILE* f, std::uint64_t now, const char* format, ...) {
  va_list args;
  va_start(args, format);
  diag_log_write(f, now, format, args);
  va_end(args);
}

TEST(DiagLog, LineFormat) {
  TempDir dir;
  const std::string path = dir.path("line.log");
  // Binary mode keeps each "\n" a single byte, which the exact comparison below relies on.
  std::FILE* f = text_fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  write_line(f, 1234567, "WM_CHAR %04X", 0x3042u);
  write_line(f, 12345678901ull, "確定 「%s」", "日本語");
  std::fclose(f);
  // The time is padded to ten columns: seven digits get three spaces, while eleven digits are
  // written in full and widen the line.
  EXPECT_EQ(read_file(path), "   1234567 WM_CHAR 3042\n12345678901 確定 「日本語」\n");
}

TEST(DiagLog, OffWithoutTheMarkerFile) {
  TempDir dir;
  // The directory has no debug.txt, so opening leaves logging off and the next call must not
  // create a file.
  diag_log_open(wide(dir.path().c_str()).c_str());
  diag_log("nothing %d", 1);
  EXPECT_FALSE(std::filesystem::exists(utf8_path(dir.path("debug.log"))));
}

TEST(DiagLog, MarkerFileAppendsStartLineAndStampedLines) {
  TempDir dir;
  // An empty file is enough: its presence switches logging on.
  write_file(dir.path("debug.txt"), "");
  write_file(dir.path("debug.log"), "earlier run\n");
  diag_log_open(wide(dir.path().c_str()).c_str());
  diag_log("WM_KEYDOWN %02X", 0x41u);
  diag_log("確定 「%s」", "猫");
  // Flushed after every line: readable while the log is still open.
  const std::string log = read_file(dir.path("debug.log"));
  // The times vary, so they match as ten or more digits or spaces. regex_match must cover the
  // whole log, so a lost earlier line or an extra one fails.
  EXPECT_TRUE(std::regex_match(
      log,
      std::regex(
          "earlier run\n---- 起動 ----\n[ 0-9]{10,} WM_KEYDOWN 41\n[ 0-9]{10,} 確定 「猫」\n")))
      << log;
}

}  // namespace
