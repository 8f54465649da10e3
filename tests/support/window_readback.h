// Reading controls back in window tests: texts, combo box entries and
// list-view cells as UTF-8, and choosing a combo entry as a click would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "widgets/styled_text.h"

// UTF-16 to UTF-8; "" when the conversion fails.
std::string utf8(const wchar_t* text);
// UTF-8 to UTF-16; empty when the conversion fails.
std::wstring wide(const std::string& text);

// The control's text, "<null>" when it cannot be read.
std::string text_of(HWND window);
void set_text(HWND edit, const std::string& text);

std::vector<std::string> combo_items(HWND combo);
int selection(HWND combo);
// Selects `entry` and tells the parent, as the learner's choice would.
void choose(HWND combo, int entry);

int list_rows(HWND list);
// The first `columns` cells of a list-view row.
std::vector<std::string> list_row(HWND list, int row, int columns);

// What a text panel or the input box shows: its UTF-16 text, one style index
// per unit and its styles, read from the widget's own state.
struct PanelContent {
  std::wstring text;
  std::vector<unsigned char> style_index;
  std::vector<TextStyle> styles;
};
PanelContent panel_content(HWND panel);

// The dialog box this thread shows (a message box, a task dialog, a file
// dialog: class #32770, visible); null while none is shown.
HWND thread_visible_dialog();

// Top-level windows of `class_name` made by this thread, hidden ones too
// (other test programs share the display).
int thread_windows_of_class(const wchar_t* class_name);
