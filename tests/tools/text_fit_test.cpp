// Line breaking of interface texts, with a measure that counts a half-width
// character as 1 and any other as 2: where lines break in both languages,
// what never breaks, and the last resorts.
#include "tools/text_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "messages/messages.h"

namespace {

// The measure handed to text_fit_lines. It counts code points, not bytes: "練習 4 回" is 4 + 1 + 1 +
// 1 + 2 = 9. The bullet, the arrow and the no-break space are outside ASCII and count as 2.
int cells(std::string_view utf8) {
  int width = 0;
  for (std::uint32_t c : text_code_points(utf8)) width += c < 0x80 ? 1 : 2;
  return width;
}

// Splits at "\r\n" only. A lone "\n" left in a fitted text would stay inside a line and fail the
// comparison, so the fitted text has to turn such breaks into "\r\n".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

TEST(TextFit, BreaksWhereTheTextAllows) {
  // Each case has its text, the width and the lines expected. The widths are chosen so that a
  // simple fill would break elsewhere. In the bracket case "abc「かな" is 3 + 6 = 9 and would just
  // fit, but then "」" would start the next line, so "な" moves down with it.
  const struct {
    const char* name;
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits", "練習 4 回", 20, {"練習 4 回"}},
      {"wide gaps first",
       "すべての累計　練習 4 回　　練習時間 1分　　正しく入力した文字 240 文字",
       44,
       {"すべての累計　練習 4 回　　練習時間 1分", "正しく入力した文字 240 文字"}},
      {"English gaps of spaces",
       "All totals: 4 sessions    Practice time 1 min    Correct characters 240",
       40,
       {"All totals: 4 sessions", "Practice time 1 min", "Correct characters 240"}},
      {"a count stays with its unit",
       "・欠落（次の文字を先に入力）　2 回（5%）",
       30,
       {"・欠落（次の文字を先に入力）", "2 回（5%）"}},
      {"English count and share stay together",
       "• Skipped (typed the next character first)   2 (5%)",
       24,
       {"• Skipped (typed the", "next character first)", "2 (5%)"}},
      {"numbers keep their words",
       "Error rate 12.5% (240 errors)",
       14,
       {"Error", "rate 12.5%", "(240 errors)"}},
      {"then a number leaves its word",
       "Previous 30 days 2.0% → increasing",
       14,
       {"Previous 30", "days 2.0%", "→ increasing"}},
      {"Japanese without spaces, never before 。 or 、",
       "この条件の記録がまだありません。練習すると、ここに表示されます。",
       16,
       {"この条件の記録が", "まだありません。", "練習すると、ここ", "に表示されます。"}},
      {"no line ends on an opening or starts on a closing bracket",
       "abc「かな」です",
       9,
       {"abc「か", "な」です"}},
      {"lines of the text stay lines",
       "一行目\r\n\r\n二行目\nthird",
       20,
       {"一行目", "", "二行目", "third"}},
      {"a no-break space holds", "abcd\u00A0efgh ij", 10, {"abcd\u00A0efgh", "ij"}},
      {"a word too long for any line", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = text_fit_lines(c.text, c.width, cells);
    EXPECT_EQ(lines_of(fitted), c.lines) << fitted;
    // No line may be wider than allowed, whatever rule chose its end.
    for (const std::string& line : lines_of(fitted)) EXPECT_LE(cells(line), c.width) << line;
  }
}

// The summary's pattern lines as the catalog writes them, in both languages:
// at any width the count and its share never part.
TEST(TextFit, PatternLinesNeverSplitTheirCount) {
  // The language is passed to each call, so the global setting stays as it is and no fixture has
  // to restore it.
  for (DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
    for (MessageId name :
         {MsgPatternCase, MsgPatternWidth, MsgPatternSkipped, MsgPatternExtra, MsgPatternOther}) {
      const std::string line = message_format_in(language, MsgWeakPatternLine,
                                                 message_text_in(language, name), 2LL, 5.0);
      const std::string count = message_format_in(language, MsgWeakPatternLine, "", 2LL, 5.0);
      // The same line with an empty name leaves the count and its share, taken from the first '2'
      // to the end. This works because the count is 2 and no other 2 comes before it.
      const std::string group = count.substr(count.find('2'));
      // Starts at the width of the group itself, since a narrower line could not hold it: "2 (5%)"
      // needs 6. At the full width of the line nothing has to break.
      for (int width = cells(group); width <= cells(line); ++width) {
        const std::string fitted = text_fit_lines(line, width, cells);
        // A break inside the group would put "\r\n" between its characters, and the search would
        // fail.
        EXPECT_NE(fitted.find(group), std::string::npos) << width << ": " << fitted;
      }
    }
  }
}

}  // namespace
