// Window classes: registering one once, and the boundary every window
// procedure runs its handlers through, so that no exception reaches user32.
#pragma once

#include <windows.h>

#include <new>

// Registers `name` for `instance` with `procedure`, the class style bits, the
// arrow cursor, `background` (may be null: the window paints everything) and,
// when `with_icon`, icon resource 1 of the instance. True when the class is
// registered now or was already; false when registration failed, so the
// caller can refuse to go on instead of failing later at CreateWindowExW.
bool ui_register_class(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style,
                       HBRUSH background, bool with_icon) noexcept;

// The answer of a window procedure whose handler threw: WM_NCCREATE refuses
// the window (FALSE), WM_CREATE fails it (-1), WM_PAINT validates the window
// and skips the paint, anything else gets the default procedure's answer. One
// line naming the message goes to the diagnostic log; `out_of_memory` tells
// an allocation failure from any other exception.
LRESULT ui_failed_message_result(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 bool out_of_memory) noexcept;

// Runs `handler()` (returning LRESULT) for one message and turns anything it
// throws into ui_failed_message_result. A window procedure is written as
//   LRESULT CALLBACK x_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) noexcept {
//     return ui_procedure_boundary(w, m, wp, lp, [&] { return x_handle(w, m, wp, lp); });
//   }
template <class Handler>
LRESULT ui_procedure_boundary(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              Handler&& handler) noexcept {
  try {
    return handler();
  } catch (const std::bad_alloc&) {
    return ui_failed_message_result(window, message, wparam, lparam, true);
  } catch (...) {
    return ui_failed_message_result(window, message, wparam, lparam, false);
  }
}
