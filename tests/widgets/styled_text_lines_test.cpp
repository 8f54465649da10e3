// Line breaking kept between edits: the break rules, lines after any sequence of
// edits equal to a fresh layout, and work that stays bounded on huge texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "widgets/styled_text_lines.h"

namespace {

using Lines = StyledTextLines<char16_t>;

// Widths a real font might give: narrow Latin, full-width CJK, pairs on their
// high half, style 1 wider, LF and combining marks zero.
int unit_width(char16_t u, std::uint8_t style) {
  if (u == u'\n' || (u >= 0x0300 && u <= 0x036F) || (u >= 0xDC00 && u <= 0xDFFF)) return 0;
  const int base = u >= 0xD800 && u <= 0xDBFF ? 16 : u >= 0x2E80 ? 14 : 6 + u % 4;
  return base + (style == 1 ? 2 : 0);
}

struct FakeMeasure {
  long long calls = 0;
  void operator()(const char16_t* units, const std::uint8_t* style, int from, int to, int* widths) {
    ++calls;
    for (int i = from; i < to; ++i) widths[i] = unit_width(units[i], style[i]);
  }
};

constexpr TextStyleMetrics kMetrics[2] = {{12, 4}, {15, 5}};

void set_up(Lines& lines, int width) {
  lines.set_geometry(width, kMetrics, 2, true);
}

std::vector<TextLineBox> fresh_layout(const std::u16string& text,
                                      const std::vector<std::uint8_t>& style, int width) {
  Lines lines;
  set_up(lines, width);
  lines.replace(text.data(), style.data(), static_cast<int>(text.size()));
  FakeMeasure m;
  lines.lay_out_all(m);
  return lines.lines();
}

// [start, end) of each line, as text.
std::vector<std::u16string> line_texts(const std::u16string& text, int width) {
  std::vector<std::u16string> out;
  for (const TextLineBox& l : fresh_layout(text, std::vector<std::uint8_t>(text.size(), 0), width))
    out.push_back(text.substr(l.start, l.end - l.start));
  return out;
}

TEST(StyledTextLines, BreakRules) {
  struct Case {
    const char* name;
    std::u16string text;
    int width;
    std::vector<std::u16string> lines;
  };
  // 'a' is 7 wide, 'b' 8, 'c' 9, ' ' 6; CJK 14.
  const Case kCases[] = {
      {"after the last space that fits",
       u"aa bb cc",
       7 + 7 + 6 + 8 + 8 + 6 + 9,
       {u"aa bb ", u"cc"}},
      {"a word wider than the box", u"aaaaaa", 7 * 4, {u"aaaa", u"aa"}},
      {"narrower than one unit", u"abc", 1, {u"a", u"b", u"c"}},
      {"cjk anywhere", u"日本語日本語", 14 * 4 + 5, {u"日本語日", u"本語"}},
      {"before cjk after latin", u"ab 日本", 7 + 8 + 6 + 7, {u"ab ", u"日本"}},
      {"line feeds", u"a\n\nb", 100, {u"a", u"", u"b"}},
      {"trailing line feed", u"ab\n", 100, {u"ab"}},
      {"pair kept whole", u"\xD842\xDFB7\xD842\xDFB7", 16 + 8, {u"\xD842\xDFB7", u"\xD842\xDFB7"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(line_texts(c.text, c.width), c.lines) << c.name;
}

TEST(StyledTextLines, HeightsTopsAndEnd) {
  Lines lines;
  set_up(lines, 100);
  const std::u16string text = u"ab\ncd\n";
  const std::uint8_t style[] = {0, 1, 0, 0, 0, 0};
  lines.replace(text.data(), style, 6);
  FakeMeasure m;
  lines.lay_out_all(m);
  ASSERT_EQ(lines.lines().size(), 2u);
  EXPECT_EQ(lines.lines()[0].height(), 20);  // style 1 is taller
  EXPECT_EQ(lines.lines()[1].top, 20);
  EXPECT_EQ(lines.lines()[1].height(), 16);
  EXPECT_EQ(lines.total_height(), 20 + 16 + 16);  // the empty line after the last LF
  int x = -1, y = -1, h = -1;
  lines.end_position(&x, &y, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 36);
  EXPECT_EQ(h, 16);

  lines.replace(u"", nullptr, 0);
  lines.lay_out_all(m);
  EXPECT_EQ(lines.total_height(), 16);
  lines.end_position(&x, &y, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(h, 16);
}

TEST(StyledTextLines, ZeroWidthUnitsStillBreak) {
  const std::u16string marks(3 * kTextLineMaxUnits, u'\x0301');
  const auto boxes = fresh_layout(marks, std::vector<std::uint8_t>(marks.size(), 0), 100);
  ASSERT_EQ(boxes.size(), 3u);
  for (const TextLineBox& l : boxes) EXPECT_EQ(l.end - l.start, kTextLineMaxUnits);
}

// Any sequence of edits ends with the lines a fresh layout gives.
TEST(StyledTextLines, EditsMatchAFreshLayout) {
  const char16_t kAlphabet[] = u"ab c\n日本\xD842\xDFB7 \x0301";
  std::mt19937 random(12345);
  for (int width : {1, 40, 90, 300}) {
    Lines lines;
    set_up(lines, width);
    std::u16string text;
    std::vector<std::uint8_t> style;
    FakeMeasure m;
    for (int step = 0; step < 400; ++step) {
      const int n = static_cast<int>(text.size());
      const int at = n == 0 ? 0 : static_cast<int>(random() % (n + 1));
      int removed = 0;
      int inserted = 0;
      switch (random() % 4) {
        case 0:  // insert a few units
        case 1: {
          inserted = 1 + random() % 4;
          for (int i = 0; i < inserted; ++i) {
            text.insert(text.begin() + at, kAlphabet[random() % (sizeof kAlphabet / 2 - 1)]);
            style.insert(style.begin() + at, static_cast<std::uint8_t>(random() % 2));
          }
          break;
        }
        case 2:  // delete
          if (at < n) {
            removed = std::min<int>(n - at, 1 + random() % 3);
            text.erase(at, removed);
            style.erase(style.begin() + at, style.begin() + at + removed);
          }
          break;
        default:  // restyle, as typing moves the current character
          if (at < n) {
            style[at] ^= 1;
            removed = inserted = 1;
          }
          break;
      }
      // Half the edits name their range, the others leave finding it to the lines.
      if (step % 2 == 0) {
        lines.replace_range(at, removed, text.data() + at, style.data() + at, inserted);
      } else {
        lines.replace(text.data(), style.data(), static_cast<int>(text.size()));
      }
      if (step % 3 == 0) {
        lines.lay_out_to(50, m);  // sometimes only the top, as the panel does
        const auto full = fresh_layout(text, style, width);
        ASSERT_LE(lines.lines().size(), full.size());
        for (std::size_t k = 0; k < lines.lines().size(); ++k)
          ASSERT_EQ(lines.lines()[k], full[k]) << "width " << width << " step " << step;
      }
      lines.lay_out_all(m);
      ASSERT_EQ(lines.lines(), fresh_layout(text, style, width))
          << "width " << width << " step " << step;
    }
  }
}

// A ten-million-unit line laid out to a panel's height measures a few hundred
// units, and moving the current character measures two.
TEST(StyledTextLines, HugeTextCostsOnlyWhatIsShown) {
  std::u16string text(10'000'000, u'a');
  for (std::size_t i = 5; i < text.size(); i += 6) text[i] = u' ';
  std::vector<std::uint8_t> style(text.size(), 2);
  Lines lines;
  set_up(lines, 580);
  lines.replace(text.data(), style.data(), static_cast<int>(text.size()));
  FakeMeasure m;
  lines.lay_out_to(120, m);
  EXPECT_LT(lines.measured_units(), 1000);
  EXPECT_FALSE(lines.complete());
  const auto shown = lines.lines();
  for (int p = 0; p < 50; ++p) {
    style[p] = 0;
    style[p + 1] = 1;
    const long long before = lines.measured_units();
    const TextEdit edit = lines.replace(text.data(), style.data(), static_cast<int>(text.size()));
    EXPECT_EQ(edit.first, p);
    lines.lay_out_to(120, m);
    EXPECT_LE(lines.measured_units() - before, 2);
  }
  EXPECT_EQ(lines.lines().size(), shown.size());
}

}  // namespace
