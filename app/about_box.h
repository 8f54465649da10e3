// The About box: a task dialog with the version, the author and the web link,
// which opens in the browser when clicked.
#pragma once

#include <string>

struct AppContext;

// The author name and the web link, fixed when the program is built.
const char* about_author_name() noexcept;
const char* about_web_link() noexcept;

// The dialog's content (MsgAboutText with the version, the author and the
// link twice), in the task dialog's link markup; in portable mode (a
// non-empty `portable_folder`, UTF-8) followed by where the data is kept.
std::string about_box_content(const std::string& portable_folder = {}) noexcept;

// Shows the modal About box owned by the main window (CmdAbout); the link
// opens through the context's open_link option (ShellExecuteW by default).
void about_box_show(const AppContext& app) noexcept;
