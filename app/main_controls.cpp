// Making and reading the main window's controls.
#include "app/main_controls.h"

#include "app/app_context.h"
#include "widgets/ui.h"

// Makes the main window's child controls and reads its lists by item index, converting UTF-8 text
// to UTF-16 on the way. Controls start as 10 by 10 placeholders, hidden unless `style` includes
// WS_VISIBLE.
HWND main_controls_make(MainWindow& w, const wchar_t* cls, const char* text, DWORD style, int id,
                        void* param, bool standard) noexcept {
  const UiWideString wide = ui_utf16_from_utf8(text);
  HWND control =
      CreateWindowExW(0, cls, wide ? wide.get() : L"", WS_CHILD | style, 0, 0, 10, 10, w.hwnd,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), w.app->instance, param);
  if (const HFONT font = w.app->fonts[FlowFontUi]; control && standard && font)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

HWND main_controls_make_chooser(MainWindow& w, HWND label, DWORD style, int id) noexcept {
  HWND list = main_controls_make(w, L"ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP | style, id,
                                 nullptr, true);
  // Tab follows the z-order among siblings, so only that changes here; size and position stay put.
  if (list && label)
    SetWindowPos(list, label, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return list;
}

void main_controls_add_item(HWND combo, const char* text) noexcept {
  const UiWideString wide = ui_utf16_from_utf8(text);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide ? wide.get() : L""));
}

// CB_GETCURSEL itself gives CB_ERR (-1) when nothing is selected, so both cases look alike to
// callers.
int main_controls_selection(HWND combo) noexcept {
  return combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

// Before the mode list exists the selection is -1, never 3, so this reads as not guided.
bool main_controls_guided(const MainWindow& w) noexcept {
  return main_controls_selection(w.mode_list) == kModeGuidedItem;
}
