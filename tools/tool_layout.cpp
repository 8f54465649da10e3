// Measuring controls' texts and placing the controls (see the header).
#include "tools/tool_layout.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

#include "tools/text_fit.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"

namespace {

// Room after a label's text, around a button's caption, and between a
// check mark and its text; at 96 DPI.
constexpr int kLabelGap = 6;
constexpr int kButtonFrame = 20;
constexpr int kCheckGap = 8;
// Room a header item and a drop-down list take around their text.
constexpr int kHeaderMargins = 14;
constexpr int kComboMargins = 12;

// The default is a stock object, which needs no DeleteObject, so callers may pass the result on
// without tracking who owns it.
HFONT font_or_default(HFONT font) noexcept {
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A null control or a text that could not be read counts as width 0. The fit functions below then
// come out at their minimum or their fixed gaps, whichever is larger.
int own_text_width(HWND control, HFONT font, bool access_key) noexcept {
  if (control == nullptr) return 0;
  const UiUtf8String text = ui_get_text_utf8(control);
  return text ? ui_text_width(control, font_or_default(font), text.get(), access_key) : 0;
}

// Only for static controls: the low style bits belong to the window class, so the same bit means
// something else on a button.
bool has_prefix(HWND control) noexcept {
  return (GetWindowLongPtrW(control, GWL_STYLE) & SS_NOPREFIX) == 0;
}

// Measures UTF-8 lines in one font on one screen DC.
class LineMeter {
 public:
  LineMeter(HWND window, HFONT font) noexcept
      : dc_(window), select_(dc_.dc, font_or_default(font)) {}
  int operator()(std::string_view utf8) const {
    if (dc_.dc == nullptr || utf8.empty()) return 0;
    // The view may be a slice of a longer text without a terminator, so it is copied before
    // c_str() is taken.
    const std::wstring text = ui_wide(std::string(utf8).c_str());
    RECT box{};
    // DT_CALCRECT draws nothing and only fills in the box. DT_NOPREFIX counts "&" as a visible
    // character.
    DrawTextW(dc_.dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return box.right - box.left;
  }

 private:
  // Keep this member above select_: members are built in declaration order, and select_ takes
  // dc_.dc. They are destroyed in reverse, so select_ goes while the DC still exists.
  WindowDc dc_;
  SelectGuard select_;
};

}  // namespace

int tool_line_height(HWND window, HFONT font) noexcept {
  WindowDc dc(window);
  if (dc.dc == nullptr) return 0;
  SelectGuard select(dc.dc, font_or_default(font));
  TEXTMETRICW metrics{};
  // tmHeight is ascent plus descent, without the extra leading a font may ask for between lines.
  return GetTextMetricsW(dc.dc, &metrics) ? metrics.tmHeight : 0;
}

int tool_text_height(HWND window, HFONT font, const char* utf8, int width) noexcept {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  WindowDc dc(window);
  if (!text || dc.dc == nullptr) return 0;
  SelectGuard select(dc.dc, font_or_default(font));
  // With DT_WORDBREAK the given width is the wrapping limit and DT_CALCRECT extends the bottom, so
  // bottom minus top is the height of the wrapped text.
  RECT box{0, 0, width, 0};
  DrawTextW(dc.dc, text.get(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  return box.bottom - box.top;
}

int tool_fit_label(HWND label, HFONT font, int minimum) noexcept {
  // The null test has to come before has_prefix, which reads the window's style; own_text_width
  // copes with null by itself.
  const int text = own_text_width(label, font, label != nullptr && has_prefix(label));
  return std::max(ui_scale(minimum), text + ui_scale(kLabelGap));
}

int tool_fit_button(HWND button, HFONT font, int minimum) noexcept {
  // The text is already in pixels, so only the constants are scaled. At 96 DPI with a minimum of
  // 75, a 50-pixel caption gives max(75, 70) = 75 and a 60-pixel one gives 80.
  return std::max(ui_scale(minimum), own_text_width(button, font, true) + ui_scale(kButtonFrame));
}

int tool_fit_check(HWND button, HFONT font, int minimum) noexcept {
  // The system's menu check mark supplies the width of the mark. It is in pixels already and must
  // not be scaled again.
  const int mark = GetSystemMetrics(SM_CXMENUCHECK);
  const int text = own_text_width(button, font, true);
  return std::max(ui_scale(minimum), mark + ui_scale(kCheckGap) + text + ui_scale(kLabelGap));
}

int tool_fit_combo(HWND combo, HFONT font, int minimum) noexcept {
  int widest = 0;
  // A null combo, an empty one and a failed count (CB_ERR is negative) all skip the loop.
  const LRESULT count = combo != nullptr ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    if (length <= 0) continue;
    try {
      // CB_GETLBTEXTLEN leaves out the terminator that CB_GETLBTEXT writes, so an entry of 5
      // characters needs a buffer of 6.
      std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
      const std::string utf8 = ui_utf8(item.c_str(), -1);
      widest = std::max(widest, ui_text_width(combo, font_or_default(font), utf8.c_str(), false));
    } catch (const std::bad_alloc&) {
      break;  // measured so far: the minimum still holds
    }
  }
  // The width of a vertical scroll bar stands for the arrow beside the text.
  const int width = std::max(ui_scale(minimum),
                             widest + GetSystemMetrics(SM_CXVSCROLL) + ui_scale(kComboMargins));
  // The dropped list shows every entry whole, even where the box is narrower.
  if (combo != nullptr) SendMessageW(combo, CB_SETDROPPEDWIDTH, width, 0);
  return width;
}

int tool_column_width(HWND list, HFONT font, const char* utf8) noexcept {
  return ui_text_width(list, font_or_default(font), utf8, false) + ui_scale(kHeaderMargins);
}

int tool_column_content_width(HWND list, HFONT font, int column) noexcept {
  if (list == nullptr) return 0;
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  int widest = 0;
  wchar_t text[256];
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    // The size includes the terminator, so a longer cell is measured by its first 255 characters.
    item.cchTextMax = 256;
    // Cleared for each row, so that a cell that cannot be read counts as empty and not as the text
    // of the row before.
    text[0] = L'\0';
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    if (text[0] == L'\0') continue;
    try {
      // This already includes the header margins. At 96 DPI a widest text of 100 pixels gives 114
      // here and 120 after the further 6 at the end.
      widest = std::max(widest, tool_column_width(list, font, ui_utf8(text, -1).c_str()));
    } catch (const std::bad_alloc&) {
      break;  // measured so far
    }
  }
  // A cell's text stands further in than the header's.
  return widest > 0 ? widest + ui_scale(6) : 0;
}

// `minimum` must hold `count` entries. They are used as pixels without scaling, unlike the minimum
// of tool_fit_label and its siblings.
int tool_fit_columns(HWND list, HFONT font, const int* minimum, int count) noexcept {
  int total = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t title[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 128;
    int width = minimum[i];
    // A column whose title cannot be read or converted keeps its minimum width.
    if (SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column))) {
      const UiUtf8String text = ui_utf8_from_utf16(title, -1);
      if (text) width = std::max(width, tool_column_width(list, font, text.get()));
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(width, 0));
    total += width;
  }
  return total;
}

// With a 17-pixel scroll bar and 2-pixel edges, columns adding up to 300 give 300 + 17 + 4 + 2 =
// 323.
int tool_list_width(int columns) noexcept {
  return columns + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + 2;
}

std::string tool_fit_text(HWND window, HFONT font, const char* utf8, int width) {
  const LineMeter meter(window, font);
  // The lambda holds a reference to the meter, so copies of the std::function share one DC and one
  // selected font. The meter outlives the call.
  return text_fit_lines(utf8 != nullptr ? utf8 : "", width,
                        [&meter](std::string_view line) { return meter(line); });
}

void tool_set_fitted_text(HWND control, HFONT font, const char* utf8) noexcept {
  RECT client{};
  GetClientRect(control, &client);
  try {
    // The client width is read at this moment, so the control must have its final width before
    // this is called, and the text has to be set again after a resize.
    ui_set_text_utf8(control, tool_fit_text(control, font, utf8, client.right).c_str());
  } catch (const std::bad_alloc&) {
    ui_set_text_utf8(control, utf8);
  }
}

int tool_work_area_client_width(HWND window) noexcept {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return GetSystemMetrics(SM_CXSCREEN);
  }
  // An empty client rectangle grows to the frame alone, for example from -8 to 8. A work area 1920
  // wide then leaves 1920 - 16 = 1904.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  return (monitor.rcWork.right - monitor.rcWork.left) - (frame.right - frame.left);
}

void tool_place(HWND control, int x, int y, int width, int height) noexcept {
  if (control != nullptr) {
    // Without SWP_NOZORDER the null second argument would mean HWND_TOP and move the control to
    // the front, which would also change the Tab order.
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void tool_set_client_size(HWND window, int width, int height) noexcept {
  RECT rect{0, 0, width, height};
  // FALSE says the window has no menu bar; one would take its height from the client area asked
  // for.
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
