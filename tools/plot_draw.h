// Drawing a Plot (tools/plot.h) with GDI, at the screen's DPI: what every
// chart of the program paints with.
#pragma once

#include <windows.h>

#include "tools/plot.h"

struct PlotFonts {
  HFONT title;  // panel titles
  HFONT label;  // axis values, labels, legends, rule labels, the note
  HFONT empty;  // the text shown without panels
};

// The scheme's colour of `role` as a COLORREF (which has the same layout).
COLORREF plot_colorref(const ColorScheme& scheme, ColorRole role) noexcept;

// Fills `client` with the chart's background, frames it, and draws the
// panels of `plot` stacked in it (or its empty text) in the colours of
// `scheme`. Text is drawn with a transparent background. Throws
// std::bad_alloc (scratch space for the lines).
void plot_draw(HDC dc, const RECT& client, const Plot& plot, const PlotFonts& fonts,
               const ColorScheme& scheme);

// The scheme the pictures are drawn in.
const ColorScheme& plot_scheme() noexcept;
