// Drawing a Plot with GDI: panels with titles, legends, grid, labels along
// the axis, rules, lines with markers and moments, and the empty text.
#include "tools/plot_draw.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"

namespace {

// Lengths in this file are written in 96-DPI pixels and pass through here; a bare number in a
// drawing call, such as the grid pen's width of 1, stays a device pixel.
int S(int value) noexcept {
  return ui_scale(value);
}

// Uses the font, text colour and alignment currently set in the DC, so callers set these first. A
// string that cannot be converted draws nothing.
void draw_text_at(HDC dc, int x, int y, const std::string& utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8.c_str());
  if (!text) return;
  TextOutW(dc, x, y, text.get(), static_cast<int>(std::wcslen(text.get())));
}

// Measures with the font selected in the DC: select the font the text will be drawn in before
// calling. The size stays 0 by 0 if GDI fails.
SIZE text_size(HDC dc, const wchar_t* text) noexcept {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  return size;
}

int text_width(HDC dc, const std::string& utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8.c_str());
  return text ? text_size(dc, text.get()).cx : 0;
}

// A flat-ended dashed pen; dash lengths are 96-DPI pixels.
HPEN dashed_pen(int width, COLORREF color, int on, int off) noexcept {
  LOGBRUSH brush{BS_SOLID, color, 0};
  // At least one pixel each, so that neither the dash nor the gap vanishes at a low scale.
  const DWORD pattern[2] = {static_cast<DWORD>(std::max(1, S(on))),
                            static_cast<DWORD>(std::max(1, S(off)))};
  // The pen is geometric because GDI limits cosmetic pens to a width of one pixel.
  return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, width, &brush, 2, pattern);
}

// The pen of a stroke of `width` (96 DPI): solid lines at their width,
// dashes one pixel thinner (never under 1).
HPEN stroke_pen(PlotStroke stroke, int width, COLORREF c) noexcept {
  // For a width that scales to 4 pixels, PlotDashed gives a pen of 3 and PlotGoal one of 4 with
  // longer dashes.
  switch (stroke) {
    case PlotDashed:
      return dashed_pen(std::max(1, S(width) - 1), c, 4, 3);
    case PlotGoal:
      return dashed_pen(std::max(1, S(width)), c, 6, 4);
    case PlotSolid:
      break;
  }
  // No lower bound is needed here: CreatePen draws a width of 0 as one pixel.
  return CreatePen(PS_SOLID, S(width), c);
}

// Named series as a legend beside the title: a short stroke in the
// series's colour, then its name in grey, as far as the panel has room.
void draw_series_legend(HDC dc, const ColorScheme& sc, const PlotBox& box, const PlotArea& area,
                        const PlotPanel& panel, int label_height, int legend_x) {
  int x = legend_x;
  const int y = box.top + S(4);
  for (const PlotSeries& s : panel.series) {
    if (s.name.empty()) continue;
    const int width = text_width(dc, s.name);
    // Stops at the first name that does not fit, even if a later one is shorter. x is not advanced
    // then, so the moments' name below may still take the space that is left.
    if (x + S(18) + width > area.x1) break;
    {
      // The guard is declared after the pen and therefore ends before it; GDI cannot delete a pen
      // that is still selected in a DC.
      GdiObject pen(stroke_pen(s.stroke, s.width, sc[s.color]));
      SelectGuard selected(dc, pen.handle);
      MoveToEx(dc, x, y + label_height / 2, nullptr);
      LineTo(dc, x + S(14), y + label_height / 2);
    }
    draw_text_at(dc, x + S(18), y, s.name);
    // Stroke of 14, gap of 4, the name, then 14 before the next entry: a name 50 wide moves x by
    // 82 at 96 DPI.
    x += S(18) + width + S(14);
  }
  if (panel.moments_name.empty()) return;
  const int width = text_width(dc, panel.moments_name);
  if (x + S(8) + width > area.x1) return;
  SolidPen pen(std::max(1, S(1)), sc[panel.moment_color]);
  SelectGuard selected(dc, pen.handle);
  // A short upright stroke stands for the moments, like the vertical lines draw_moments puts in
  // the panel.
  MoveToEx(dc, x + S(2), y + S(1), nullptr);
  LineTo(dc, x + S(2), y + label_height - S(1));
  draw_text_at(dc, x + S(8), y, panel.moments_name);
}

void draw_grid(HDC dc, const ColorScheme& sc, const PlotBox& box, const PlotArea& area,
               const PlotPanel& panel, int label_height) {
  SolidPen grid_pen(1, sc[ColorChartGrid]);
  SelectGuard pen(dc, grid_pen.handle);
  for (double v : plot_grid_values(panel)) {
    const int y = area.y_of(v);
    MoveToEx(dc, area.x0, y, nullptr);
    LineTo(dc, area.x1, y);
    // Centred on its grid line by half the label height. %g drops trailing zeros, so 50 with the
    // suffix % reads 50%.
    draw_text_at(dc, box.left + S(2), y - label_height / 2,
                 text_format("%g%s", v, panel.suffix.c_str()));
  }
}

void draw_x_labels(HDC dc, const PlotBox& box, const PlotArea& area, const PlotPanel& panel) {
  for (const PlotLabel& label : panel.x_labels) {
    const UiWideString text = ui_utf16_from_utf8(label.text.c_str());
    if (!text) continue;
    const SIZE size = text_size(dc, text.get());
    // Centred under its point, then pushed back inside. With a point at 300, a text 40 wide and
    // the box ending at 310, left goes from 280 to 270. The right edge is tested last and so wins
    // over the left limit.
    int left = area.x_of(label.x) - size.cx / 2;
    if (left < area.x0 - S(20)) left = area.x0 - S(20);
    if (left + size.cx > box.right) left = box.right - size.cx;
    TextOutW(dc, left, box.bottom - S(4) - size.cy, text.get(),
             static_cast<int>(std::wcslen(text.get())));
  }
}

void draw_rules(HDC dc, const ColorScheme& sc, const PlotArea& area, const PlotPanel& panel) {
  for (const PlotRule& rule : panel.rules) {
    // A rule outside the axis is left out, label included. The negated test also drops NaN, for
    // which both comparisons are false.
    if (!(rule.y >= panel.ymin && rule.y <= panel.ymax)) continue;
    const int y = area.y_of(rule.y);
    {
      GdiObject pen(stroke_pen(rule.stroke, 1, sc[rule.color]));
      SelectGuard selected(dc, pen.handle);
      MoveToEx(dc, area.x0, y, nullptr);
      LineTo(dc, area.x1, y);
    }
    if (rule.label.empty()) continue;
    // The colour is not put back: no text is drawn after the rules in this panel, and draw_panel
    // sets its own colours for the next one.
    SetTextColor(dc, sc[rule.color]);
    // With this alignment the point given is the text's bottom right corner, which puts the label
    // just above the right end of the line. The old alignment must come back because the other
    // texts are placed by their top left corner.
    const UINT align = SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    draw_text_at(dc, area.x1 - S(2), y - S(1), rule.label);
    SetTextAlign(dc, align);
  }
}

// Points with a negative or NaN y are dropped before drawing, and the line joins their neighbours:
// 10, -1, 20 gives one segment from 10 to 20. The caller lends `line` as scratch space so that its
// memory is reused from series to series.
void draw_series(HDC dc, const ColorScheme& sc, const PlotArea& area, const PlotSeries& s,
                 std::vector<POINT>& line) {
  line.clear();
  for (const PlotPoint& p : s.points) {
    if (p.y >= 0) line.push_back({area.x_of(p.x), area.y_of(p.y)});
  }
  if (line.size() > 1) {
    GdiObject pen(stroke_pen(s.stroke, s.width, sc[s.color]));
    SelectGuard selected(dc, pen.handle);
    Polyline(dc, line.data(), static_cast<int>(line.size()));
  }
  // The limit counts the points of the series, including those dropped above. A series with a
  // single drawable point has no line and shows only through its marker.
  if (!s.markers || s.points.size() > kPlotMaxMarkerPoints) return;
  SolidBrush marker(sc[s.color]);
  SelectGuard brush(dc, marker.get());
  SelectGuard pen(dc, GetStockObject(NULL_PEN));
  const int r = plot_marker_radius(ui_dpi());
  // GDI leaves out the right and bottom edges of the bounding box, hence the + 1: for r = 3 the
  // box runs from x - 3 to x + 4.
  for (const POINT& p : line) Ellipse(dc, p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
}

void draw_moments(HDC dc, const ColorScheme& sc, const PlotArea& area, const PlotPanel& panel) {
  if (panel.moments.empty()) return;
  SolidPen moment_pen(std::max(1, S(1)), sc[panel.moment_color]);
  SelectGuard pen(dc, moment_pen.handle);
  const PlotMomentSpan span = plot_moment_span(area, ui_dpi());
  for (double x : panel.moments) {
    const int px = area.x_of(x);
    MoveToEx(dc, px, span.top, nullptr);
    LineTo(dc, px, span.bottom);
  }
}

// Later steps paint over earlier ones: grid, rules, series, then moments on top. The title font is
// selected only within its own block; everything after it is measured and drawn in the label font.
void draw_panel(HDC dc, const ColorScheme& sc, const PlotBox& box, const Plot& plot,
                const PlotPanel& panel, const PlotFonts& fonts, bool first) {
  const PlotArea area = plot_area(box, plot, panel, ui_dpi());
  // The legend starts 160 pixels in, or after a title longer than that.
  int legend_x = box.left + S(160);
  {
    SelectGuard font(dc, fonts.title);
    SetTextColor(dc, sc[ColorWindowText]);
    draw_text_at(dc, box.left + S(4), box.top + S(2), panel.title);
    // Measured while the title font is still selected. At 96 DPI a title 100 wide ends at 120 and
    // leaves the legend at 160; one 200 wide moves it to 220.
    legend_x = std::max(legend_x, box.left + S(4) + text_width(dc, panel.title) + S(16));
  }
  SelectGuard font(dc, fonts.label);
  const int label_height = text_size(dc, L"0").cy;
  SetTextColor(dc, sc[ColorChartText]);
  const bool named = !panel.moments_name.empty() ||
                     std::any_of(panel.series.begin(), panel.series.end(),
                                 [](const PlotSeries& s) { return !s.name.empty(); });
  // One text at most stands beside the title: the note, in the first panel only, goes before the
  // named legend, and that before the panel's plain legend.
  if (first && !plot.note.empty()) {
    draw_text_at(dc, legend_x, box.top + S(4), plot.note);
  } else if (named) {
    draw_series_legend(dc, sc, box, area, panel, label_height, legend_x);
  } else if (!panel.legend.empty()) {
    draw_text_at(dc, legend_x, box.top + S(4), panel.legend);
  }
  SetTextColor(dc, sc[ColorChartText]);
  draw_grid(dc, sc, box, area, panel, label_height);
  draw_x_labels(dc, box, area, panel);
  draw_rules(dc, sc, area, panel);
  std::vector<POINT> line;
  for (const PlotSeries& s : panel.series) draw_series(dc, sc, area, s, line);
  draw_moments(dc, sc, area, panel);
}

}  // namespace

COLORREF plot_colorref(const ColorScheme& scheme, ColorRole role) noexcept {
  return scheme[role];
}

const ColorScheme& plot_scheme() noexcept {
  return color_scheme_light();
}

void plot_draw(HDC dc, const RECT& client, const Plot& plot, const PlotFonts& fonts,
               const ColorScheme& sc) {
  {
    SolidBrush back(sc[ColorChartBack]);
    FillRect(dc, &client, back.get());
    SolidBrush border(sc[ColorChartBorder]);
    FrameRect(dc, &client, border.get());
  }
  // Neither this mode nor the text colours set later are restored, so the caller's DC comes back
  // changed.
  SetBkMode(dc, TRANSPARENT);
  if (plot.panels.empty()) {
    SelectGuard font(dc, fonts.empty);
    SetTextColor(dc, sc[ColorChartText]);
    const UiWideString text = ui_utf16_from_utf8(plot.empty_text.c_str());
    if (!text) return;
    RECT box = client;
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
    // text as a character.
    DrawTextW(dc, text.get(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  const std::vector<PlotBox> boxes =
      plot_panel_boxes({client.left, client.top, client.right, client.bottom}, plot.panels.size());
  // Box i belongs to panel i. Only the first panel may show the plot's note.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    draw_panel(dc, sc, boxes[i], plot, plot.panels[i], fonts, i == 0);
  }
}
