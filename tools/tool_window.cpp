// Creating the tool windows with their configuration, showing them, and the
// message loop's hook that gives them Tab navigation, Enter (command 1) and
// Escape (command 2) without being dialogs themselves.
#include "tools/tool_window.h"

#include <algorithm>

#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {
// Without WS_THICKFRAME the user cannot resize the window, and without WS_VISIBLE it stays hidden
// until tool_window_present. The size calculation and the creation must use the same style, or the
// client area comes out wrong.
constexpr DWORD kToolWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
}  // namespace

HWND tool_window_create(HINSTANCE instance, const ToolWindowClass& window_class, HWND owner,
                        const char* title_utf8, const void* config) noexcept {
  if (!ui_register_class(instance, window_class.name, window_class.procedure, 0,
                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), true)) {
    return nullptr;
  }
  RECT rect{0, 0, ui_scale(window_class.client_width), ui_scale(window_class.client_height)};
  AdjustWindowRectEx(&rect, kToolWindowStyle, FALSE, 0);
  const UiWideString title = ui_utf16_from_utf8(title_utf8);
  // WM_NCCREATE is sent before this call returns, so `config` has to live only that long. The cast
  // drops const for the API alone; tool_window_bind_state reads it as const again.
  return CreateWindowExW(0, window_class.name, title ? title.get() : L"", kToolWindowStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                         rect.bottom - rect.top, owner, nullptr, instance,
                         const_cast<void*>(config));
}

void tool_window_on_minmax_info(MINMAXINFO* info) noexcept {
  constexpr LONG kLargest = 16384;
  if (info == nullptr) return;
  // Only ever raises the limit, so a larger one from the system stands.
  info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, kLargest);
  info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, kLargest);
}

void tool_window_present(HWND window, HWND owner) noexcept {
  // Placed only while hidden, so a visible window stays where the user moved it.
  if (!IsWindowVisible(window)) {
    ui_place_tool_window(window, owner);
    ShowWindow(window, SW_SHOW);
  }
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

int tool_window_dialog_message(MSG* message) noexcept {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  // The message is usually for a child control, while the class name to test is that of its
  // top-level window.
  HWND root = GetAncestor(message->hwnd, GA_ROOT);
  if (root == nullptr) return 0;
  wchar_t class_name[32] = {};
  if (GetClassNameW(root, class_name, 32) == 0) return 0;
  if (std::wcsncmp(class_name, L"TCTool", 6) != 0) return 0;
  // IsDialogMessageW translates and dispatches what it handles, so after a 1 the loop must not
  // dispatch the message again.
  return IsDialogMessageW(root, message) ? 1 : 0;
}
