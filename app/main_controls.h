// The main window's controls as its modules make and read them: a child
// control in the interface font, a drop-down list after its label, a list's
// items and choice, and whether the mode list says Guided.
#pragma once

#include <windows.h>

#include "app/main_window_state.h"

// The mode list's items: free practice, the one-minute test, weak spots, and
// the Guided item that guided mode appends.
inline constexpr int kModeGuidedItem = 3;

// A child control of the main window (class `cls`, UTF-8 `text`, WS_CHILD
// added to `style`), in the interface font when `standard`; null on failure.
HWND main_controls_make(MainWindow& w, const wchar_t* cls, const char* text, DWORD style, int id,
                        void* param, bool standard) noexcept;

// A drop-down list placed right after its label in the tab order, so that
// the label's access key and Tab reach it there.
HWND main_controls_make_chooser(MainWindow& w, HWND label, DWORD style, int id) noexcept;

// Appends the UTF-8 `text` to a drop-down list ("" when it cannot be
// converted).
void main_controls_add_item(HWND combo, const char* text) noexcept;

// The chosen item of a drop-down list; -1 for none, or for no list.
int main_controls_selection(HWND combo) noexcept;

// True when the mode list says Guided.
bool main_controls_guided(const MainWindow& w) noexcept;
