// The About box as a task dialog with the program's icon and a hyperlink.
#include "app/about_box.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <new>

#include "app/app_context.h"
#include "messages/messages.h"
#include "tapwise_version.h"
#include "widgets/ui.h"

#ifndef TAPWISE_AUTHOR_NAME
// Builds the About text from message 217 and shows it in a modal task dialog, whose link clicks
// come back through about_callback. The AppContext reaches that callback as the dialog's reference
// data and is only borrowed. about_web_link supplies both the markup and the click check, so the
// two compare the same string. Each fallback here applies only when the build has not defined that
// macro.
#define TAPWISE_AUTHOR_NAME "The Tapwise authors"
#endif
#ifndef TAPWISE_WEB_LINK
#define TAPWISE_WEB_LINK "https://example.org/tapwise/"
#endif

namespace {

void shell_open_link(HWND owner, const wchar_t* link) {
  ShellExecuteW(owner, L"open", link, nullptr, nullptr, SW_SHOWNORMAL);
}

HRESULT CALLBACK about_callback(HWND dialog, UINT notification, WPARAM, LPARAM lparam,
                                LONG_PTR reference) noexcept {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // The markup holds only our own link, but the dialog hands back whatever
    // href it parsed: open nothing but the link the program was built with.
    const auto* app = reinterpret_cast<const AppContext*>(reference);
    // A failed conversion gives a null link, and the click is then ignored.
    const UiWideString link = ui_utf16_from_utf8(about_web_link());
    const auto* href = reinterpret_cast<const wchar_t*>(lparam);
    if (link && href && std::wstring_view(link.get()) == href) {
      const AppOpenLink open =
          app && app->options.open_link ? app->options.open_link : shell_open_link;
      open(dialog, link.get());
    }
  }
  // S_OK also lets a button click close the dialog; S_FALSE would keep it open.
  return S_OK;
}

}  // namespace

const char* about_author_name() noexcept {
  return TAPWISE_AUTHOR_NAME;
}

const char* about_web_link() noexcept {
  return TAPWISE_WEB_LINK;
}

std::string about_box_content(const std::string& portable_folder) noexcept {
  std::string content = message_format(MsgAboutText, TAPWISE_VERSION, about_author_name(),
                                       about_web_link(), about_web_link());
  if (!portable_folder.empty()) {
    // The folder is the learner's path, not markup: a "<" in it stays text.
    std::string escaped;
    for (const char c : portable_folder)
      escaped += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
    content += message_format(MsgAboutPortable, escaped.c_str());
  }
  return content;
}

void about_box_show(const AppContext& app) noexcept {
  try {
    const std::wstring title = ui_wide(message_format(MsgAboutTitle, "Tapwise").c_str());
    const UiUtf8String portable = ui_utf8_from_utf16(app_portable_data_folder(app).c_str(), -1);
    const std::wstring content =
        ui_wide(about_box_content(portable ? portable.get() : std::string()).c_str());
    HICON icon = static_cast<HICON>(
        LoadImageW(app.instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ui_scale(32), ui_scale(32), 0));
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = app.main_window;
    config.hInstance = app.instance;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION |
                     TDF_POSITION_RELATIVE_TO_WINDOW | (icon ? TDF_USE_HICON_MAIN : 0);
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.hMainIcon = icon;
    config.pszMainInstruction = L"Tapwise";
    config.pszContent = content.c_str();
    config.pfCallback = about_callback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&app);
    int button = 0;
    (void)TaskDialogIndirect(&config, &button, nullptr, nullptr);
    if (icon) DestroyIcon(icon);
  } catch (const std::bad_alloc&) {
    // No memory for the texts: no About box.
  }
}
