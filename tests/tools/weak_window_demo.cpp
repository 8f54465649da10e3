// Both windows of the exercise and weak-spot tools on recorded data with
// Japanese text and romaji and kana runs, in the application's fonts, left
// open for a while so they can be looked at or photographed:
//   weak_window_demo [--close-after=MS] [--en] [--refusal] [--speed]
//                    [--input=N] [--dpi=N] [--key-history] [--period=N]
// --speed colours the heat map by typing time, --input chooses entry N of
// the input list (1 system input, 2 romaji, 3 kana), --dpi lays the windows
// out for that screen density (default: the screen's), --key-history
// records four months of generated practice instead and shows the history
// of the list's first character, --period chooses entry N of the period list
// (0 14 days, 1 30 days, 2 all time).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>

#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/analysis/generated_history.h"
#include "tests/analysis/recorded_history.h"
#include "tests/tools/key_runs.h"
#include "tools/add_window.h"
#include "tools/weak_window.h"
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
  // Romaji: しゃ with a wrong key after its s, t slow; kana input on the JIS
  // keys, ね slow and once mistyped as め.
  KeyRun romaji;
  romaji.set_id = "my:基本";
  romaji.genre = "基本（自作）";
  romaji.slow_keys = "t";
  for (int i = 0; i < 6; ++i) {
    romaji.started_unix = now - (1 + i) * day;
    romaji.exercises = {{"写真を撮る", "しゃしんをとる", "sqyashinnwotoru"},
                        {"つくえ", "", "tukue"},
                        {"きつね", "", "kitsune"},
                        {"さかな", "", "sakana"},
                        {"しゃしん", "", "shasinn"}};
    record_key_run(history.store(), romaji);
  }
  KeyRun kana = romaji;
  kana.input = InputMethodKana;
  kana.slow_keys = "ね";
  for (int i = 0; i < 3; ++i) {
    kana.started_unix = now - (1 + i) * day + 600;
    kana.exercises = {{"ねこ", "", "めねこ"},
                      {"さかな", "", "さかな"},
                      {"きつね", "", "きつね"},
                      {"たぬき", "", "たぬき"}};
    record_key_run(history.store(), kana);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  int close_after = 0;
  if (const wchar_t* arg = std::wcsstr(command_line, L"--close-after=")) {
    close_after = static_cast<int>(std::wcstol(arg + 14, nullptr, 10));
  }
  if (std::wcsstr(command_line, L"--en")) set_display_language(LanguageEnglish);
  {
    const HDC screen = GetDC(nullptr);
    ui_set_dpi(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  if (const wchar_t* arg = std::wcsstr(command_line, L"--dpi=")) {
    ui_set_dpi(static_cast<int>(std::wcstol(arg + 6, nullptr, 10)));
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                     nullptr, nullptr, instance, nullptr);
  const bool english = display_language() == LanguageEnglish;
  const wchar_t* const* faces = english ? ui_faces_english_ui : ui_faces_japanese_ui;
  const HFONT ui_font = ui_create_font(faces, 14, 0);
  const HFONT small_font = ui_create_font(faces, 12, 0);

  RecordedHistory history;
  const bool key_history = std::wcsstr(command_line, L"--key-history") != nullptr;
  if (key_history) {
    GeneratedShape shape;
    shape.now = static_cast<std::int64_t>(std::time(nullptr));
    shape.sessions = 160;
    generate_history(history.store(), shape);
  } else {
    record_demo_history(history);
  }
  const char* const ids[] = {"my:基本", "en:words", "kana", "romaji"};
  const char* const names[] = {"基本（自作）", "English words", "かな", "ローマ字"};
  const WeakWindowConfig weak_config{instance, owner,      history.store(),
                                     ui_font,  small_font, keyboard_layout_get(LayoutJis)};
  HWND weak = weak_window_create(weak_config);
  weak_window_set_categories(weak, ids, names, 4);
  weak_window_open(weak, key_history ? "en:words" : "my:基本");
  SetWindowPos(weak, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const WeakWindowControls weak_controls = weak_window_controls(weak);
  if (const wchar_t* arg = std::wcsstr(command_line, L"--input=")) {
    SendMessageW(weak_controls.input, CB_SETCURSEL, std::wcstol(arg + 8, nullptr, 10), 0);
    SendMessageW(weak, WM_COMMAND, MAKEWPARAM(WeakCmdInput, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(weak_controls.input));
  }
  if (std::wcsstr(command_line, L"--speed")) {
    SendMessageW(weak_controls.by_speed, BM_CLICK, 0, 0);
  }
  if (const wchar_t* arg = std::wcsstr(command_line, L"--period=")) {
    SendMessageW(weak_controls.period, CB_SETCURSEL, std::wcstol(arg + 9, nullptr, 10), 0);
    SendMessageW(weak, WM_COMMAND, MAKEWPARAM(WeakCmdPeriod, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(weak_controls.period));
  }
  if (key_history) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(weak_controls.chars, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageW(weak_controls.key_history_button, BM_CLICK, 0, 0);
    // Beside the Weak Spots window where the screen has room, else below it.
    const HWND shown = weak_window_key_history(weak);
    RECT weak_at{}, shown_at{};
    GetWindowRect(weak, &weak_at);
    GetWindowRect(shown, &shown_at);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    const int x = std::max(0, screen - static_cast<int>(shown_at.right - shown_at.left));
    SetWindowPos(shown, HWND_TOP, x,
                 static_cast<int>(weak_at.bottom - (shown_at.bottom - shown_at.top) / 2), 0, 0,
                 SWP_NOSIZE);
  }
  RECT weak_rect{};
  GetWindowRect(weak, &weak_rect);

  TempDir folder;
  write_file(folder.path("基本.txt"),
             "\xEF\xBB\xBF"
             "こんにちは、世界。\n東京特許許可局\t早口言葉\n");
  write_file(folder.path("ことわざ.txt"),
             "\xEF\xBB\xBF"
             "猫に小判\n");
  const std::wstring wide_folder = ui_wide(folder.path().c_str());
  AddWindowConfig add_config{};
  add_config.instance = instance;
  add_config.owner = owner;
  add_config.ui_font = ui_font;
  add_config.small_ui_font = small_font;
  add_config.exercise_folder = wide_folder.c_str();
  HWND add_window = add_window_create(add_config);
  if (!key_history) add_window_open(add_window);
  const AddWindowControls add = add_window_controls(add_window);
  SetWindowPos(add.window, nullptr, 0, weak_rect.bottom + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui_set_text_utf8(add.text, "石の上にも三年");
  ui_set_text_utf8(add.reading, "いしのうえにもさんねん");
  add_window_add_exercise(add_window);
  if (std::wcsstr(command_line, L"--refusal")) {
    ui_set_text_utf8(add.text, "石の上にも三年");  // already there: a red result line
    add_window_add_exercise(add_window);
  } else {
    ui_set_text_utf8(add.text, "急がば回れ");
    ui_set_text_utf8(add.note, "遠回りでも安全な道を");
    ui_set_text_utf8(add.reading, "いそがばまわれ");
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
