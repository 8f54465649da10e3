// Text panel and input box under Wine: layout against a real font, painting
// and caret placement, and what typed input turns into.
#include <windows.h>

#include <gtest/gtest.h>
#include <imm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fail_alloc.h"
#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// Shared base of the widget tests: one memory DC, two fonts and two styles built from them. The
// derived fixtures create windows on top of it, so their SetUp must run this one first and their
// TearDown must run it last.
class StyledText : public ::testing::Test {
 protected:
  // The derived fixtures inherit this static function, and the framework calls it once for each
  // test suite, so in a full run the classes are registered more than once in the same process and
  // registration has to accept that.
  static void SetUpTestSuite() { styled_text_register_classes(GetModuleHandleW(nullptr)); }

  void SetUp() override {
    font_ = ui_create_font(ui_faces_japanese_text, 16, 0);
    big_font_ = ui_create_font(ui_faces_japanese_text, 28, 1);
    ASSERT_NE(font_, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    styles_[0] = TextStyle{font_, RGB(0, 0, 0), RGB(255, 255, 255), 0, 0};
    styles_[1] = TextStyle{big_font_, RGB(200, 0, 0), RGB(255, 230, 230), 1, 1};
    TEXTMETRICW tm{};
    SelectGuard select(dc_, font_);
    GetTextMetricsW(dc_, &tm);
    // Ascent plus descent, without external leading. The height checks below count in multiples of
    // this value, so a layout that added leading between lines would fail them.
    line_height_ = tm.tmAscent + tm.tmDescent;
  }

  // The DC is deleted first so that neither font can still be selected into it when the font
  // itself is deleted.
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(font_);
    DeleteObject(big_font_);
  }

  // Sum of the units' own advances in style 0, as the layout measures them.
  int advance(const std::wstring& text) {
    SelectGuard select(dc_, font_);
    int sum = 0;
    for (wchar_t c : text) {
      SIZE size{};
      // A line feed is not measured and leaves the zeroed size in place, so it adds nothing to the
      // sum. Each unit is measured alone, which leaves out kerning; halves of a surrogate pair
      // would be measured separately too, so the pair test takes its widths from the layout
      // instead.
      if (c != L'\n') GetTextExtentPoint32W(dc_, &c, 1, &size);
      sum += size.cx;
    }
    return sum;
  }

  // Results of one layout pass. The end point is in DC coordinates and includes the drawing
  // origin, which is why expected values start from 10 and 20; height does not include it.
  struct Layout {
    int height;
    POINT end;
    int last_line_height;
  };

  // Lays the text out at origin (10, 20) with the paint argument 0, so only the measurements
  // matter. An empty styles vector is passed as a null index, which the tests expect to mean style
  // 0 throughout; a filled one must hold one entry for each unit of text.
  Layout measure(const std::wstring& text, int width, const std::vector<std::uint8_t>& styles = {},
                 int style_count = 1) {
    Layout out{};
    out.height = styled_text_draw(dc_, text.data(), styles.empty() ? nullptr : styles.data(),
                                  static_cast<int>(text.size()), styles_, style_count, 10, 20,
                                  width, 0, &out.end, &out.last_line_height);
    return out;
  }

  HFONT font_ = nullptr;
  HFONT big_font_ = nullptr;
  HDC dc_ = nullptr;
  TextStyle styles_[2] = {};
  int line_height_ = 0;
};

TEST_F(StyledText, LatinBreaksAfterTheLastSpaceThatFits) {
  const std::wstring text = L"alpha beta gamma delta";
  // Room for "alpha beta ga": the word gamma overflows after two letters, so the line goes back to
  // the space after beta and the second line is "gamma delta".
  const int width = advance(L"alpha beta ga");
  const Layout l = measure(text, width);
  EXPECT_EQ(l.height, 2 * line_height_);
  EXPECT_EQ(l.end.x, 10 + advance(L"gamma delta"));
  EXPECT_EQ(l.end.y, 20 + line_height_);
  EXPECT_EQ(l.last_line_height, line_height_);

  // A width equal to the text's own advance must still hold it on one line, so the limit is
  // inclusive.
  const Layout one_line = measure(text, advance(text));
  EXPECT_EQ(one_line.height, line_height_);
  EXPECT_EQ(one_line.end.x, 10 + advance(text));
}

TEST_F(StyledText, JapaneseBreaksAtTheLastCharacterThatFits) {
  // Ten kanji: full-width in proportional faces too.
  const std::wstring text = L"\x65E5\x672C\x8A9E\x7DF4\x7FD2\x554F\x984C\x6587\x5B57\x5165";
  const int one = advance(text.substr(0, 1));
  ASSERT_GT(one, 0);
  // Four and a half characters of room. The fifth does not fit and there is no space to go back
  // to, so the break falls directly before it.
  const Layout l = measure(text, advance(text.substr(0, 4)) + one / 2);
  EXPECT_EQ(l.height, 3 * line_height_);  // 4 + 4 + 2 characters
  EXPECT_EQ(l.end.x, 10 + advance(text.substr(8)));
  EXPECT_EQ(l.end.y, 20 + 2 * line_height_);

  // Mixed: the Latin word stays whole, and may break before the kanji after it.
  const std::wstring mixed = L"abc def\x65E5\x672C";
  // The half character of slack is too little for the first kanji. If the only break allowed were
  // the one after the space, "def" would move down as well and the end would lie further right
  // than the two kanji reach.
  const Layout m = measure(mixed, advance(L"abc def") + one / 2);
  EXPECT_EQ(m.height, 2 * line_height_);
  EXPECT_EQ(m.end.x, 10 + advance(L"\x65E5\x672C"));
}

TEST_F(StyledText, WordWiderThanTheBoxBreaksBeforeTheOverflowingCharacter) {
  const std::wstring text = L"abcdefghij";
  // One pixel more than five letters need, so the sixth overflows. With no space in the line, the
  // word is split there and the second line starts at f.
  const Layout l = measure(text, advance(L"abcde") + 1);
  EXPECT_EQ(l.height, 2 * line_height_);
  EXPECT_EQ(l.end.x, 10 + advance(L"fghij"));
  // Narrower than one character: one per line.
  EXPECT_EQ(measure(L"abc", 1).height, 3 * line_height_);
}

TEST_F(StyledText, LineFeeds) {
  // The line feed ends the first line and leaves an empty second one, which counts in the height
  // and holds the end point at the left edge. Empty text is likewise one line high, not zero.
  const Layout trailing = measure(L"abc\n", 500);
  EXPECT_EQ(trailing.height, 2 * line_height_);
  EXPECT_EQ(trailing.end.x, 10);
  EXPECT_EQ(trailing.end.y, 20 + line_height_);
  EXPECT_EQ(trailing.last_line_height, line_height_);

  const Layout blank = measure(L"a\n\nb", 500);
  EXPECT_EQ(blank.height, 3 * line_height_);
  EXPECT_EQ(blank.end.x, 10 + advance(L"b"));

  const Layout empty = measure(L"", 500);
  EXPECT_EQ(empty.height, line_height_);
  EXPECT_EQ(empty.end.x, 10);
  EXPECT_EQ(empty.end.y, 20);
}

TEST_F(StyledText, SurrogatePairIsMeasuredAndKeptWhole) {
  const std::wstring pair = L"\xD842\xDFB7";  // U+20BB7, a CJK extension B character
  const std::wstring text = pair + pair + pair;
  const Layout whole = measure(text, 10000);
  // This is the width of all three pairs together; one pair is a third of it. The divisibility
  // check below confirms that the division loses no pixels.
  const int pair_width = whole.end.x - 10;
  ASSERT_GT(pair_width, 0);
  ASSERT_EQ(pair_width % 3, 0);
  // Room for one and a half: the break falls between pairs, never inside one.
  const Layout l = measure(text, pair_width / 3 + pair_width / 6);
  EXPECT_EQ(l.height, 3 * line_height_);
  EXPECT_EQ(l.end.x, 10 + pair_width / 3);
}

TEST_F(StyledText, StylesSetLineHeightAndUnknownIndicesMeanStyleZero) {
  TEXTMETRICW big{};
  {
    // The guard sits in its own block so the big font is out of the DC again before anything is
    // measured.
    SelectGuard select(dc_, big_font_);
    GetTextMetricsW(dc_, &big);
  }
  ASSERT_GT(big.tmAscent + big.tmDescent, line_height_);
  const Layout mixed = measure(L"ab", 500, {0, 1}, 2);
  // A lower bound, because a line that mixes fonts may take its ascent from one and its descent
  // from the other and so be taller than either alone.
  EXPECT_GE(mixed.height, big.tmAscent + big.tmDescent);
  // Indices 7 and 9 lie beyond the two styles given. Both height and width must come out as in
  // style 0, so a bad index never reads past the style array.
  const Layout unknown = measure(L"ab", 500, {7, 9}, 2);
  EXPECT_EQ(unknown.height, line_height_);
  EXPECT_EQ(unknown.end.x, 10 + advance(L"ab"));
}

TEST_F(StyledText, FillAndUnderlineAreDrawnWhereTheRunWasMeasured) {
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with it would have no colours to check. It is declared before the guard that
  // selects it, so it is destroyed after it has been deselected.
  GdiObject bitmap(CreateCompatibleBitmap(screen, 200, 80));
  ReleaseDC(nullptr, screen);
  SelectGuard select(dc_, bitmap.handle);
  const RECT all{0, 0, 200, 80};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const std::wstring text = L"ab  cd";
  const std::vector<std::uint8_t> index = {0, 0, 1, 1, 0, 0};
  // Style 1 is rebuilt here with the small font, so advance() gives the exact edges of the run and
  // the line keeps its normal height. The saturated fill cannot be mistaken for the white
  // background.
  const TextStyle styles[2] = {styles_[0],
                               TextStyle{font_, RGB(200, 0, 0), RGB(0, 120, 255), 1, 1}};
  POINT end{};
  int last = 0;
  const int height =
      styled_text_draw(dc_, text.data(), index.data(), 6, styles, 2, 10, 20, 200, 1, &end, &last);
  ASSERT_EQ(height, line_height_);
  const int run_left = 10 + advance(L"ab");
  const int run_right = run_left + advance(L"  ");
  TEXTMETRICW tm{};
  {
    SelectGuard select_font(dc_, font_);
    GetTextMetricsW(dc_, &tm);
  }
  // The baseline is the line's top, 20, plus the ascent; the underline is expected two scaled
  // pixels below it.
  const int underline_y = 20 + tm.tmAscent + ui_scale(2);
  // The two spaces: filled over the full line height, underlined in the text colour.
  EXPECT_EQ(GetPixel(dc_, run_left + 1, 21), RGB(0, 120, 255));
  EXPECT_EQ(GetPixel(dc_, run_right - 1, 20 + tm.tmAscent - 1), RGB(0, 120, 255));
  EXPECT_EQ(GetPixel(dc_, (run_left + run_right) / 2, underline_y), RGB(200, 0, 0));
  // Nothing outside the run.
  EXPECT_EQ(GetPixel(dc_, run_left - 1, 21), RGB(255, 255, 255));
  // The right edge is exclusive: the pixel at run_right - 1 is filled and the one at run_right
  // already belongs to the next run. The same holds downwards, where row 20 + line_height_ is the
  // first one outside the line.
  EXPECT_EQ(GetPixel(dc_, run_right, 21), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, run_left + 1, 20 + line_height_), RGB(255, 255, 255));
  EXPECT_EQ(end.x, 10 + advance(text));
}

// ---- The input box as a window ----

struct Recorder {
  std::vector<std::wstring> calls;  // "T:" + units, or "B"
  // Static so that it can be passed as a plain function pointer; the recorder travels in the
  // context argument and must outlive the window. The units are copied by count, without relying
  // on a terminator.
  static void on_text(void* context, const wchar_t* units, int count) {
    static_cast<Recorder*>(context)->calls.push_back(L"T:" + std::wstring(units, count));
  }
  static void on_backspace(void* context) {
    static_cast<Recorder*>(context)->calls.push_back(L"B");
  }
};

// Adds a real input box window whose callbacks write to recorder_. The window is created hidden,
// so a test that needs painting calls show() or ShowWindow itself.
class InputBox : public StyledText {
 protected:
  void SetUp() override {
    StyledText::SetUp();
    box_ = CreateWindowExW(0, kInputBoxClass, L"", WS_POPUP, 0, 0, 300, 80, nullptr, nullptr,
                           GetModuleHandleW(nullptr), reinterpret_cast<void*>(1));
    ASSERT_NE(box_, nullptr);
    styled_text_set_callbacks(box_, Recorder::on_text, Recorder::on_backspace, &recorder_);
    styled_text_enable_input(box_, 1);
  }
  // The window goes before the base fixture, because the styles given to it carry the fonts that
  // the base deletes.
  void TearDown() override {
    DestroyWindow(box_);
    StyledText::TearDown();
  }
  StyledTextState* state() { return ui_window_state<StyledTextState>(box_); }
  std::wstring shown_text() {
    return std::wstring(state()->content.units().begin(), state()->content.units().end());
  }
  // Shows the text in style 0 throughout and returns only after any pending paint has run, so the
  // caret fields in state() can be read straight away. The window is shown without being
  // activated, which leaves the focus where it was.
  void show(const std::wstring& text) {
    std::vector<std::uint8_t> index(text.size(), 0);
    styled_text_set_content(box_, text.data(), index.data(), static_cast<int>(text.size()), styles_,
                            1);
    ShowWindow(box_, SW_SHOWNOACTIVATE);
    UpdateWindow(box_);
  }

  HWND box_ = nullptr;
  Recorder recorder_;
};

TEST_F(InputBox, CharactersBecomeCallsTable) {
  struct Case {
    const char* name;
    std::vector<wchar_t> chars;
    bool enabled;
    std::vector<std::wstring> calls;
  };
  // A high surrogate makes no call by itself: it waits for its low half, and both go out together.
  // Anything else drops the waiting half, so D83D followed by 8 gives just "B" and D83D followed
  // by a gives just "a". A low half with nothing waiting is delivered alone.
  const Case kCases[] = {
      {"surrogate pair", {0xD83D, 0xDE00}, true, {L"T:\xD83D\xDE00"}},
      {"lone low surrogate", {0xDE00}, true, {L"T:\xDE00"}},
      {"high surrogate then backspace", {0xD83D, 8}, true, {L"B"}},
      {"high surrogate then letter", {0xD83D, L'a'}, true, {L"T:a"}},
      {"enter tab escape delete", {13, 10, 9, 27, 127, 1}, true, {}},
      {"one call per character", {L'a', 0x3042, L' '}, true, {L"T:a", L"T:\x3042", L"T: "}},
      {"backspace", {8, 8}, true, {L"B", L"B"}},
      {"disabled", {8, L'a', 0xD83D, 0xDE00}, false, {}},
  };
  for (const Case& c : kCases) {
    recorder_.calls.clear();
    // Called for each row, also to clear any half pair left by the row before, so the rows do not
    // depend on their order.
    styled_text_enable_input(box_, c.enabled ? 1 : 0);
    for (wchar_t ch : c.chars) SendMessageW(box_, WM_CHAR, ch, 1);
    EXPECT_EQ(recorder_.calls, c.calls) << c.name;
  }
}

TEST_F(InputBox, EnablingInputDropsAHalfTypedPair) {
  SendMessageW(box_, WM_CHAR, 0xD83D, 1);
  styled_text_enable_input(box_, 1);
  SendMessageW(box_, WM_CHAR, 0xDE00, 1);
  // Had the high half survived the second enable call, this would be one call holding both units.
  EXPECT_EQ(recorder_.calls, std::vector<std::wstring>{L"T:\xDE00"});
}

// Wine's IME cannot be scripted reliably, so the conversion result goes in
// through the same delivery function the WM_IME_COMPOSITION handler calls once
// it has read GCS_RESULTSTR.
TEST_F(InputBox, ImeResultArrivesAsOneCall) {
  const std::wstring result = L"\x65E5\x672C\x8A9E\x3067\x3059";  // 日本語です
  styled_text_deliver_result(box_, result.data(), 5);
  EXPECT_EQ(recorder_.calls, std::vector<std::wstring>{L"T:" + result});
  // The system's per-character echo of the same result is ignored.
  for (wchar_t c : result) SendMessageW(box_, WM_IME_CHAR, c, 1);
  EXPECT_EQ(recorder_.calls.size(), 1u);
  // A result message with no result string in the context delivers nothing.
  EXPECT_EQ(SendMessageW(box_, WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 0);
  EXPECT_EQ(recorder_.calls.size(), 1u);

  // Two further ways to deliver nothing: a full result while input is off, and a result of zero
  // units while it is on. Neither may add a call to the one already recorded.
  styled_text_enable_input(box_, 0);
  styled_text_deliver_result(box_, result.data(), 5);
  styled_text_enable_input(box_, 1);
  styled_text_deliver_result(box_, result.data(), 0);
  EXPECT_EQ(recorder_.calls.size(), 1u);
}

// When Wine's built-in IME does complete a composition, the real message path
// must deliver it the same way: once, whole, without WM_IME_CHAR echoes.
TEST_F(InputBox, ImeResultThroughTheInputContextWhenWineProvidesOne) {
  ShowWindow(box_, SW_SHOW);
  SetForegroundWindow(box_);
  SetFocus(box_);
  HIMC imc = ImmGetContext(box_);
  if (imc == nullptr) GTEST_SKIP() << "no input context";
  const std::wstring text = L"\x65E5\x672C\x8A9E";
  ImmSetOpenStatus(imc, TRUE);
  // The length is in bytes, not characters, hence the multiplication by the size of wchar_t.
  const bool set = ImmSetCompositionStringW(imc, SCS_SETSTR, const_cast<wchar_t*>(text.data()),
                                            sizeof(wchar_t) * 3, nullptr, 0);
  const bool done = set && ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  // Released before the skip below, which returns from the test and would otherwise leave the
  // context held.
  ImmReleaseContext(box_, imc);
  if (!done) GTEST_SKIP() << "this Wine's IME does not take a composition string";
  MSG msg;
  // The result may arrive through the message queue, so messages are pumped for 20 rounds with a 5
  // ms pause, about a tenth of a second, before deciding that none was sent.
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  if (recorder_.calls.empty()) GTEST_SKIP() << "the IME sent no result";
  EXPECT_EQ(recorder_.calls, std::vector<std::wstring>{L"T:" + text});
}

TEST_F(InputBox, DialogCodeAsksForEveryKey) {
  // Inside a dialog these flags make keys such as Tab, Enter and Escape go to the box instead of
  // being used for dialog navigation.
  EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTALLKEYS);
}

TEST_F(InputBox, CaretGoesToTheStartOfTheLineAfterATrailingLineFeed) {
  const int pad = ui_scale(6);
  show(L"abc");
  EXPECT_EQ(state()->caret_x, pad + advance(L"abc"));
  EXPECT_EQ(state()->caret_y, pad);
  EXPECT_EQ(state()->caret_height, line_height_);
  show(L"abc\n");
  EXPECT_EQ(state()->caret_x, pad);
  EXPECT_EQ(state()->caret_y, pad + line_height_);
  EXPECT_EQ(state()->caret_height, line_height_);
}

TEST_F(InputBox, TallContentShowsItsLastLines) {
  const int pad = ui_scale(6);
  show(L"one\ntwo\nthree\nfour\nfive\nsix");
  RECT client{};
  GetClientRect(box_, &client);
  // When the lines do not all fit, the content is shifted up until the bottom of the last line,
  // where the caret stands, is exactly one padding above the client edge.
  EXPECT_EQ(state()->caret_y + state()->caret_height, client.bottom - pad);
  EXPECT_EQ(state()->caret_x, pad + advance(L"six"));
}

TEST_F(InputBox, ChangesAreDrawnAtOnceAndUnchangedContentNotAtAll) {
  const std::wstring text = L"abc";
  const std::uint8_t index[3] = {0, 1, 0};
  TextStyle other[2] = {styles_[0], styles_[1]};
  // Only the underline flag differs, so text, indices, fonts and line breaks all stay the same. A
  // comparison that looked at the layout alone would miss this change.
  other[1].underline = !other[1].underline;
  struct Case {
    const char* name;
    const wchar_t* units;
    const std::uint8_t* index;
    int count;
    const TextStyle* styles;
    bool draws;
  };
  const std::uint8_t index_changed[3] = {0, 0, 0};
  const Case cases[] = {
      {"the same again", text.c_str(), index, 3, styles_, false},
      {"other text", L"abd", index, 3, styles_, true},
      {"shorter text", L"ab", index, 2, styles_, true},
      {"other style indices", text.c_str(), index_changed, 3, styles_, true},
      {"another style", text.c_str(), index, 3, other, true},
  };
  // Each case starts again from the same painted content. The counter is read after UpdateWindow,
  // when the back buffer is up to date, so the difference counts just the second call.
  for (const Case& c : cases) {
    styled_text_set_content(box_, text.c_str(), index, 3, styles_, 2);
    ShowWindow(box_, SW_SHOWNOACTIVATE);
    UpdateWindow(box_);
    const long long drawn = state()->direct_updates;
    styled_text_set_content(box_, c.units, c.index, c.count, c.styles, 2);
    EXPECT_FALSE(GetUpdateRect(box_, nullptr, FALSE)) << c.name;  // no paint cycle
    EXPECT_EQ(state()->direct_updates - drawn, c.draws ? 1 : 0) << c.name;
    EXPECT_EQ(shown_text(), std::wstring(c.units)) << c.name;
  }
  // A hidden window is only invalidated, and renders when shown.
  ShowWindow(box_, SW_HIDE);
  const long long drawn = state()->direct_updates;
  styled_text_set_content(box_, L"hidden", nullptr, 6, styles_, 2);
  EXPECT_EQ(state()->direct_updates, drawn);
  // With the window hidden the direct counter stays put and the back buffer is marked out of date,
  // which leaves the rendering to the first paint after showing.
  EXPECT_EQ(state()->back_valid, 0);
}

// Drawn at once, the text still moves the caret with it (the caret is hidden
// around the copy to the window and put at the new end).
TEST_F(InputBox, CaretFollowsTextDrawnAtOnce) {
  ShowWindow(box_, SW_SHOW);
  SetForegroundWindow(box_);
  SetFocus(box_);
  // The system may refuse the focus, and without it the box has no caret to follow.
  if (GetFocus() != box_) GTEST_SKIP() << "the box did not get the focus";
  ASSERT_EQ(state()->has_caret, 1);
  show(L"");  // painted once: from now on updates are drawn at once
  std::wstring text;
  // One unit is added per round, including the line feed and the kanji after it, and each must
  // cost exactly one direct update. The system caret is reported in client coordinates, so it
  // compares directly with the stored position.
  for (wchar_t c : std::wstring(L"caret after each key\n\x65E5\x672C")) {
    text.push_back(c);
    const long long drawn = state()->direct_updates;
    show(text);
    EXPECT_EQ(state()->direct_updates, drawn + 1);
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, state()->caret_x) << text.size();
    EXPECT_EQ(caret.y, state()->caret_y) << text.size();
  }
  const int pad = ui_scale(6);
  EXPECT_EQ(state()->caret_x, pad + advance(L"\x65E5\x672C"));
}

TEST_F(InputBox, ContentIsCopied) {
  std::wstring text = L"copy";
  const std::uint8_t index[4] = {0, 1, 0, 1};
  const TextStyle many[6] = {styles_[0], styles_[1], styles_[0],
                             styles_[1], styles_[0], styles_[1]};
  styled_text_set_content(box_, text.data(), index, 4, many, 6);
  // Changing the caller's buffer after the call shows whether the widget kept its own copy or just
  // the pointer.
  text[0] = L'X';
  EXPECT_EQ(shown_text(), L"copy");
  EXPECT_EQ(state()->content.size(), 4);
  // Six styles were passed, yet the stored count must equal the fixed maximum. Clearing the
  // content below also shows that null pointers are accepted when the count is zero.
  EXPECT_EQ(state()->style_count, kStyledTextMaxStyles);
  EXPECT_EQ(state()->content.style_index()[3], 1);
  styled_text_set_content(box_, nullptr, nullptr, 0, styles_, 1);
  EXPECT_EQ(state()->content.size(), 0);
}

// The background comes from the scheme: the window's for a panel, the input
// box's with its frame for the input box.
TEST_F(StyledText, TheSchemeColoursTheBackgroundAndTheFrame) {
  const ColorScheme& dark = color_scheme_dark();
  // The value serves twice: as the creation parameter, and as the flag that picks the class and
  // the expected colours.
  for (void* input : {static_cast<void*>(nullptr), reinterpret_cast<void*>(1)}) {
    HWND window = CreateWindowExW(0, input ? kInputBoxClass : kTextPanelClass, L"", WS_POPUP, 0, 0,
                                  200, 50, nullptr, nullptr, GetModuleHandleW(nullptr), input);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    auto* st = reinterpret_cast<StyledTextState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Dark comes first and null second, so the second round also checks that a scheme already set
    // is replaced; null stands for the light scheme.
    for (const ColorScheme* scheme : {&dark, static_cast<const ColorScheme*>(nullptr)}) {
      styled_text_set_scheme(window, scheme);
      UpdateWindow(window);
      const ColorScheme& c = scheme ? *scheme : color_scheme_light();
      // Read from the back buffer, so the result does not depend on what covers the window on
      // screen. The point (20, 20) is well inside the frame, while x = 0 below lies on it.
      EXPECT_EQ(GetPixel(st->back_dc, 20, 20), c[input ? ColorInputBack : ColorWindowBack]);
      if (input) {
        EXPECT_EQ(GetPixel(st->back_dc, 0, 20), c[ColorInputBorder]);
      }
    }
    DestroyWindow(window);
  }
}

TEST_F(StyledText, TextPanelIsNotAnInputBox) {
  HWND panel = CreateWindowExW(0, kTextPanelClass, L"", WS_POPUP, 0, 0, 200, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(panel, nullptr);
  auto* st = ui_window_state<StyledTextState>(panel);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->is_input_box, 0);
  Recorder recorder;
  styled_text_set_callbacks(panel, Recorder::on_text, Recorder::on_backspace, &recorder);
  styled_text_enable_input(panel, 1);
  SendMessageW(panel, WM_CHAR, L'a', 1);
  // Both setters were called on the panel as they would be on an input box, and the character must
  // still reach no callback.
  EXPECT_TRUE(recorder.calls.empty());
  DestroyWindow(panel);
}

}  // namespace

// ---- Drawing only what changed ----

namespace {

// The pixels of `dc`'s first width x height pixels, read through a DIB.
std::vector<std::uint32_t> grab(HDC dc, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from top to bottom, so pixel (x, y) is at y * width + x.
  // At 32 bits per pixel the rows need no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject dib(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  MemoryDc copy(dc);
  SelectGuard select(copy.dc, dib.handle);
  BitBlt(copy.dc, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // GDI may queue drawing calls, so the copy has to be flushed before the bits are read through
  // the pointer. They are returned as a copy because the bitmap is destroyed with this function's
  // locals.
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(width) * height);
}

}  // namespace

// One step of what the practice flow shows: the text and one style per unit,
// and whether the current character is marked wrong.
struct Step {
  std::wstring text;
  std::vector<std::uint8_t> index;
  bool wrong;
};

// Each step is drawn the incremental way and then again in full, and the two are compared. As the
// step ends with the full rendering, the next one starts from a correct buffer and an error cannot
// carry over.
class PartialUpdate : public StyledText {
 protected:
  // Shows every step in `window` and checks after each that the back buffer
  // equals a full rendering and that every pixel that changed was copied to
  // the window. Returns how many steps were drawn without a full rendering.
  // With `by_range` the steps go in through styled_text_replace_range, each
  // naming the range it changed.
  int run(HWND window, const std::vector<Step>& steps, bool by_range = false) {
    auto* st = ui_window_state<StyledTextState>(window);
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right;
    const int h = client.bottom;
    // Style 0 becomes grey for units already typed, style 1 marks the current unit, and style 2
    // keeps the original black for the rest.
    TextStyle styles[3] = {styles_[0], styles_[1], styles_[0]};
    styles[0].text_color = RGB(150, 150, 150);
    int partial_steps = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const Step& s = steps[k];
      // A wrong key changes nothing but this colour, so such a step has the same text and indices
      // as the one before and still has to be redrawn.
      styles[1].back_color = s.wrong ? RGB(255, 200, 200) : RGB(255, 236, 140);
      const std::vector<std::uint32_t> before = grab(st->back_dc, w, h);
      const long long renders = st->full_renders;
      if (by_range && k > 0) {
        const Step& was = steps[k - 1];
        const std::size_t common = std::min(was.text.size(), s.text.size());
        std::size_t first = 0;
        while (first < common && was.text[first] == s.text[first] &&
               was.index[first] == s.index[first]) {
          ++first;
        }
        std::size_t suffix = 0;
        // The suffix may not reach into the prefix, or repeated letters would be counted twice.
        // From "aa" to "aaa", common is 2 and first is 2, so the suffix stays 0: nothing is
        // removed and one unit is inserted at 2. A step that changes only the colour gives an
        // empty range at the end of the text.
        while (suffix < common - first &&
               was.text[was.text.size() - 1 - suffix] == s.text[s.text.size() - 1 - suffix] &&
               was.index[was.index.size() - 1 - suffix] == s.index[s.index.size() - 1 - suffix]) {
          ++suffix;
        }
        styled_text_replace_range(window, static_cast<int>(first),
                                  static_cast<int>(was.text.size() - suffix - first),
                                  s.text.data() + first, s.index.data() + first,
                                  static_cast<int>(s.text.size() - suffix - first), styles, 3);
      } else {
        styled_text_set_content(window, s.text.data(), s.index.data(),
                                static_cast<int>(s.text.size()), styles, 3);
      }
      EXPECT_EQ(std::wstring(st->content.units().begin(), st->content.units().end()), s.text)
          << "step " << k;
      if (st->full_renders == renders) ++partial_steps;
      EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "step " << k;
      const std::vector<std::uint32_t> partial = grab(st->back_dc, w, h);
      // Copied now because the forced paint below may replace the list.
      const std::vector<RECT> shown = st->last_shown;
      // Marking the buffer invalid makes the next paint render everything, which gives the
      // reference picture.
      st->back_valid = 0;
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      const std::vector<std::uint32_t> full = grab(st->back_dc, w, h);
      EXPECT_TRUE(partial == full) << "step " << k;
      int stale = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * w + x;
          // Pixels that are equal before and after need no copy. A changed one must lie in at
          // least one copied rectangle, whose right and bottom edges are exclusive.
          if (before[i] == full[i]) continue;
          const POINT pt{x, y};
          bool copied = false;
          for (const RECT& r : shown) copied = copied || PtInRect(&r, pt);
          stale += copied ? 0 : 1;
        }
      }
      EXPECT_EQ(stale, 0) << "step " << k << ": changed pixels not copied to the window";
    }
    return partial_steps;
  }

  // Returns a window that has already been painted once, so its back buffer exists before run()
  // first reads it. The caller destroys it.
  HWND make(const wchar_t* window_class, int w, int h, void* param) {
    HWND window = CreateWindowExW(0, window_class, L"", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), param);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    return window;
  }
};

TEST_F(PartialUpdate, ExercisePanelWhileTyping) {
  const std::wstring exercise =
      L"The quick brown fox jumps over the lazy dog, \x65E5\x672C\x8A9E\x306E\x7DF4\x7FD2 "
      L"wraps here\nnote";
  std::vector<Step> steps;
  // At position p the units before it are typed, p is current and the rest are still to come.
  // Positions 3, 10, 17 and so on up to 59 are repeated as wrong keys, so with the new exercise at
  // the end there are 60 + 9 + 1 = 70 steps.
  for (std::size_t p = 0; p < 60; ++p) {
    std::vector<std::uint8_t> index(exercise.size(), 2);
    for (std::size_t i = 0; i < p; ++i) index[i] = 0;
    index[p] = 1;
    steps.push_back({exercise, index, false});
    if (p % 7 == 3) steps.push_back({exercise, index, true});  // a wrong key
  }
  steps.push_back({L"A new exercise", std::vector<std::uint8_t>(14, 2), false});
  for (bool by_range : {false, true}) {
    HWND panel = make(kTextPanelClass, 260, 90, nullptr);
    const int partial = run(panel, steps, by_range);
    // More than 67 of the 70 steps must be partial, so at most two may render in full.
    EXPECT_GT(partial, static_cast<int>(steps.size()) - 3);
    DestroyWindow(panel);
  }
}

TEST_F(PartialUpdate, InputBoxWhileTypingAndDeleting) {
  const std::wstring typed =
      L"typing into the box, with a wrong one and \x65E5\x672C\x8A9E to wrap";
  std::vector<Step> steps;
  std::wstring text;
  std::vector<std::uint8_t> index;
  for (std::size_t p = 0; p < typed.size(); ++p) {
    text.push_back(typed[p]);
    index.push_back(p % 9 == 4 ? 1 : 0);
    steps.push_back({text, index, false});
    if (p % 11 == 10) {  // Backspace twice, then the same again
      // Shortens the text by one unit and then by two, leaving text and index themselves whole so
      // the full version can be pushed again afterwards.
      for (int b = 0; b < 2; ++b) {
        const Step s{text.substr(0, text.size() - 1 - b),
                     std::vector<std::uint8_t>(index.begin(), index.end() - 1 - b), false};
        steps.push_back(s);
      }
      steps.push_back({text, index, false});
    }
  }
  for (bool by_range : {false, true}) {
    HWND box = make(kInputBoxClass, 220, 60, reinterpret_cast<void*>(1));
    const int partial = run(box, steps, by_range);
    // Only a new line, which scrolls the box, redraws it whole.
    EXPECT_GT(partial, static_cast<int>(steps.size()) * 3 / 4);
    DestroyWindow(box);
  }
}

// With any one allocation failing, an update leaves the widget empty or
// showing the new content, and the next update shows what a full rendering
// shows.
TEST_F(PartialUpdate, EveryFailedAllocationLeavesAWidgetThatRecovers) {
  for (void* input_box : {static_cast<void*>(nullptr), reinterpret_cast<void*>(1)}) {
    HWND window = make(input_box ? kInputBoxClass : kTextPanelClass, 200, 60, input_box);
    auto* st = ui_window_state<StyledTextState>(window);
    const std::wstring before = L"the text shown before";
    const std::wstring after = L"the text shown after, long enough to wrap twice in the box";
    // Sized for the longer text and used for both, since the shorter one reads just its first
    // entries.
    const std::vector<std::uint8_t> index(after.size(), 0);
    long n = 0;
    for (;; ++n) {
      styled_text_set_content(window, before.data(), index.data(), static_cast<int>(before.size()),
                              styles_, 2);
      UpdateWindow(window);
      // Armed after the old text is set and painted, so the failure can only hit the update under
      // test. Each round moves it one allocation further, until a round completes without the
      // failure being reached.
      fail_alloc_arm(n + 1);
      styled_text_set_content(window, after.data(), index.data(), static_cast<int>(after.size()),
                              styles_, 2);
      const bool fired = fail_alloc_fired();
      // Disarmed before the shown text is copied into a string, as that copy may allocate too and
      // must not be the one that fails.
      fail_alloc_disarm();
      const std::wstring shown(st->content.units().begin(), st->content.units().end());
      // The old text, or a mixture of old and new, is not accepted: after a failure the content is
      // either gone or complete.
      EXPECT_TRUE(shown.empty() || shown == after) << n;
      UpdateWindow(window);
      // The same content again, then the rendering compared with a full one.
      styled_text_set_content(window, after.data(), index.data(), static_cast<int>(after.size()),
                              styles_, 2);
      UpdateWindow(window);
      RECT client{};
      GetClientRect(window, &client);
      const std::vector<std::uint32_t> now = grab(st->back_dc, client.right, client.bottom);
      st->back_valid = 0;
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      EXPECT_TRUE(now == grab(st->back_dc, client.right, client.bottom)) << n;
      EXPECT_EQ(std::wstring(st->content.units().begin(), st->content.units().end()), after) << n;
      // Tested last, so the round in which nothing failed goes through the same checks as the
      // others.
      if (!fired) break;
    }
    EXPECT_GT(n, 0);  // the update allocates, so some failures were tried
    DestroyWindow(window);
  }
}
