// The real Save As dialog of the export commands, answered from a timer that
// runs inside the dialog's own message loop.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/messages.h"
#include "tests/support/temp_dir.h"
#include "tools/export_command.h"
#include "widgets/ui.h"

namespace {

// What the timer saw in the dialog and what it answers: names to type one
// after the other (a folder opens it), or none to cancel.
struct DialogScript {
  std::vector<std::wstring> answers;
  std::wstring proposed;
  std::vector<std::wstring> types;
  bool seen = false;
};
DialogScript g_script;

BOOL CALLBACK find_dialog(HWND window, LPARAM result) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring control_text(HWND control) {
  wchar_t text[600] = {};
  GetWindowTextW(control, text, 600);
  return text;
}

void CALLBACK answer_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), find_dialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;
  HWND name = GetDlgItem(dialog, cmb13);
  if (name == nullptr) name = GetDlgItem(dialog, edt1);
  if (g_script.seen) {  // a later step of the script
    SetWindowTextW(name, g_script.answers.front().c_str());
    g_script.answers.erase(g_script.answers.begin());
    if (g_script.answers.empty()) KillTimer(nullptr, timer);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return;
  }
  g_script.seen = true;
  g_script.proposed = control_text(name);
  HWND types = GetDlgItem(dialog, cmb1);
  const LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    g_script.types.push_back(text);
  }
  if (g_script.answers.empty()) {
    KillTimer(nullptr, timer);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

std::wstring wide(const std::string& utf8) {
  const UiWideString w = ui_utf16_from_utf8(utf8.c_str());
  return w ? w.get() : L"";
}

std::wstring current_folder() {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  return folder;
}

UiUtf8String run_dialog(std::vector<std::wstring> answers) {
  g_script = DialogScript{};
  g_script.answers = std::move(answers);
  SetTimer(nullptr, 0, 200, answer_dialog);
  return save_file_dialog(nullptr, "typing_history_20270116.csv", message_text(136), L"csv");
}

TEST(ExportDialogTest, ProposesTheNameAndAddsTheDefaultExtension) {
  TempDir out;
  const std::wstring before = current_folder();
  // Opening the folder first moves the dialog there; the application's own
  // current folder must not follow.
  const UiUtf8String path = run_dialog({wide(out.path()), L"mine"});
  ASSERT_TRUE(g_script.seen);
  EXPECT_EQ(g_script.proposed, L"typing_history_20270116.csv");
  // "name|pattern|name|pattern||": the names are what the type list shows.
  const std::string filters = message_text(136);
  const std::size_t first_bar = filters.find('|');
  const std::size_t second_name = filters.find('|', first_bar + 1) + 1;
  EXPECT_EQ(g_script.types,
            (std::vector<std::wstring>{
                wide(filters.substr(0, first_bar)),
                wide(filters.substr(second_name, filters.find('|', second_name) - second_name))}));
  ASSERT_TRUE(path);
  EXPECT_EQ(wide(path.get()), wide(out.path("mine.csv")));
  EXPECT_EQ(current_folder(), before);
}

TEST(ExportDialogTest, CancelGivesNothing) {
  const UiUtf8String path = run_dialog({});
  EXPECT_TRUE(g_script.seen);
  EXPECT_FALSE(path);
}

}  // namespace
