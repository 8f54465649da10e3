// Measuring, line breaking and drawing of styled UTF-16 text, shared by the
// text panel, the input box and the main window's height measurements.
#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

bool is_high_surrogate(wchar_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(wchar_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
// CJK and everything above: Japanese text may break between any two of these.
bool is_wide(wchar_t u) {
  return u >= 0x2E80;
}

// The low half of a surrogate pair: it is measured and drawn with its high half.
bool is_pair_tail(const wchar_t* units, int i) {
  return i > 0 && is_low_surrogate(units[i]) && is_high_surrogate(units[i - 1]);
}

// A break may fall at position p (between units p-1 and p): after a space,
// after or before a wide unit; never inside a surrogate pair, whose halves
// are both "wide".
bool break_allowed_at(const wchar_t* units, int p) {
  if (is_pair_tail(units, p)) return false;
  return units[p - 1] == L' ' || is_wide(units[p - 1]) || is_wide(units[p]);
}

struct Line {
  int start;  // first unit
  int end;    // one past the last unit; an LF ending the line is not in it
  int next;   // where the next line starts
  int width;
};

Line next_line(const wchar_t* units, const int* widths, int start, int count, int max_width) {
  int sum = 0;
  int last_break = -1;
  for (int i = start; i < count; ++i) {
    if (units[i] == L'\n') return {start, i, i + 1, sum};
    if (i > start) {
      if (break_allowed_at(units, i)) last_break = i;
      if (!is_pair_tail(units, i) && sum + widths[i] > max_width) {
        const int end = last_break > start ? last_break : i;
        int width = 0;
        for (int k = start; k < end; ++k) width += widths[k];
        return {start, end, end, width};
      }
    }
    sum += widths[i];
  }
  return {start, count, count, sum};
}

struct StyleMetrics {
  int ascent;
  int descent;
};

}  // namespace

int styled_text_draw(HDC dc, const wchar_t* units, const std::uint8_t* style_index, int unit_count,
                     const TextStyle* styles, int style_count, int x, int y, int width, int draw,
                     POINT* end_position, int* last_line_height) noexcept {
  if (end_position != nullptr) *end_position = POINT{x, y};
  if (last_line_height != nullptr) *last_line_height = 0;
  if (dc == nullptr || styles == nullptr || style_count <= 0) return 0;
  if (units == nullptr) unit_count = 0;
  style_count = std::min(style_count, kStyledTextMaxStyles);
  auto style_of = [&](int i) {
    const int s = style_index != nullptr ? style_index[i] : 0;
    return s < style_count ? s : 0;
  };

  const HGDIOBJ previous_font = SelectObject(dc, styles[0].font);
  StyleMetrics metrics[kStyledTextMaxStyles] = {};
  for (int s = 0; s < style_count; ++s) {
    SelectObject(dc, styles[s].font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    metrics[s] = {tm.tmAscent, tm.tmDescent};
  }
  auto finish = [&](int height) {
    SelectObject(dc, previous_font);
    return height;
  };

  if (unit_count <= 0) {
    if (last_line_height != nullptr) *last_line_height = metrics[0].ascent + metrics[0].descent;
    return finish(metrics[0].ascent + metrics[0].descent);
  }

  std::vector<int> widths;
  try {
    widths.resize(static_cast<std::size_t>(unit_count));
  } catch (const std::bad_alloc&) {
    return finish(0);
  }
  int selected = -1;
  for (int i = 0; i < unit_count; ++i) {
    if (units[i] == L'\n') continue;
    const int s = style_of(i);
    if (s != selected) {
      SelectObject(dc, styles[s].font);
      selected = s;
    }
    const int length =
        (is_high_surrogate(units[i]) && i + 1 < unit_count && is_low_surrogate(units[i + 1])) ? 2
                                                                                              : 1;
    SIZE size{};
    GetTextExtentPoint32W(dc, units + i, length, &size);
    widths[i] = size.cx;
    i += length - 1;  // the low half keeps width 0
  }

  int top = y;
  int line_height = 0;
  int line_width = 0;
  for (int start = 0; start < unit_count;) {
    const Line line = next_line(units, widths.data(), start, unit_count, width);
    int ascent = 0;
    int descent = 0;
    if (line.start == line.end) {
      const StyleMetrics& m = metrics[style_of(line.end)];  // the LF that ends it
      ascent = m.ascent;
      descent = m.descent;
    }
    for (int i = line.start; i < line.end; ++i) {
      ascent = std::max(ascent, metrics[style_of(i)].ascent);
      descent = std::max(descent, metrics[style_of(i)].descent);
    }
    line_height = ascent + descent;
    line_width = line.width;

    if (draw) {
      const int baseline = top + ascent;
      int run_left = x;
      for (int run = line.start; run < line.end;) {
        const int s = style_of(run);
        int run_end = run;
        int run_width = 0;
        while (run_end < line.end && style_of(run_end) == s) run_width += widths[run_end++];
        const TextStyle& style = styles[s];
        if (style.fill_back) {
          SolidBrush back(style.back_color);
          const RECT r{run_left, top, run_left + run_width, top + line_height};
          FillRect(dc, &r, back.get());
        }
        SelectObject(dc, style.font);
        SetTextColor(dc, style.text_color);
        SetBkMode(dc, TRANSPARENT);
        // The measured advances as spacing put every glyph where it was measured.
        ExtTextOutW(dc, run_left, baseline - metrics[s].ascent, 0, nullptr, units + run,
                    static_cast<UINT>(run_end - run), widths.data() + run);
        if (style.underline) {
          SolidBrush ink(style.text_color);
          const int thickness = std::max(1, ui_scale(1));
          const int line_y = baseline + ui_scale(2);
          const RECT r{run_left, line_y, run_left + run_width, line_y + thickness};
          FillRect(dc, &r, ink.get());
        }
        run_left += run_width;
        run = run_end;
      }
    }
    top += line_height;
    start = line.next;
  }

  if (units[unit_count - 1] == L'\n') {
    // The text ends with an empty line: the caret goes to its start, and it is
    // as tall as the line before it.
    if (end_position != nullptr) *end_position = POINT{x, top};
    if (last_line_height != nullptr) *last_line_height = line_height;
    return finish(top + line_height - y);
  }
  if (end_position != nullptr) *end_position = POINT{x + line_width, top - line_height};
  if (last_line_height != nullptr) *last_line_height = line_height;
  return finish(top - y);
}
