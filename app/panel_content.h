// Hands styled content to a text panel or the input box, and keeps a copy of
// the last content of each so that window tests can read back what was shown.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "widgets/styled_text.h"

struct PanelContent {
  std::wstring text;
  std::vector<unsigned char> style_index;
  std::vector<TextStyle> styles;
};

void set_panel_content(HWND window, const wchar_t* text, const unsigned char* style_index,
                       int count, const TextStyle* styles, int style_count) noexcept;

// The content last handed to `window` (empty for an unknown window).
PanelContent panel_content_last(HWND window);

// Forgets every recorded content (the windows are gone).
void panel_content_forget_all() noexcept;
