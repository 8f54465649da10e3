// The input question as a task dialog with command links.
#include "app/input_question.h"

#include <windows.h>

#include <commctrl.h>

#include <array>

#include "app/app_context.h"
#include "messages/messages.h"
#include "widgets/ui.h"

namespace {

// The ways in the order of the dialog's links, the first preferred: it is
// judged key by key and works on every keyboard.
constexpr std::array<InputMethod, 3> kWays = {InputMethodRomaji, InputMethodKana, InputMethodText};
constexpr std::array<MessageId, 3> kWayTexts = {MsgInputQuestionRomaji, MsgInputQuestionKana,
                                                MsgInputQuestionSystem};
constexpr int kFirstButton = 1001;

}  // namespace

bool input_question_ask(const AppContext& app, InputMethod* answer) noexcept {
  if (!answer) return false;
  std::array<std::wstring, 3> ways;
  std::wstring title;
  std::wstring question;
  try {
    for (std::size_t i = 0; i < ways.size(); ++i) ways[i] = ui_wide(message_text(kWayTexts[i]));
    title = ui_wide(message_text(MsgInputQuestionTitle));
    question = ui_wide(message_text(MsgInputQuestion));
  } catch (...) {
    return false;
  }
  int chosen = -1;
  if (app.options.ask_input) {
    const wchar_t* texts[3] = {ways[0].c_str(), ways[1].c_str(), ways[2].c_str()};
    chosen = app.options.ask_input(app.main_window, title.c_str(), question.c_str(), texts);
  } else {
    TASKDIALOG_BUTTON buttons[3];
    for (int i = 0; i < 3; ++i)
      buttons[i] = {kFirstButton + i, ways[static_cast<std::size_t>(i)].c_str()};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = app.main_window;
    config.hInstance = app.instance;
    config.dwFlags =
        TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    // The question as the content, in the dialog's own font: the larger font
    // of a main instruction may lack Japanese where the system's does not
    // replace it.
    config.pszWindowTitle = title.c_str();
    config.pszContent = question.c_str();
    config.cButtons = 3;
    config.pButtons = buttons;
    config.nDefaultButton = kFirstButton;
    int button = 0;
    if (TaskDialogIndirect(&config, &button, nullptr, nullptr) == S_OK && button >= kFirstButton &&
        button < kFirstButton + 3)
      chosen = button - kFirstButton;
  }
  if (chosen < 0 || chosen >= 3) return false;
  *answer = kWays[static_cast<std::size_t>(chosen)];
  return true;
}
