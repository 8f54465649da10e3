// Accessible objects for the custom widgets: WM_GETOBJECT answered with an
// IAccessible that reports the window's name (its window text), a role,
// its state and a value read from the widget when a client asks, and the
// events that tell a screen reader the value or the focus changed.
#pragma once

#include <windows.h>

#include <string>

// The value a client reads (the exercise, what is typed, the next key), made
// when it is asked for. May throw std::bad_alloc.
using AccessibleValue = std::wstring (*)(HWND window);

struct AccessibleSpec {
  long role;         // ROLE_SYSTEM_*
  long extra_state;  // STATE_SYSTEM_* bits beside those the system reports
  AccessibleValue value;
  AccessibleValue description;  // may be null: none
};

// The answer to WM_GETOBJECT: for OBJID_CLIENT a new accessible object of
// `window` (the client holds the only reference), for any other object what
// the default procedure answers.
LRESULT accessible_get_object(HWND window, WPARAM wparam, LPARAM lparam,
                              const AccessibleSpec& described) noexcept;

// Tells clients that the window's value changed (EVENT_OBJECT_VALUECHANGE);
// cheap when nobody listens.
void accessible_value_changed(HWND window) noexcept;

// Tells clients that the window has the focus now (EVENT_OBJECT_FOCUS).
void accessible_focus_changed(HWND window) noexcept;
