// Measuring what each control of a window shows against its size (see the
// header). The margins are the ones the common controls draw with.
#include "tests/tools/fit_check.h"

#include <commctrl.h>

#include <cwchar>

#include "tests/support/window_readback.h"

namespace {

std::wstring class_of(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  return name;
}

// GetWindowTextLengthW leaves out the terminator and may report more than the real length. The
// buffer therefore gets one character extra and is cut to the count actually copied.
std::wstring text_of_control(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Measures in the control's own font on its screen.
class Meter {
 public:
  explicit Meter(HWND control) : control_(control), dc_(GetDC(control)) {
    // WM_GETFONT answers null for a control that uses the system font, so that font is selected
    // instead.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    previous_ = SelectObject(dc_, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  }
  // A copy would restore the font and release the same device context a second time.
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;
  ~Meter() {
    // Only the selection is undone; the font belongs to the control and is not deleted here.
    SelectObject(dc_, previous_);
    ReleaseDC(control_, dc_);
  }
  // DT_CALCRECT measures without drawing. With prefix set, an & marks the access key and adds no
  // width of its own; otherwise it is measured as a character.
  int width(const std::wstring& text, bool prefix) const {
    RECT box{};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_SINGLELINE | (prefix ? 0u : static_cast<UINT>(DT_NOPREFIX)));
    return box.right - box.left;
  }
  // The width is given and the text is broken to fit it, so too little room shows up as extra
  // height.
  int wrapped_height(const std::wstring& text, bool prefix, int width) const {
    RECT box{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS |
                  (prefix ? 0u : static_cast<UINT>(DT_NOPREFIX)));
    return box.bottom - box.top;
  }
  int line_height() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    return metrics.tmHeight;
  }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ previous_;
};

// A finished entry reads like: Button "Save": width needs 78 px, has 70.
std::string describe(HWND control, const std::wstring& text, const char* what, int need, int room) {
  return utf8(class_of(control).c_str()) + " \"" + utf8(text.c_str()) + "\": " + what + " needs " +
         std::to_string(need) + " px, has " + std::to_string(room);
}

// Splits at line feeds and drops a carriage return before them, so "a\r\nb" gives "a" and "b".
// Empty text gives one empty line, and so does the end of a text that closes with a line feed.
std::vector<std::wstring> lines_of(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(L'\n', start);
    std::wstring line = text.substr(start, end == std::wstring::npos ? end : end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    if (end == std::wstring::npos) return lines;
    start = end + 1;
  }
}

void check_static(HWND control, const RECT& client, std::vector<std::string>& cuts) {
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  if ((style & SS_TYPEMASK) > SS_RIGHT) return;  // icons, frames, owner-drawn
  const std::wstring text = text_of_control(control);
  if (text.empty()) return;
  const bool prefix = (style & SS_NOPREFIX) == 0;
  const Meter meter(control);
  if (meter.line_height() > client.bottom) {
    cuts.push_back(describe(control, text, "height", meter.line_height(), client.bottom));
  }
  // With an ellipsis style the text stays on one line and is shortened to fit, so the width
  // decides and wrapping is not looked at.
  if (style & SS_ELLIPSISMASK) {
    const int need = meter.width(text, prefix);
    if (need > client.right) cuts.push_back(describe(control, text, "width", need, client.right));
    return;
  }
  const int need = meter.wrapped_height(text, prefix, client.right);
  if (need > client.bottom) {
    cuts.push_back(describe(control, text, "wrapped height", need, client.bottom));
  }
}

void check_button(HWND control, const RECT& client, std::vector<std::string>& cuts) {
  // The type is a number in the low bits, not a set of flags, so it is masked out and compared as
  // a whole.
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  const std::wstring text = text_of_control(control);
  if (text.empty() || type == BS_GROUPBOX || type == BS_OWNERDRAW) return;
  const Meter meter(control);
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  // A push button's frame and focus rectangle; a radio or check box's mark.
  const int frame = push ? 8 : GetSystemMetrics(SM_CXMENUCHECK) + 4;
  // A push button caption of 70 px needs 78; a radio button or check box adds the width of its
  // mark and 4 px.
  const int need = meter.width(text, true) + frame;
  if (need > client.right) cuts.push_back(describe(control, text, "width", need, client.right));
  if (meter.line_height() > client.bottom) {
    cuts.push_back(describe(control, text, "height", meter.line_height(), client.bottom));
  }
}

void check_combo(HWND control, const RECT& client, std::vector<std::string>& cuts) {
  const Meter meter(control);
  // The drop-down button is taken to be as wide as a scroll bar. With a client width of 120 and a
  // bar of 17, an entry has 120 - 17 - 6 = 97 px.
  const int room = client.right - GetSystemMetrics(SM_CXVSCROLL) - 6;
  // Each entry is measured, not just the selected one, since the user can pick any of them.
  for (const std::string& item : combo_items(control)) {
    const std::wstring text = wide(item);
    const int need = meter.width(text, false);
    if (need > room) cuts.push_back(describe(control, text, "entry width", need, room));
  }
}

void check_list(HWND control, const RECT& client, std::vector<std::string>& cuts) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0));
  // Without a header there are no columns to measure, and the total stays 0.
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  const Meter meter(control);
  int total = 0;
  for (int i = 0; i < columns; ++i) {
    wchar_t title[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = 128;
    SendMessageW(control, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    // The header draws its text three edges in from both sides.
    const int need = meter.width(title, false) + 6 * GetSystemMetrics(SM_CXEDGE);
    if (need > column.cx) cuts.push_back(describe(control, title, "column", need, column.cx));
    total += column.cx;
  }
  const bool scrolls = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VSCROLL) != 0;
  // The client area already leaves out a vertical scroll bar that is showing. Without one, its
  // width is held back for when more rows arrive: 400 px with a bar of 17 leaves 383.
  const int room = client.right - (scrolls ? 0 : GetSystemMetrics(SM_CXVSCROLL));
  if (total > room) cuts.push_back(describe(control, L"(all columns)", "width", total, room));
}

}  // namespace

// Walks the direct children of the window and returns one entry for each problem, so an empty
// result means that nothing was found. A control can add several entries.
std::vector<std::string> fit_check_cuts(HWND window) {
  std::vector<std::string> cuts;
  RECT area{};
  GetClientRect(window, &area);
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    // Reads the control's own style bit, not IsWindowVisible, which would be false for every child
    // while the window itself is hidden.
    if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    RECT client{};
    GetClientRect(control, &client);
    RECT placed{};
    GetWindowRect(control, &placed);
    // Turns the two screen corners into the window's client coordinates, the ones area is given
    // in.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    const std::wstring name = class_of(control);
    // A combo box's rectangle includes its closed drop-down list.
    const bool combo = _wcsicmp(name.c_str(), L"ComboBox") == 0;
    if (placed.left < 0 || placed.top < 0 || placed.right > area.right ||
        (!combo && placed.bottom > area.bottom)) {
      cuts.push_back(utf8(name.c_str()) + " \"" + utf8(text_of_control(control).c_str()) +
                     "\": outside the window");
    }
    if (_wcsicmp(name.c_str(), L"Static") == 0) check_static(control, client, cuts);
    if (_wcsicmp(name.c_str(), L"Button") == 0) check_button(control, client, cuts);
    if (combo) check_combo(control, client, cuts);
    if (name == WC_LISTVIEWW) check_list(control, client, cuts);
  }
  return cuts;
}

// Returns the lines, as split by the text's own line breaks, that are wider than the label and so
// would be wrapped again or cut.
std::vector<std::string> fit_check_wrapped_lines(HWND label) {
  std::vector<std::string> wide_lines;
  RECT client{};
  GetClientRect(label, &client);
  const Meter meter(label);
  const bool prefix = (GetWindowLongPtrW(label, GWL_STYLE) & SS_NOPREFIX) == 0;
  for (const std::wstring& line : lines_of(text_of_control(label))) {
    if (meter.width(line, prefix) > client.right) wide_lines.push_back(utf8(line.c_str()));
  }
  return wide_lines;
}
