// Applying the colour scheme and the text size to the main window, its
// widgets and standard controls, and the windows it owns.
#include "app/appearance_view.h"

#include <cstdio>

#include "app/app_context.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/tool_windows.h"
#include "history/history_goals.h"
#include "tools/chart.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// The app mode the system reports: dark when apps are not asked to be light.
bool system_apps_dark() {
  // Starts as light, and a missing or unreadable value also returns false, so a system without
  // this setting gets the light scheme.
  DWORD light = 1;
  DWORD size = sizeof light;
  if (RegGetValueW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    return false;
  return light == 0;
}

bool high_contrast_on(const AppOptions& options) {
  if (options.high_contrast) return options.high_contrast(options.high_contrast_context);
  HIGHCONTRASTW high{};
  // SystemParametersInfoW needs the size filled in beforehand. A failed query counts as high
  // contrast off.
  high.cbSize = sizeof high;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof high, &high, 0) &&
         (high.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

SystemColors system_colors() {
  // The values fill SystemColors by position, so their order must match its fields.
  return {GetSysColor(COLOR_WINDOW),    GetSysColor(COLOR_WINDOWTEXT),
          GetSysColor(COLOR_BTNFACE),   GetSysColor(COLOR_BTNTEXT),
          GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT),
          GetSysColor(COLOR_GRAYTEXT),  GetSysColor(COLOR_HOTLIGHT)};
}

void free_brush(HBRUSH& brush) {
  if (brush) DeleteObject(brush);
  brush = nullptr;
}

// Every control of `root` drawn in one of the `old` fonts gets its
// counterpart in `fresh`.
struct FontSwap {
  const MainFonts* old;
  const MainFonts* fresh;
};

BOOL CALLBACK swap_font(HWND control, LPARAM context) {
  const auto* swap = reinterpret_cast<const FontSwap*>(context);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A control that reports no font uses the system font and is skipped. Since `font` is not null
  // here, the null slots of unchanged roles never match.
  for (std::size_t role = 0; font && role < kFlowFontCount; ++role) {
    if (swap->old->by_role[role] != font) continue;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(swap->fresh->by_role[role]), TRUE);
    break;
  }
  // Returning FALSE would end the enumeration and leave the remaining controls with fonts about to
  // be deleted.
  return TRUE;
}

}  // namespace

// The scheme is settled first, since everything after it reads app.scheme. The brushes are made
// again before anything is shown again, so backgrounds and text change together. If a brush cannot
// be made it stays null, and the painting functions below fall back to a system brush.
void appearance_view_apply(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  app.scheme = color_scheme_choose(app.appearance, system_apps_dark(),
                                   high_contrast_on(app.options), system_colors());
  free_brush(w.back_brush);
  free_brush(w.input_brush);
  w.back_brush = CreateSolidBrush(app.scheme[ColorWindowBack]);
  w.input_brush = CreateSolidBrush(app.scheme[ColorInputBack]);
  // The panels may not exist yet, hence the null checks. They receive the address of the context's
  // scheme, not a local one that would end with this call.
  for (HWND panel : {w.exercise_panel, w.input_box, w.previous_panel, w.result_area})
    if (panel) styled_text_set_scheme(panel, &app.scheme);
  if (w.keyboard_view) keyboard_view_set_scheme(w.keyboard_view, &app.scheme);
  if (w.run_graph) chart_set_scheme(w.run_graph, &app.scheme);
  main_view_show_again(w);
  const bool dark = app.scheme.kind == SchemeDark;
  ui_theme_window(w.hwnd, dark);
  ui_theme_window(app.review_window, dark);
  tool_windows_scheme_changed(app);
  appearance_view_update_checks(app);
}

void appearance_view_choose(MainWindow& w, AppearanceChoice choice) noexcept {
  AppContext& app = *w.app;
  app.appearance = choice;
  // Without a history there is nowhere to keep the choice, and a failed write is ignored; either
  // way it holds until the program ends.
  if (app.history)
    (void)history_set_setting(app.history, kAppearanceSettingKey, appearance_setting(choice));
  appearance_view_apply(w);
}

namespace {

// The fonts made again at the text size in force (`every_role`: all of
// them, at the DPI in force), given to the panels and every control that
// used the old ones, then the window laid out again.
void replace_fonts(MainWindow& w, bool every_role) {
  AppContext& app = *w.app;
  MainFonts replaced;
  app_resize_fonts(app.fonts, app.text_size, replaced, every_role);
  // The panels take the new fonts before the old ones go.
  main_view_show_again(w);
  // Pairs old and new handles by role, so a control in the old FlowFontNote gets the new one. The
  // old fonts must still exist here, because Windows may reuse the value of a deleted handle and a
  // comparison could then match the wrong font.
  const FontSwap swap{&replaced, &app.fonts};
  for (HWND root : {w.hwnd, app.review_window})
    if (root) EnumChildWindows(root, swap_font, reinterpret_cast<LPARAM>(&swap));
  // Safe to delete only after the panels and child controls have switched.
  app_delete_fonts(replaced);
  // Must be emptied before the layout below, which could otherwise place controls by stale widths.
  w.text_widths.clear();  // measured in the old fonts
  layout_main_window(w);
}

}  // namespace

void appearance_view_set_text_size(MainWindow& w, int percent) noexcept {
  AppContext& app = *w.app;
  // Choosing the current size again neither writes the setting nor makes the fonts again.
  if (percent == app.text_size) return;
  // Set before replace_fonts, which reads the size from the context.
  app.text_size = percent;
  if (app.history) {
    // Large enough for any int: the longest, -2147483648, takes 12 characters with its terminator.
    char value[16];
    std::snprintf(value, sizeof value, "%d", percent);
    (void)history_set_setting(app.history, kTextSizeSettingKey, value);
  }
  // Done before replace_fonts, whose last step lays out the window with the keyboard already at
  // its new size.
  if (w.keyboard_view) keyboard_view_set_text_size(w.keyboard_view, percent);
  replace_fonts(w, false);
  appearance_view_update_checks(app);
}

void appearance_view_dpi_changed(MainWindow& w) noexcept {
  if (w.keyboard_view) keyboard_view_dpi_changed(w.keyboard_view);
  // Every role, because even fonts that ignore the text size depend on the DPI. The text size
  // itself is unchanged, so no setting is written.
  replace_fonts(w, true);
}

LRESULT appearance_view_control_color(MainWindow& w, UINT message, HDC dc) noexcept {
  const ColorScheme& scheme = w.app->scheme;
  // Read-only and disabled edit controls send WM_CTLCOLORSTATIC, so they get the window colours,
  // not the input ones.
  const bool input = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, scheme[input ? ColorInputText : ColorWindowText]);
  SetBkColor(dc, scheme[input ? ColorInputBack : ColorWindowBack]);
  // Lets the background brush show through behind labels instead of a filled box around the text.
  if (!input) SetBkMode(dc, TRANSPARENT);
  const HBRUSH brush = input ? w.input_brush : w.back_brush;
  // The brush stays ours: Windows does not free what this message returns. The fallback is a
  // shared system brush that must not be deleted.
  return reinterpret_cast<LRESULT>(brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
}

void appearance_view_erase(MainWindow& w, HDC dc) noexcept {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  FillRect(dc, &client, w.back_brush ? w.back_brush : GetSysColorBrush(COLOR_BTNFACE));
}

void appearance_view_update_checks(const AppContext& app) noexcept {
  if (!app.menu) return;
  const UINT chosen = app.appearance == AppearanceLight  ? CmdColorsLight
                      : app.appearance == AppearanceDark ? CmdColorsDark
                                                         : CmdColorsSystem;
  // Checks one item and clears the others in the range, so the three command numbers must be
  // adjacent, with System lowest and Dark highest.
  CheckMenuRadioItem(app.menu, CmdColorsSystem, CmdColorsDark, chosen, MF_BYCOMMAND);
  // At the largest step text_size_larger returns the size it was given, which greys the command;
  // the smallest step works the same way below.
  EnableMenuItem(
      app.menu, CmdLargerText,
      MF_BYCOMMAND | (text_size_larger(app.text_size) != app.text_size ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(
      app.menu, CmdSmallerText,
      MF_BYCOMMAND | (text_size_smaller(app.text_size) != app.text_size ? MF_ENABLED : MF_GRAYED));
}

// The handles become null, so a late erase or colour message falls back to the system brush.
void appearance_view_release(MainWindow& w) noexcept {
  free_brush(w.back_brush);
  free_brush(w.input_brush);
}
