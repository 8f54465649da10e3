// The program's message box: MessageBoxW's types and answers, with its
// buttons in the display language (the system's box names them in the
// system's language). A task dialog with buttons of its own.
#pragma once

#include <windows.h>

// As MessageBoxW(owner, text, caption, type) for the types MB_OK,
// MB_OKCANCEL, MB_YESNO and MB_YESNOCANCEL with an MB_ICON* icon and
// MB_DEFBUTTON1 to 3: IDOK, IDCANCEL, IDYES or IDNO as the learner chose
// (IDCANCEL, or IDNO without a Cancel button, when closed with Esc); 0 when
// no box could be shown. Other types go to MessageBoxW itself.
int ui_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) noexcept;
