// Line breaking of interface texts against a measured width (see the header).
#include "tools/text_fit.h"

#include <cstdint>
#include <vector>

#include "core/text.h"

namespace {

using CodePoints = std::vector<std::uint32_t>;

// A part of a paragraph and the blanks that stood before it; the blanks are
// kept when the part stays on the line and dropped when it starts one.
struct Part {
  CodePoints gap;
  CodePoints text;
};

bool is_blank(std::uint32_t c) noexcept {
  return c == 0x20 || c == 0x3000;
}

bool is_digit(std::uint32_t c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

bool is_japanese(std::uint32_t c) noexcept {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Characters a line may not begin with: closing punctuation, small kana and
// marks that belong to the character before.
bool no_break_before(std::uint32_t c) noexcept {
  static constexpr char32_t kClosing[] =
      U"、。，．・：；？！ー）」』】〕〉》］｝ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ゛゜％…"
      U")]},.:;!?%";
  for (char32_t k : kClosing) {
    if (k != 0 && c == k) return true;
  }
  return false;
}

// Characters a line may not end with: opening punctuation.
bool no_break_after(std::uint32_t c) noexcept {
  static constexpr char32_t kOpening[] = U"（「『【〔〈《［｛([{";
  for (char32_t k : kOpening) {
    if (k != 0 && c == k) return true;
  }
  return false;
}

std::string utf8_of(const CodePoints& text) {
  std::string out;
  out.reserve(text.size() * 3);
  char buffer[4];
  for (std::uint32_t c : text) out.append(buffer, text_encode_code_point(c, buffer));
  return out;
}

void append(CodePoints& to, const CodePoints& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Splits at runs of blanks of two or more, or holding an ideographic space.
std::vector<Part> split_at_wide_gaps(const CodePoints& text) {
  std::vector<Part> parts(1);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_blank(text[i])) {
      parts.back().text.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    bool ideographic = false;
    while (end < text.size() && is_blank(text[end])) ideographic |= text[end++] == 0x3000;
    const bool wide = end - i >= 2 || ideographic;
    const bool inside = !parts.back().text.empty() && end < text.size();
    CodePoints gap(text.begin() + static_cast<std::ptrdiff_t>(i),
                   text.begin() + static_cast<std::ptrdiff_t>(end));
    if (wide && inside) {
      parts.push_back(Part{std::move(gap), {}});
    } else {
      append(parts.back().text, gap);
    }
    i = end;
  }
  return parts;
}

// Splits at single spaces and between Japanese characters; with
// `keep_numbers`, not next to a digit.
std::vector<Part> split_at_narrow_breaks(const CodePoints& text, bool keep_numbers) {
  std::vector<Part> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t c = text[i];
    const std::uint32_t before = i > 0 ? text[i - 1] : 0;
    const std::uint32_t after = i + 1 < text.size() ? text[i + 1] : 0;
    const bool started = !parts.back().text.empty();
    const bool by_number = keep_numbers && (is_digit(before) || is_digit(c) || is_digit(after));
    if (c == 0x20 && started && after != 0 && !is_blank(after) && !by_number) {
      parts.push_back(Part{CodePoints{c}, {}});
      continue;
    }
    if (started && !is_blank(before) && !is_blank(c) && (is_japanese(before) || is_japanese(c)) &&
        !by_number && !no_break_after(before) && !no_break_before(c)) {
      parts.push_back(Part{});
    }
    parts.back().text.push_back(c);
  }
  return parts;
}

std::vector<Part> split_keeping_numbers(const CodePoints& text) {
  return split_at_narrow_breaks(text, true);
}

std::vector<Part> split_at_every_space(const CodePoints& text) {
  return split_at_narrow_breaks(text, false);
}

std::vector<Part> split_everywhere(const CodePoints& text) {
  std::vector<Part> parts;
  for (std::uint32_t c : text) parts.push_back(Part{{}, CodePoints{c}});
  return parts;
}

// Fills lines with parts for as long as they fit; a part that fits on no line
// alone gets one of its own.
std::vector<CodePoints> pack(const std::vector<Part>& parts, int width,
                             const TextFitMeasure& measure) {
  std::vector<CodePoints> lines;
  for (const Part& part : parts) {
    if (!lines.empty()) {
      CodePoints candidate = lines.back();
      append(candidate, part.gap);
      append(candidate, part.text);
      if (measure(utf8_of(candidate)) <= width) {
        lines.back() = std::move(candidate);
        continue;
      }
    }
    lines.push_back(part.text);
  }
  return lines;
}

using Splitter = std::vector<Part> (*)(const CodePoints&);

void fit_paragraph(const CodePoints& text, int width, const TextFitMeasure& measure, int level,
                   std::vector<CodePoints>& out) {
  static constexpr Splitter kSplitters[] = {split_at_wide_gaps, split_keeping_numbers,
                                            split_at_every_space, split_everywhere};
  for (CodePoints& line : pack(kSplitters[level](text), width, measure)) {
    if (level + 1 < static_cast<int>(std::size(kSplitters)) && line.size() > 1 &&
        measure(utf8_of(line)) > width) {
      fit_paragraph(line, width, measure, level + 1, out);
    } else {
      out.push_back(std::move(line));
    }
  }
}

}  // namespace

std::string text_fit_lines(std::string_view text, int width, const TextFitMeasure& measure) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t newline = text.find('\n', start);
    std::string_view line = text.substr(
        start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (start > 0) out += "\r\n";
    if (measure(line) <= width) {
      out += line;
    } else {
      std::vector<CodePoints> lines;
      fit_paragraph(text_code_points(line), width, measure, 0, lines);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += utf8_of(lines[i]);
      }
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return out;
}
