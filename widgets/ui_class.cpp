// Registering window classes once, and the safe answer of a window procedure
// whose handler failed.
#include "widgets/ui_class.h"

#include "widgets/diag_log.h"

// Registers window classes and gives a window procedure its answer after a handler has thrown.
// Registration looks the name up first, so repeated calls succeed, but an existing class keeps its
// settings and the new arguments are ignored.
bool ui_register_class(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style,
                       HBRUSH background, bool with_icon, const wchar_t* cursor) noexcept {
  if (name == nullptr || procedure == nullptr) return false;
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  if (GetClassInfoExW(instance, name, &known)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = with_icon ? LoadIconW(instance, MAKEINTRESOURCEW(1)) : nullptr;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  // A class registered between the lookup above and this call still counts as success.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT ui_failed_message_result(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 bool out_of_memory) noexcept {
  diag_log(out_of_memory ? "メモリ不足のためメッセージ %04X の処理を打ち切りました"
                         : "例外のためメッセージ %04X の処理を打ち切りました",
           message);
  switch (message) {
    case WM_NCCREATE:
      // The default procedure would answer TRUE here, and creation would go on without the state
      // the handler failed to bind.
      return FALSE;
    case WM_CREATE:
      // CreateWindowExW then destroys the window and returns null.
      return -1;
    case WM_PAINT:
      // Without this the update region stays and WM_PAINT comes back at once.
      ValidateRect(window, nullptr);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}
