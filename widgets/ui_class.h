// Window classes: registering one once, the state of each window bound on
// WM_NCCREATE and freed on WM_NCDESTROY, and the boundary every window
// procedure runs its handlers through, so that no exception reaches user32.
#pragma once

#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

// Registers `name` for `instance` with `procedure`, the class style bits,
// `cursor` (a system cursor id), `background` (may be null: the window paints
// everything) and, when `with_icon`, icon resource 1 of the instance. True
// when the class is registered now or was already; false when registration
// failed, so the caller can refuse to go on instead of failing later at
// CreateWindowExW.
bool ui_register_class(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style,
                       HBRUSH background, bool with_icon,
                       const wchar_t* cursor = IDC_ARROW) noexcept;

// ---- A window's state: one object per window, owned by the window.

// Binds `state` to `window` (on WM_NCCREATE); the window owns it until
// ui_free_state.
template <class State>
void ui_bind_state(HWND window, std::unique_ptr<State> state) noexcept {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
}

// On WM_NCCREATE: a new State made from the Config that CreateWindowExW was
// given as its creation parameter, bound to the window. False for a window
// created without a Config, which is then refused; throws std::bad_alloc
// when there is no memory, which the procedure's boundary turns into a
// refusal too.
template <class State, class Config>
bool ui_bind_state_from_config(HWND window, LPARAM nccreate_lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(nccreate_lparam);
  const auto* config = static_cast<const Config*>(create->lpCreateParams);
  if (config == nullptr) return false;
  ui_bind_state(window, std::make_unique<State>(*config));
  return true;
}

// The state bound to `window`; null before WM_NCCREATE and after WM_NCDESTROY.
template <class State>
State* ui_window_state(HWND window) noexcept {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The state of `window` when it is of class `class_name`, else null: what the
// public functions use, so that a wrong or stale handle does nothing.
template <class State>
State* ui_window_state_of_class(HWND window, const wchar_t* class_name) noexcept {
  if (window == nullptr) return nullptr;
  wchar_t name[64] = {};
  if (GetClassNameW(window, name, 64) == 0 || std::wcscmp(name, class_name) != 0) return nullptr;
  return ui_window_state<State>(window);
}

// On WM_NCDESTROY: frees the state and unbinds it.
template <class State>
void ui_free_state(HWND window) noexcept {
  std::unique_ptr<State> state(ui_window_state<State>(window));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// ---- The boundary of a window procedure.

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
