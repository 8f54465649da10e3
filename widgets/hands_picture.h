// A picture of two hands in the home position (TCHandsPicture): the letter
// rows and the space bar of a keyboard layout in finger colours, each finger
// resting on its home key (A S D F and J K L ; on both layouts), the thumbs
// on the space bar. Display only, drawn by the program at any size.
#pragma once

#include <windows.h>

#include "keyboard/keyboard_layout.h"

inline constexpr wchar_t kHandsPictureClass[] = L"TCHandsPicture";

bool hands_picture_register_class(HINSTANCE instance) noexcept;

// A picture child of `parent`; `layout` (static, may be null for the JIS
// layout) is the keyboard it shows. Null when the window cannot be made.
HWND hands_picture_create(HWND parent, const KeyboardLayout* layout, int x, int y, int width,
                          int height) noexcept;

// Shows another layout.
void hands_picture_set_layout(HWND window, const KeyboardLayout* layout) noexcept;

// The key each finger rests on: key indices of `layout` for fingers 0 to 8
// (the thumb's is the space bar), -1 where the layout has none.
void hands_picture_home_keys(const KeyboardLayout* layout, int keys[kFingerCount]) noexcept;

// Draws the picture into `area` of `dc` (the caller's font is used for the
// key captions).
void hands_picture_paint(HDC dc, const RECT& area, const KeyboardLayout* layout) noexcept;
