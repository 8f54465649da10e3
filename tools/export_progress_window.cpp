// The export progress window: its class, controls and window procedure.
#include "tools/export_progress_window.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "messages/messages.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

constexpr wchar_t kClassName[] = L"TCExportProgress";
constexpr int kClientWidth = 380;  // at 96 DPI
constexpr int kClientHeight = 112;
constexpr int kBarId = 101;
// The bar counts in thousandths of the whole, so its range does not depend on the size of the
// export.
constexpr int kBarRange = 1000;

// Carries the creation arguments through CreateWindowExW to WM_NCCREATE. The font is the caller's:
// the window uses it but does not delete it.
struct ProgressConfig {
  HFONT font;
};

struct ProgressState {
  explicit ProgressState(const ProgressConfig& config) : font(config.font) {}
  HFONT font;
  HWND label = nullptr;
  HWND bar = nullptr;
  HWND cancel = nullptr;
  bool cancelled = false;
  // Starts at -1 so that a first update with 0 done still counts as a change and is shown.
  std::int64_t shown_done = -1;
};

// For handles that come from outside; the window procedure reads its own window's state directly.
ProgressState* state_of(HWND window) noexcept {
  return ui_window_state_of_class<ProgressState>(window, kClassName);
}

// False when a control cannot be made: the window is then refused, and the
// export runs on without it.
bool create_controls(HWND window, ProgressState& s) {
  s.label = ui_create_control(window, L"STATIC", "", SS_LEFT, 0, s.font, 14, 14, 352, 22);
  s.bar = ui_create_control(window, PROGRESS_CLASSW, nullptr, 0, kBarId, s.font, 14, 42, 352, 18);
  s.cancel = ui_create_control(window, L"BUTTON", message_text(MsgCancel),
                               BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL, s.font, 272, 74, 94, 28);
  if (s.label == nullptr || s.bar == nullptr || s.cancel == nullptr) return false;
  SendMessageW(s.bar, PBM_SETRANGE32, 0, kBarRange);
  return true;
}

// Only sets a flag and leaves the window standing. The export sees the flag through
// export_progress_cancelled after it has pumped messages, and stops then.
void cancel(HWND window, ProgressState& s) noexcept {
  s.cancelled = true;
  EnableWindow(s.cancel, FALSE);
  // A disabled button that kept the focus would leave the keyboard without a target, so the focus
  // moves to the window.
  SetFocus(window);
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // FALSE here makes CreateWindowExW fail and return null.
      if (!ui_bind_state_from_config<ProgressState, ProgressConfig>(window, lparam)) return FALSE;
      break;
    case WM_CREATE: {
      ProgressState* s = ui_window_state<ProgressState>(window);
      // With -1 Windows destroys the window again and CreateWindowExW returns null; the state is
      // freed on the way by WM_NCDESTROY.
      return s != nullptr && create_controls(window, *s) ? 0 : -1;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        if (ProgressState* s = ui_window_state<ProgressState>(window)) cancel(window, *s);
        return 0;
      }
      break;
    case WM_CLOSE:  // the export that owns the window destroys it
      if (ProgressState* s = ui_window_state<ProgressState>(window)) cancel(window, *s);
      return 0;
    case WM_NCDESTROY:
      ui_free_state<ProgressState>(window);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return handle(window, message, wparam, lparam); });
}

}  // namespace

HWND export_progress_create(HWND owner, HFONT font) noexcept {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  // The progress bar's class must be registered before WM_CREATE makes a control of it.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  if (!ui_register_class(instance, kClassName, procedure, 0,
                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), true))
    return nullptr;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT rect{0, 0, ui_scale(kClientWidth), ui_scale(kClientHeight)};
  // Grows the wanted client area by the caption and frame. Left and top become negative, so the
  // size is taken as differences; the styles must match those given to CreateWindowExW.
  AdjustWindowRectEx(&rect, style, FALSE, WS_EX_DLGMODALFRAME);
  const UiWideString title = ui_utf16_from_utf8(message_text(MsgExportProgressTitle));
  // May live on the stack, because WM_NCCREATE, which reads it, is sent before CreateWindowExW
  // returns.
  ProgressConfig config{font};
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, title ? title.get() : L"", style,
                                CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                                rect.bottom - rect.top, owner, nullptr, instance, &config);
  if (window == nullptr) return nullptr;
  tool_window_present(window, owner);
  // Lets Space or Enter cancel at once, without a click first.
  SetFocus(GetDlgItem(window, IDCANCEL));
  return window;
}

void export_progress_update(HWND window, std::int64_t done, std::int64_t total) noexcept {
  ProgressState* s = state_of(window);
  if (s == nullptr || done == s->shown_done) return;
  s->shown_done = done;
  const std::string text =
      message_format(MsgExportProgress, static_cast<unsigned>(done), static_cast<unsigned>(total));
  ui_set_text_utf8(s->label, text.c_str());
  // Multiplies before dividing, in 64 bits: 300 of 1200 gives 300000 / 1200 = 250, a quarter of
  // the bar, where 300 / 1200 first would give 0. A total of 0 leaves the bar empty instead of
  // dividing by it.
  const int position = total > 0 ? static_cast<int>(done * kBarRange / total) : 0;
  SendMessageW(s->bar, PBM_SETPOS, position, 0);
  // Has the window's pending paint done now instead of when the queue runs empty.
  UpdateWindow(window);
}

bool export_progress_cancelled(HWND window) noexcept {
  const ProgressState* s = state_of(window);
  // A window without this state counts as not cancelled, so the export goes on.
  return s != nullptr && s->cancelled;
}

void export_progress_destroy(HWND window) noexcept {
  // end_run calls this even when no progress window was ever shown; without a state nothing is
  // destroyed.
  if (state_of(window) != nullptr) DestroyWindow(window);
}
