// Both windows of the exercise and weak-spot tools on recorded data with
// Japanese text, left open for a while so they can be looked at or
// photographed: weak_window_demo [--close-after=MS] [--en] [--refusal].
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>

#include "app/messages.h"
#include "tests/analysis/recorded_history.h"
#include "tools/add_window.h"
#include "tools/weak_window.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

void record_demo_history(RecordedHistory& history) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t day = 86400;
  for (int i = 0; i < 3; ++i) {
    history.record("my:基本", JudgeStrict, now - (2 + i) * day,
                   {{"こんにちは、世界。", "こんにちはは、世界。"},
                    {"東京特許許可局", "東京特許許可局"},
                    {"The quick brown fox", "The quick brpown fox"},
                    {"jumps over the lazy dog", "jumps ovver the lazzy dog"},
                    {"Hello, World!", "hHello, World!"},
                    {"ＡＢＣ　全角", "ＡＢＣ 　全角"},
                    {"asdf jkl;", "asdf jkl;"}});
  }
  history.record("my:基本", JudgeStrict, now - 40 * day,
                 {{"The quick brown fox", "The quick brown fox"},
                  {"jumps over the lazy dog", "jumps over the lazy dog"}});
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  int close_after = 0;
  if (const wchar_t* arg = std::wcsstr(command_line, L"--close-after=")) {
    close_after = static_cast<int>(std::wcstol(arg + 14, nullptr, 10));
  }
  if (std::wcsstr(command_line, L"--en")) set_display_language(LanguageEnglish);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  keyboard_view_register_class(instance);
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                     nullptr, nullptr, instance, nullptr);
  const HFONT ui_font = ui_create_font(ui_faces_japanese_ui, 12, 0);
  const HFONT small_font = ui_create_font(ui_faces_japanese_ui, 11, 0);

  RecordedHistory history;
  record_demo_history(history);
  const char* const ids[] = {"my:基本", "en:words"};
  const char* const names[] = {"基本（自作）", "English words"};
  weak_window_init(instance, owner, history.store(), ui_font, small_font);
  weak_window_set_layout(keyboard_layout_get(LayoutJis));
  weak_window_set_categories(ids, names, 2);
  weak_window_open("my:基本");
  SetWindowPos(weak_window_controls().window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  TempDir folder;
  write_file(folder.path("基本.txt"),
             "\xEF\xBB\xBF"
             "こんにちは、世界。\n東京特許許可局\t早口言葉\n");
  write_file(folder.path("ことわざ.txt"),
             "\xEF\xBB\xBF"
             "猫に小判\n");
  const UiWideString wide_folder = ui_utf16_from_utf8(folder.path().c_str());
  add_window_init(instance, owner, ui_font, small_font, wide_folder.get(), nullptr, nullptr);
  add_window_open();
  const AddWindowControls add = add_window_controls();
  SetWindowPos(add.window, nullptr, 880, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui_set_text_utf8(add.text, "石の上にも三年");
  ui_set_text_utf8(add.note, "いしのうえにもさんねん");
  add_window_add_exercise();
  if (std::wcsstr(command_line, L"--refusal")) {
    ui_set_text_utf8(add.text, "石の上にも三年");  // already there: a red result line
    add_window_add_exercise();
  } else {
    ui_set_text_utf8(add.text, "急がば回れ");
    ui_set_text_utf8(add.note, "いそがばまわれ");
  }

  if (close_after > 0) SetTimer(nullptr, 0, static_cast<UINT>(close_after), nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DestroyWindow(owner);
  DeleteObject(ui_font);
  DeleteObject(small_font);
  return 0;
}
