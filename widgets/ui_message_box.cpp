// Message boxes as task dialogs with buttons in the display language.
#include "widgets/ui_message_box.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "widgets/ui.h"

namespace {

struct Button {
  int id;
  MessageId text;
};

// The buttons of a MessageBoxW type, in its order; empty for another type.
std::vector<Button> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return {{IDOK, MsgOk}};
    case MB_OKCANCEL:
      return {{IDOK, MsgOk}, {IDCANCEL, MsgCancel}};
    case MB_YESNO:
      return {{IDYES, MsgButtonYes}, {IDNO, MsgButtonNo}};
    case MB_YESNOCANCEL:
      return {{IDYES, MsgButtonYes}, {IDNO, MsgButtonNo}, {IDCANCEL, MsgCancel}};
    default:
      return {};
  }
}

PCWSTR icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return TD_ERROR_ICON;
    case MB_ICONWARNING:
      return TD_WARNING_ICON;
    case MB_ICONINFORMATION:
    case MB_ICONQUESTION:  // a task dialog has no question icon
      return TD_INFORMATION_ICON;
    default:
      return nullptr;
  }
}

int default_index(UINT type) {
  switch (type & MB_DEFMASK) {
    case MB_DEFBUTTON2:
      return 1;
    case MB_DEFBUTTON3:
      return 2;
    default:
      return 0;
  }
}

int show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  const std::vector<Button> buttons = buttons_of(type);
  if (buttons.empty()) return MessageBoxW(owner, text, caption, type);
  std::vector<std::wstring> texts;
  std::vector<TASKDIALOG_BUTTON> items;
  for (const Button& b : buttons) texts.push_back(ui_wide(message_text(b.text)));
  for (std::size_t i = 0; i < buttons.size(); ++i)
    items.push_back({buttons[i].id, texts[i].c_str()});
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
  // Esc and the close box answer as the box's own Cancel, or No without one.
  const bool cancel = buttons.back().id == IDCANCEL || buttons.back().id == IDNO;
  if (cancel || buttons.size() == 1) config.dwFlags |= TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = caption;
  config.pszMainIcon = icon_of(type);
  config.pszContent = text;
  config.cButtons = static_cast<UINT>(items.size());
  config.pButtons = items.data();
  const int chosen = default_index(type);
  config.nDefaultButton = items[chosen < static_cast<int>(items.size()) ? chosen : 0].nButtonID;
  int button = 0;
  if (TaskDialogIndirect(&config, &button, nullptr, nullptr) != S_OK)
    return MessageBoxW(owner, text, caption, type);
  // A task dialog closed with Esc answers IDCANCEL, which a box without a
  // Cancel button never does.
  if (button == IDCANCEL && buttons.back().id != IDCANCEL) return buttons.size() == 1 ? IDOK : IDNO;
  return button;
}

}  // namespace

int ui_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) noexcept {
  try {
    return show(owner, text ? text : L"", caption ? caption : L"", type);
  } catch (...) {
    return 0;
  }
}
