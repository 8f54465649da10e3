// For window tests: whether every visible control of a window shows its whole
// text, each measured in its own font against its own size: labels and other
// static texts, push and radio buttons, combo box entries and list-view
// column headers, and every control inside the window's client area.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One line per cut, naming the control and its text; empty when nothing of
// any text is cut.
std::vector<std::string> fit_check_cuts(HWND window);

// The lines of a static control's text that are wider than the control (so
// that the control would break them where it likes).
std::vector<std::string> fit_check_wrapped_lines(HWND label);
