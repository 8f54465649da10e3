// The About box: a task dialog with the version, the author and the web link,
// which opens in the browser when clicked.
#pragma once

#include <windows.h>

#include <string>

// The author name and the web link, fixed when the program is built.
const char* about_author_name() noexcept;
const char* about_web_link() noexcept;

// The dialog's content (message 217 with the version, the author and the
// link twice), in the task dialog's link markup.
std::string about_box_content() noexcept;

// Shows the modal About box owned by `owner` (command 208).
void about_box_show(HWND owner) noexcept;

// Opens a link in the browser; replaceable so tests need no browser. Null
// restores ShellExecuteW.
using AboutOpenLink = void (*)(HWND owner, const wchar_t* link);
void about_box_set_open_link_for_testing(AboutOpenLink open_link) noexcept;
