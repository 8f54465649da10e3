// The main window's look: the colour scheme in force (the learner's choice,
// the system's app mode, its high-contrast colours whenever high contrast is
// on) applied to every control, and the learner's text size applied to the
// fonts of the exercise, the input box and the keyboard.
#pragma once

#include <windows.h>

#include "app/main_window_state.h"
#include "appearance/color_scheme.h"

// Reads the system's state, makes the scheme the context's and applies it:
// the text panels, the keyboard, the standard controls, the caption.
void appearance_view_apply(MainWindow& w) noexcept;

// The learner chose light, dark or following Windows: kept in the settings
// and applied.
void appearance_view_choose(MainWindow& w, AppearanceChoice choice) noexcept;

// The text size in percent (a step of kTextSizeSteps): kept in the settings,
// the sized fonts made again, the panels shown in them, the window laid out.
void appearance_view_set_text_size(MainWindow& w, int percent) noexcept;

// After ui_set_dpi: every font made again at the new DPI, the keyboard's
// too, and the window laid out again.
void appearance_view_dpi_changed(MainWindow& w) noexcept;

// WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT and WM_CTLCOLORLISTBOX:
// the scheme's colours set into `dc`, and the brush of the background.
LRESULT appearance_view_control_color(MainWindow& w, UINT message, HDC dc) noexcept;

// WM_ERASEBKGND: the client area in the scheme's window colour.
void appearance_view_erase(MainWindow& w, HDC dc) noexcept;

// The check marks of the View menu.
void appearance_view_update_checks(const AppContext& app) noexcept;

// Frees the brushes (on WM_NCDESTROY).
void appearance_view_release(MainWindow& w) noexcept;
