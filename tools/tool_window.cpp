// Creating the tool windows with their configuration, showing them, and the
// message loop's hook that gives them Tab navigation, access keys, Enter
// (command 1) and Escape (command 2) without being dialogs themselves.
#include "tools/tool_window.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <optional>

#include "history/history_goals.h"
#include "tools/tool_layout.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"
#include "widgets/window_place.h"

namespace {

// Used both to compute the outer size and to create the window, so the two agree. WS_CLIPCHILDREN
// keeps the background fill of WM_ERASEBKGND off the controls.
constexpr DWORD kToolWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

const ColorScheme& scheme_of(const ToolWindowFrame& frame) {
  return frame.scheme != nullptr ? *frame.scheme : color_scheme_light();
}

// Keeps one brush and makes a new one only when the scheme's colour has changed. The frame owns
// it: callers must not delete it, nor hold it past a later call, which may replace it.
HBRUSH back_brush(ToolWindowFrame& frame) {
  const COLORREF color = scheme_of(frame)[ColorWindowBack];
  if (frame.back_brush != nullptr && frame.back_color == color) return frame.back_brush;
  if (frame.back_brush != nullptr) DeleteObject(frame.back_brush);
  frame.back_brush = CreateSolidBrush(color);
  frame.back_color = color;
  return frame.back_brush;
}

// The window's place into its setting, when it is shown and changed.
void keep_place(HWND window, ToolWindowFrame& frame) {
  // Before tool_window_present has placed the window, its position is only the one it was created
  // with, and a minimised window has no place worth keeping.
  if (frame.history == nullptr || frame.place_key == nullptr || !frame.placed || IsIconic(window))
    return;
  try {
    std::string text = window_placement_format(window_place_read(window));
    if (text == frame.kept) return;
    // `kept` changes only after a successful write, so a place that could not be stored is tried
    // again on the next occasion.
    if (history_set_setting(frame.history, frame.place_key, text.c_str()) == StatusOk)
      frame.kept = std::move(text);
  } catch (const std::bad_alloc&) {
  }
}

// No history, no key, a failed read and a value that does not parse all give nullopt, which
// tool_window_present hands on to window_place_apply.
std::optional<WindowPlacement> kept_place(ToolWindowFrame& frame) {
  if (frame.history == nullptr || frame.place_key == nullptr) return std::nullopt;
  char value[64] = {};
  if (history_get_setting(frame.history, frame.place_key, "", value, sizeof value) != StatusOk)
    return std::nullopt;
  std::optional<WindowPlacement> place = window_placement_parse(value);
  if (place) {
    try {
      // Remembering the stored text spares keep_place from writing the same place back. If the
      // copy fails, the cost is one needless write.
      frame.kept = value;
    } catch (const std::bad_alloc&) {
    }
  }
  return place;
}

// The access key of a label: the character after its single "&"; 0 for none.
wchar_t access_key_of(HWND label) {
  wchar_t text[256] = {};
  GetWindowTextW(label, text, 256);
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c != L'&') continue;
    // "S&peed" gives P, and "A&&B &C" passes over the pair and gives C. An "&" at the very end
    // yields the terminator, which is 0, the same as no key.
    if (c[1] != L'&') return static_cast<wchar_t>(std::towupper(c[1]));
    ++c;  // "&&" is a plain ampersand
  }
  return 0;
}

// Carries one search through EnumChildWindows: `window` and the upper-case `key` go in, and
// `target` stays null until a label matches.
struct AccessKey {
  HWND window;
  wchar_t key;
  HWND target = nullptr;
};

BOOL CALLBACK find_labelled(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<AccessKey*>(param);
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  // A hidden label must not take the key, as its control may be hidden with it. With SS_NOPREFIX
  // an "&" is plain text and marks no key.
  if (_wcsicmp(name, L"Static") != 0 || !IsWindowVisible(child) ||
      (GetWindowLongPtrW(child, GWL_STYLE) & SS_NOPREFIX) || access_key_of(child) != search->key)
    return TRUE;
  // Finds the next tab stop after the label in child order, so a label has to be created just
  // before the control it names.
  search->target = GetNextDlgTabItem(search->window, child, FALSE);
  // FALSE ends the enumeration, so the first label that leads to a control wins.
  return search->target == nullptr;
}

// Alt and a label's access key: the focus moves to the control after the
// label, as in a dialog (whose own procedure is what moves it there).
bool take_label_key(HWND window, const MSG& message) {
  if (message.message != WM_SYSCHAR) return false;
  // Both sides are compared in upper case, so Alt+P works with or without Shift.
  AccessKey search{window,
                   static_cast<wchar_t>(std::towupper(static_cast<wint_t>(message.wParam)))};
  EnumChildWindows(window, find_labelled, reinterpret_cast<LPARAM>(&search));
  // False leaves the key to IsDialogMessageW, which handles the access keys of buttons.
  if (search.target == nullptr) return false;
  SetFocus(search.target);
  return true;
}

}  // namespace

ToolWindowFrame::~ToolWindowFrame() {
  if (back_brush != nullptr) DeleteObject(back_brush);
}

HWND tool_window_create(HINSTANCE instance, const ToolWindowClass& window_class, HWND owner,
                        const char* title_utf8, const void* config) noexcept {
  // A frame paints the background in the scheme's colour over the class's.
  if (!ui_register_class(instance, window_class.name, window_class.procedure, 0,
                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), true)) {
    return nullptr;
  }
  RECT rect{0, 0, ui_scale(window_class.client_width), ui_scale(window_class.client_height)};
  AdjustWindowRectEx(&rect, kToolWindowStyle, FALSE, 0);
  // A title that cannot be converted leaves the caption blank; the window is still created.
  const UiWideString title = ui_utf16_from_utf8(title_utf8);
  return CreateWindowExW(0, window_class.name, title ? title.get() : L"", kToolWindowStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                         rect.bottom - rect.top, owner, nullptr, instance,
                         const_cast<void*>(config));
}

void tool_window_on_minmax_info(MINMAXINFO* info) noexcept {
  // LONG, because std::max needs both arguments to have the type of the POINT members.
  constexpr LONG kLargest = 16384;
  if (info == nullptr) return;
  info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, kLargest);
  info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, kLargest);
}

// False means the window's own procedure must go on with the message, even where something was
// done with it here: WM_SIZE may store the place and still has to reach the layout.
bool tool_window_frame_message(HWND window, ToolWindowFrame& frame, UINT message, WPARAM wparam,
                               LPARAM lparam, LRESULT* result) noexcept {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // At least the texts' size, but never more than the work area: on a
      // small screen the window can still be made to fit.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // frame.least is a client size, while the tracking size is that of the whole window. A least
      // width of 800 with a 16-pixel frame gives 816, or 800 on a work area only 800 wide.
      const AreaSize least = window_size_for_client(window, frame.least);
      const AreaRect work = window_work_area(window);
      info->ptMinTrackSize.x = std::min(least.width, work.width());
      info->ptMinTrackSize.y = std::min(least.height, work.height());
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, back_brush(frame));
      *result = 1;
      return true;
    }
    case WM_EXITSIZEMOVE:
      keep_place(window, frame);
      return false;
    case WM_SIZE:
      // Dragging a border sends many WM_SIZE messages. Only a change between maximised and not
      // maximised is stored here; the end of a drag comes through WM_EXITSIZEMOVE.
      if (wparam != SIZE_MINIMIZED && (wparam == SIZE_MAXIMIZED) != frame.maximised) {
        frame.maximised = wparam == SIZE_MAXIMIZED;
        keep_place(window, frame);
      }
      return false;
    case WM_SHOWWINDOW:
      // A zero wparam means the window is about to be hidden, so its place can still be read.
      if (!wparam) keep_place(window, frame);
      return false;
    default:
      return false;
  }
}

void tool_window_keep_least(HWND window, const ToolWindowFrame& frame) noexcept {
  // A window not yet placed gets its size from tool_window_present.
  if (!frame.placed || IsZoomed(window) || IsIconic(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  // Never past the work area: a screen too small shows the top left part.
  const AreaSize frame_size = window_size_for_client(window, {0, 0});
  const AreaRect work = window_work_area(window);
  // Grows to the least size, stops at the work area less the frame, and never shrinks. With a
  // least width of 900 and room for 800, a client of 600 becomes 800, while one of 1000 stays
  // 1000.
  const int width = std::min<int>(std::max<int>(client.right, frame.least.width),
                                  std::max<int>(client.right, work.width() - frame_size.width));
  const int height = std::min<int>(std::max<int>(client.bottom, frame.least.height),
                                   std::max<int>(client.bottom, work.height() - frame_size.height));
  if (width == client.right && height == client.bottom) return;
  tool_set_client_size(window, width, height);
}

AreaSize tool_window_layout_size(HWND window, const ToolWindowFrame& frame) noexcept {
  RECT client{};
  GetClientRect(window, &client);
  return {std::max<int>(client.right, frame.least.width),
          std::max<int>(client.bottom, frame.least.height)};
}

LRESULT tool_window_static_color(ToolWindowFrame& frame, HDC dc, ColorRole text) noexcept {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, scheme_of(frame)[text]);
  SetBkColor(dc, scheme_of(frame)[ColorWindowBack]);
  // The system uses the brush after this returns and does not delete it, so it has to be the
  // frame's lasting one.
  return reinterpret_cast<LRESULT>(back_brush(frame));
}

void tool_window_present(HWND window, HWND owner, ToolWindowFrame& frame) noexcept {
  // A window that is already visible keeps its place and size; one shown again after hiding is not
  // placed a second time.
  if (!IsWindowVisible(window)) {
    bool maximised = false;
    if (!frame.placed) {
      // Placed from here on: the layout now follows the size it is given.
      frame.placed = true;
      const AreaSize usual = frame.usual.width > 0 ? frame.usual : frame.least;
      maximised = window_place_apply(window, kept_place(frame), frame.least, usual, owner);
    }
    ShowWindow(window, maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
  }
  // A minimised window still counts as visible, so the branch above passes it by and it is
  // restored here.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

void tool_window_present(HWND window, HWND owner) noexcept {
  if (!IsWindowVisible(window)) {
    ui_place_tool_window(window, owner);
    ShowWindow(window, SW_SHOW);
  }
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

int tool_window_dialog_message(MSG* message) noexcept {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  // The message is often for a control, while the class name to test is that of the top-level
  // window around it.
  HWND root = GetAncestor(message->hwnd, GA_ROOT);
  if (root == nullptr) return 0;
  wchar_t class_name[32] = {};
  if (GetClassNameW(root, class_name, 32) == 0) return 0;
  if (std::wcsncmp(class_name, L"TCTool", 6) != 0) return 0;
  if (take_label_key(root, *message)) return 1;
  // IsDialogMessageW has already translated and dispatched a message it takes, so after a 1 the
  // loop must do neither again.
  return IsDialogMessageW(root, message) ? 1 : 0;
}
