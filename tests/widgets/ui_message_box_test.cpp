// The program's message box under Wine: its buttons named in the display
// language whatever the system's, the answer of each, and closing it. A thread
// timer, run by the box's own loop, reads the buttons and presses one.
#include "widgets/ui_message_box.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/support/window_readback.h"

namespace {

struct Seen {
  std::vector<std::wstring> buttons;
  std::wstring text;
  int press = 0;  // the button to press; 0: the close box
  int tries = 0;
};
Seen g_seen;

BOOL CALLBACK collect(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  wchar_t text[256] = {};
  GetClassNameW(hwnd, cls, 64);
  GetWindowTextW(hwnd, text, 256);
  if (std::wstring(cls) == L"Button") g_seen.buttons.emplace_back(text);
  if (std::wstring(text).find(L"delete") != std::wstring::npos) g_seen.text = text;
  return TRUE;
}

void CALLBACK answer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = thread_visible_dialog();
  if (!box) {
    if (++g_seen.tries > 100) KillTimer(nullptr, id);
    return;
  }
  KillTimer(nullptr, id);
  EnumChildWindows(box, collect, 0);
  if (g_seen.press) {
    SendMessageW(box, TDM_CLICK_BUTTON, static_cast<WPARAM>(g_seen.press), 0);
  } else {
    SendMessageW(box, WM_CLOSE, 0, 0);  // the close box, which answers as Esc does
  }
}

int ask(DisplayLanguage language, UINT type, int press) {
  set_display_language(language);
  g_seen = Seen{};
  g_seen.press = press;
  SetTimer(nullptr, 0, 50, answer);
  const int result = ui_message_box(nullptr, L"Really delete it?", L"Tapwise", type);
  set_display_language(LanguageJapanese);
  return result;
}

TEST(UiMessageBox, ButtonsInTheDisplayLanguage) {
  EXPECT_EQ(ask(LanguageJapanese, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDYES), IDYES);
  EXPECT_EQ(g_seen.buttons, (std::vector<std::wstring>{L"はい(&Y)", L"いいえ(&N)"}));
  EXPECT_EQ(ask(LanguageEnglish, MB_YESNO | MB_ICONQUESTION, IDNO), IDNO);
  EXPECT_EQ(g_seen.buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
  EXPECT_EQ(ask(LanguageJapanese, MB_OKCANCEL, IDOK), IDOK);
  EXPECT_EQ(g_seen.buttons, (std::vector<std::wstring>{L"OK", L"キャンセル"}));
}

TEST(UiMessageBox, ClosingAnswersAsTheSystemsBoxWould) {
  EXPECT_EQ(ask(LanguageEnglish, MB_YESNO, 0), IDNO);
  EXPECT_EQ(ask(LanguageEnglish, MB_YESNOCANCEL, 0), IDCANCEL);
  EXPECT_EQ(ask(LanguageEnglish, MB_OK | MB_ICONINFORMATION, 0), IDOK);
}

}  // namespace
