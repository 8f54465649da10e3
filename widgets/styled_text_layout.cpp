// Measuring and drawing of styled UTF-16 text over the shared line layout, and
// styled_text_draw for the main window's height measurements.
#include <windows.h>

#include <algorithm>
#include <new>

#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/styled_text_render.h"
#include "widgets/ui.h"

namespace {

// Measures text with GDI, draws laid-out lines and offers a one-shot layout that keeps nothing
// between calls. StyledTextContent breaks the lines and calls back for widths; the drawing code
// then reuses those widths as glyph spacing, so breaks, fills and glyphs agree. The measuring and
// line-drawing functions leave their last font selected in the DC, so the caller has to restore
// it, as styled_text_draw does.
bool is_high_surrogate(wchar_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(wchar_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The fallback matches style_of() in the content, so a unit is measured and drawn in the same
// font. With two styles, index 3 becomes 0.
int clamp_style(const std::uint8_t* style_index, int i, int style_count) {
  const int s = style_index != nullptr ? style_index[i] : 0;
  return s < style_count ? s : 0;
}

// At least one pixel, so the line cannot vanish at a small scale.
int underline_thickness() {
  return std::max(1, ui_scale(1));
}

}  // namespace

void styled_text_measure(HDC dc, const TextStyle* styles, int style_count, const wchar_t* units,
                         const std::uint8_t* style_index, int from, int to, int* widths) noexcept {
  // No style has index -1, so the first measured unit always selects its font; after that fonts
  // change only with the style.
  int selected = -1;
  for (int i = from; i < to;) {
    if (units[i] == L'\n' || is_low_surrogate(units[i])) {
      // A lone low half is drawn as a unit of its own and measured below.
      if (units[i] == L'\n' || (i > 0 && is_high_surrogate(units[i - 1]))) {
        // A line feed takes no width, and a low half after its high half is counted there, even
        // when the high half lies before `from`.
        widths[i++] = 0;
        continue;
      }
    }
    const int s = clamp_style(style_index, i, style_count);
    if (s != selected) {
      SelectObject(dc, styles[s].font);
      selected = s;
    }
    // Both halves must lie in the range to be measured as one glyph. A high half without its
    // partner falls through and is measured as a single unit.
    if (is_high_surrogate(units[i]) && i + 1 < to && is_low_surrogate(units[i + 1])) {
      SIZE size{};
      GetTextExtentPoint32W(dc, units + i, 2, &size);
      widths[i] = size.cx;
      widths[i + 1] = 0;
      i += 2;
      continue;
    }
    // A run of plain units in one style: one call gives every unit's extent.
    int end = i + 1;
    // The 512 limit is the size of `extents`. Surrogates stop the run so that pairs reach the
    // branch above.
    while (end < to && end - i < 512 && units[end] != L'\n' && !is_high_surrogate(units[end]) &&
           !is_low_surrogate(units[end]) && clamp_style(style_index, end, style_count) == s) {
      ++end;
    }
    int extents[512];
    SIZE size{};
    if (!GetTextExtentExPointW(dc, units + i, end - i, 0, nullptr, extents, &size)) {
      // A failed call would leave the array unset. Zero also counts as measured, whereas the
      // content treats negative widths as still missing.
      std::fill(extents, extents + (end - i), 0);
    }
    // Extents are cumulative from the start of the run, so neighbours are subtracted: 7, 15, 24
    // become widths 7, 8, 9.
    for (int k = 0; k < end - i; ++k) widths[i + k] = extents[k] - (k > 0 ? extents[k - 1] : 0);
    i = end;
  }
}

void styled_text_metrics(HDC dc, const TextStyle* styles, int style_count,
                         TextStyleMetrics* metrics) noexcept {
  // Selecting the first font serves to learn the previous one for restoring, so at least one style
  // is required.
  const HGDIOBJ previous = SelectObject(dc, styles[0].font);
  for (int s = 0; s < style_count; ++s) {
    SelectObject(dc, styles[s].font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    metrics[s] = {tm.tmAscent, tm.tmDescent};
  }
  SelectObject(dc, previous);
}

void styled_text_draw_line(HDC dc, const StyledTextContent& content, const TextLineBox& line,
                           const TextStyle* styles, int x, int y) noexcept {
  const wchar_t* units = content.units().data();
  const int* widths = content.widths().data();
  // Runs in different fonts share this baseline. With a line ascent of 16 and a style ascent of
  // 12, that run's text starts 4 pixels below y.
  const int baseline = y + line.ascent;
  SetBkMode(dc, TRANSPARENT);
  int run_left = x;
  for (int run = line.start; run < line.end;) {
    const int s = content.style_of(run);
    int run_end = run;
    int run_width = 0;
    while (run_end < line.end && content.style_of(run_end) == s) run_width += widths[run_end++];
    const TextStyle& style = styles[s];
    if (style.fill_back) {
      // The fill comes before the text because it spans the full line height and would cover the
      // glyphs.
      SolidBrush back(style.back_color);
      const RECT r{run_left, y, run_left + run_width, y + line.height()};
      FillRect(dc, &r, back.get());
    }
    SelectObject(dc, style.font);
    SetTextColor(dc, style.text_color);
    // The measured advances as spacing put every glyph where it was measured.
    ExtTextOutW(dc, run_left, baseline - content.style_metrics(s).ascent, 0, nullptr, units + run,
                static_cast<UINT>(run_end - run), widths + run);
    if (style.underline) {
      SolidBrush ink(style.text_color);
      // Measured from the line's baseline, so underlines of neighbouring runs align whatever their
      // fonts.
      const int line_y = baseline + ui_scale(2);
      const RECT r{run_left, line_y, run_left + run_width, line_y + underline_thickness()};
      FillRect(dc, &r, ink.get());
    }
    run_left += run_width;
    run = run_end;
  }
}

int styled_text_line_reach(const TextLineBox& line) noexcept {
  // An underline can fall below a shallow descent. With ascent 16, descent 1, an offset of 2 and a
  // thickness of 1, the line reaches 19 pixels although its height is 17.
  return std::max(line.height(), line.ascent + ui_scale(2) + underline_thickness());
}

int styled_text_draw(HDC dc, const wchar_t* units, const std::uint8_t* style_index, int unit_count,
                     const TextStyle* styles, int style_count, int x, int y, int width, int draw,
                     POINT* end_position, int* last_line_height) noexcept {
  // The outputs are set first, so they hold defined values on the early return and when memory
  // runs out.
  if (end_position != nullptr) *end_position = POINT{x, y};
  if (last_line_height != nullptr) *last_line_height = 0;
  if (dc == nullptr || styles == nullptr || style_count <= 0) return 0;
  if (units == nullptr) unit_count = 0;
  style_count = std::min(style_count, kStyledTextMaxStyles);
  const HGDIOBJ previous_font = SelectObject(dc, styles[0].font);
  int height = 0;
  try {
    StyledTextContent content;
    TextStyleMetrics metrics[kStyledTextMaxStyles] = {};
    styled_text_metrics(dc, styles, style_count, metrics);
    // Wrap width and metrics must be in place before layout, which uses them for breaks and line
    // heights.
    content.set_geometry(width, metrics, style_count, true);
    content.replace(units, style_index, unit_count);
    content.lay_out_all([&](const wchar_t* u, const std::uint8_t* s, int from, int to, int* w) {
      styled_text_measure(dc, styles, style_count, u, s, from, to, w);
    });
    // Layout is complete by now, so running out of memory during it leaves nothing half drawn.
    if (draw) {
      for (const TextLineBox& line : content.lines()) {
        styled_text_draw_line(dc, content, line, styles, x, y + line.top);
      }
    }
    height = content.total_height();
    int end_x = 0;
    int end_y = 0;
    int end_height = 0;
    content.end_position(&end_x, &end_y, &end_height);
    // The content counts from its first line's top-left corner, so the origin is added.
    if (end_position != nullptr) *end_position = POINT{x + end_x, y + end_y};
    if (last_line_height != nullptr) *last_line_height = end_height;
  } catch (const std::bad_alloc&) {
    height = 0;
  }
  // Reached after a caught failure too, so the caller's font is restored either way.
  SelectObject(dc, previous_font);
  return height;
}
