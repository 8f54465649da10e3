// The message loop's hook that gives the tool windows Tab navigation, Enter
// (command 1) and Escape (command 2) without being dialogs themselves.
#include "tools/tool_window.h"

#include <cwchar>

int tool_window_dialog_message(MSG* message) noexcept {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  HWND root = GetAncestor(message->hwnd, GA_ROOT);
  if (root == nullptr) return 0;
  wchar_t class_name[32] = {};
  if (GetClassNameW(root, class_name, 32) == 0) return 0;
  if (std::wcsncmp(class_name, L"TCTool", 6) != 0) return 0;
  return IsDialogMessageW(root, message) ? 1 : 0;
}
