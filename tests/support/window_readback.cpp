// Reading controls back in window tests, through the widgets' own conversions.
#include "tests/support/window_readback.h"

#include <commctrl.h>

#include <cstddef>
#include <cwchar>

#include "widgets/ui.h"
#include "widgets/ui_class.h"

// Window contents are turned into plain strings, vectors and structs that a test can compare.
// Standard controls are read with window messages and their UTF-16 text goes through the UTF-8
// conversion here, while the styled panel is read straight from its window state. The two searches
// cover the calling thread's top-level windows only, so call them on the thread that owns the
// windows.
std::string utf8(const wchar_t* text) {
  const UiUtf8String s = ui_utf8_from_utf16(text, -1);
  return s ? s.get() : "";
}

std::wstring wide(const std::string& text) {
  const UiWideString s = ui_utf16_from_utf8(text.c_str());
  return s ? s.get() : L"";
}

std::string text_of(HWND window) {
  const UiUtf8String text = ui_get_text_utf8(window);
  // The marker keeps a failed read distinct from a window whose text is empty.
  return text ? text.get() : "<null>";
}

void set_text(HWND edit, const std::string& text) {
  ui_set_text_utf8(edit, text.c_str());
}

std::vector<std::string> combo_items(HWND combo) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXTLEN leaves out the terminator, hence the extra character: a 5-character item
    // needs 6.
    std::wstring text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1,
                      L'\0');
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    items.push_back(utf8(text.c_str()));
  }
  return items;
}

int selection(HWND combo) {
  // CB_GETCURSEL gives -1 when nothing is selected.
  return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

void choose(HWND combo, int entry) {
  // CB_SETCURSEL sends no notification, so the parent is told by hand as if the user had chosen.
  // The selection is set first, so that a handler reading it back sees the new entry.
  SendMessageW(combo, CB_SETCURSEL, entry, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

int list_rows(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::string> list_row(HWND list, int row, int columns) {
  std::vector<std::string> cells;
  for (int column = 0; column < columns; ++column) {
    // Holds 255 characters and the terminator; longer cell text comes back cut.
    wchar_t buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    cells.push_back(utf8(buffer));
  }
  return cells;
}

PanelContent panel_content(HWND panel) {
  PanelContent content;
  const auto* st = ui_window_state<const StyledTextState>(panel);
  // A window without this state yields empty content, which looks the same as an empty panel.
  if (!st) return content;
  const auto& units = st->content.units();
  // Text, indices and styles are copied, so the result stays valid after the panel changes or is
  // destroyed.
  content.text.assign(units.begin(), units.end());
  const auto& indices = st->content.style_index();
  content.style_index.assign(indices.begin(), indices.end());
  content.styles.assign(st->styles, st->styles + st->style_count);
  return content;
}

HWND thread_visible_dialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        // #32770 is the system's dialog class. A longer class name is cut to 15 characters, which
        // still cannot match it.
        wchar_t name[16] = {};
        if (GetClassNameW(window, name, 16) == 0 || std::wcscmp(name, L"#32770") != 0 ||
            !IsWindowVisible(window))
          return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        // FALSE ends the enumeration, so the first visible dialog found is the one returned.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

int thread_windows_of_class(const wchar_t* class_name) {
  struct Count {
    const wchar_t* class_name;
    int count;
  } count{class_name, 0};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM lparam) -> BOOL {
        auto* c = reinterpret_cast<Count*>(lparam);
        // Names are cut to 31 characters, so class_name has to be no longer than that to match.
        wchar_t name[32] = {};
        if (GetClassNameW(window, name, 32) > 0 && std::wcscmp(name, c->class_name) == 0) {
          ++c->count;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.count;
}
