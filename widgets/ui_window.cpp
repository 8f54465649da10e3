// Placing tool windows, child controls and report list views, all laid out in 96-DPI
// numbers and scaled here.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

#include "widgets/ui.h"

// Centres the tool on the anchor, or on the work area when the anchor can't serve, then pushes it
// back inside the work area.
void ui_place_tool_window(HWND tool, HWND anchor) noexcept {
  RECT window;
  if (!GetWindowRect(tool, &window)) return;
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT reference = work;
  // A minimized window reports a position far off the screen, so it is no use as a reference.
  if (anchor != nullptr && IsWindowVisible(anchor) && !IsIconic(anchor)) {
    GetWindowRect(anchor, &reference);
  }
  // With an anchor from 1500 to 1900 and a tool 600 wide, x is 1500 + (400 - 600) / 2 = 1400. In a
  // work area ending at 1920 the right edge would be 2000, so x becomes 1320.
  int x = reference.left + (reference.right - reference.left - width) / 2;
  int y = reference.top + (reference.bottom - reference.top - height) / 2;
  // Right and bottom first, so a window larger than the work area ends at its
  // top-left corner.
  if (x + width > work.right) x = work.right - width;
  if (x < work.left) x = work.left;
  if (y + height > work.bottom) y = work.bottom - height;
  if (y < work.top) y = work.top;
  // The flags keep size, stacking order and activation as they are, so the zero sizes and null
  // window passed here are ignored.
  SetWindowPos(tool, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Position and size are 96-DPI numbers, scaled here, so callers must not scale them first.
HWND ui_create_control(HWND parent, const wchar_t* class_name, const char* text_utf8, DWORD style,
                       int control_id, HFONT font, int x, int y, int width, int height) noexcept {
  if (class_name == nullptr) return nullptr;
  const UiWideString text = ui_utf16_from_utf8(text_utf8);
  // Window class names ignore case, so this comparison does too; only edit controls get the sunken
  // border.
  const DWORD ex_style = _wcsicmp(class_name, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0;
  HWND control = CreateWindowExW(
      ex_style, class_name, text ? text.get() : L"", WS_CHILD | WS_VISIBLE | style, ui_scale(x),
      ui_scale(y), ui_scale(width), ui_scale(height), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (control != nullptr && font != nullptr) {
    // The control uses the font without owning it, so the caller must keep it alive as long as the
    // control.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return control;
}

HWND ui_create_list_view(HWND parent, HFONT font, int x, int y, int width, int height,
                         const char* const* titles_utf8, const int* widths,
                         const int* right_aligned, int column_count, DWORD style) noexcept {
  HWND list = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS | LVS_REPORT |
          style,
      ui_scale(x), ui_scale(y), ui_scale(width), ui_scale(height), parent, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (list == nullptr) return nullptr;
  const DWORD extended =
      LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  if (font != nullptr) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (int i = 0; i < column_count; ++i) {
    const UiWideString title = ui_utf16_from_utf8(titles_utf8 != nullptr ? titles_utf8[i] : "");
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt =
        (right_aligned != nullptr && i > 0 && right_aligned[i]) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = ui_scale(widths != nullptr ? widths[i] : 100);
    column.pszText = const_cast<wchar_t*>(title ? title.get() : L"");
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  return list;
}

// Fill a row from column 0 onwards: that column inserts the row, and the others only set text in a
// row that already exists. Calling it again for column 0 inserts another row instead of changing
// the first.
void ui_list_view_set_cell(HWND list_view, int row, int column, const char* text_utf8) noexcept {
  const UiWideString text = ui_utf16_from_utf8(text_utf8);
  LVITEMW item{};
  item.iItem = row;
  item.iSubItem = column;
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text ? text.get() : L"");
  if (column == 0) {
    SendMessageW(list_view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SendMessageW(list_view, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  }
}
