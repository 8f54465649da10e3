// A window and its standard controls in the system's dark theme, or back in
// its own look.
#include <windows.h>

#include <dwmapi.h>
#include <uxtheme.h>

#include "widgets/ui.h"

namespace {

// Windows 10 2004 and later draw a window's caption dark when asked; older
// systems (and Wine) refuse the attribute, which leaves the caption as it is.
constexpr DWORD kCaptionDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

BOOL CALLBACK theme_control(HWND control, LPARAM dark) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  const bool combo = _wcsicmp(name, L"ComboBox") == 0;
  if (combo || _wcsicmp(name, L"Button") == 0 || _wcsicmp(name, L"SysListView32") == 0 ||
      _wcsicmp(name, L"Edit") == 0)
    SetWindowTheme(control, dark ? (combo ? L"DarkMode_CFD" : L"DarkMode_Explorer") : nullptr,
                   nullptr);
  return TRUE;
}

}  // namespace

void ui_theme_window(HWND window, bool dark) noexcept {
  if (!window) return;
  const BOOL value = dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kCaptionDarkMode, &value, sizeof value);
  EnumChildWindows(window, theme_control, dark ? 1 : 0);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
