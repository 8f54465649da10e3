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

COLORREF plot_colorref(PlotRgb color) noexcept;

// Fills `client` with the window colour, frames it, and draws the panels of
// `plot` stacked in it (or its empty text). Text is drawn with a transparent
// background. Throws std::bad_alloc (scratch space for the lines).
void plot_draw(HDC dc, const RECT& client, const Plot& plot, const PlotFonts& fonts);
