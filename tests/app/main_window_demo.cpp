// The main window in a chosen state, for screenshots: idle, mid-run (after
// a wrong key), after a run or with the review of the run open, with the
// exercises of a given folder.
//   main_window_demo.exe --exe-folder=Z:\path --stage=idle|running|result|review|limit|keys
//                        [--lang=en] [--category=N] [--input=romaji|kana] [--keys=KEYS]
//                        [--data-root=Z:\path]
//                        [--guided=en|romaji|kana [--lessons=N]]
//                        [--window=maximised|least|WIDTHxHEIGHT] [--command=ID]
//                        [--dpi=N] [--high-contrast]
// --stage=limit types, keeping errors, one right key and then wrong ones past
// the number that may stand; --stage=keys types the keys of --keys= and stays
// in the run. --guided chooses the Guided mode and its
// lessons; --lessons types that many whole lessons first (one wrong key in
// nine), so the key set has grown. --command sends a menu command at the end
// (218: Getting Started; 234 and 235: light and dark colours). --dpi lays
// every window out for N DPI; --high-contrast tells the window that the
// system's high contrast is on (its colours are the system's in force).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/main_window.h"
#include "app/practice_controller.h"
#include "app/startup.h"
#include "widgets/ui.h"

namespace {

// Starts the real application on a substitute clock, puts its main window into the requested state
// by sending the messages that a learner's actions would cause, then runs the normal message loop
// so that the window stays open. type_keys and wmain share g_now, which moves only where they add
// to it, so times on screen stand still afterwards. The category and input method are set before
// Start.
std::uint64_t g_now = 1000;
std::uint64_t demo_clock(void*) {
  return g_now;
}

// Gives the rest of the first argument that begins with `name`, so "--stage=result" yields
// "result". A missing option and an empty one both give an empty string.
std::wstring option(int argc, wchar_t** argv, const wchar_t* name) {
  const std::size_t n = std::wcslen(name);
  for (int i = 1; i < argc; ++i)
    if (std::wcsncmp(argv[i], name, n) == 0) return argv[i] + n;
  return {};
}

// Types `count` keys of the current exercise, every `wrong_at`-th one wrong.
void type_keys(MainWindow& w, int count, int wrong_at) {
  if (w.flow.run.run_input_method != InputMethodText) {
    for (int i = 0; i < count; ++i) {
      std::uint32_t key = practice_session_next_key(w.flow.run.run_session.get());
      if (wrong_at && i % wrong_at == wrong_at - 1) key = key == 'x' ? 'y' : 'x';
      g_now += 180;
      practice_key_callback(&w, key);
    }
    SendMessageW(w.hwnd, WM_TIMER, TimerPractice, 0);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const Exercise* ex = practice_current_exercise(w.flow);
    if (!ex) return;
    const std::uint32_t at = practice_session_correct_prefix(w.flow.run.run_session.get());
    wchar_t c = static_cast<wchar_t>(ex->code_points[at < ex->length ? at : 0]);
    if (wrong_at && i % wrong_at == wrong_at - 1) c = c == L'x' ? L'y' : L'x';
    g_now += 180;
    SendMessageW(w.input_box, WM_CHAR, c, 1);
  }
  SendMessageW(w.hwnd, WM_TIMER, TimerPractice, 0);
}

}  // namespace

// The entry point of a wide-character console program (-municode).
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = option(argc, argv, L"--exe-folder=");
  const std::wstring stage = option(argc, argv, L"--stage=");
  const UiUtf8String exe_folder = ui_utf8_from_utf16(folder.c_str(), -1);
  AppOptions options;
  const std::wstring line = GetCommandLineW();
  options.command_line = line.c_str();
  options.exe_folder = exe_folder && *exe_folder.get() ? exe_folder.get() : nullptr;
  // A data folder of its own keeps the learner's settings (and kept window
  // places) out of the picture.
  const std::wstring data_root = option(argc, argv, L"--data-root=");
  if (!data_root.empty()) options.data_root = data_root.c_str();
  options.clock = demo_clock;
  // No question of how the learner types: the system's input, unless --input says otherwise.
  options.ask_input = [](HWND, const wchar_t*, const wchar_t*, const wchar_t* const*) { return 2; };
  options.dpi = _wtoi(option(argc, argv, L"--dpi=").c_str());
  for (int i = 1; i < argc; ++i)
    if (std::wcscmp(argv[i], L"--high-contrast") == 0)
      options.high_contrast = [](void*) { return true; };
  std::unique_ptr<AppContext> app = app_startup(GetModuleHandleW(nullptr), options);
  if (!app) return 1;
  MainWindow* w = main_window_state(app->main_window);
  // --category=N and --input=romaji|kana choose as the learner would; without
  // --input, a first Japanese category asks how the learner types.
  const std::wstring category = option(argc, argv, L"--category=");
  const std::wstring input = option(argc, argv, L"--input=");
  // The input first: a chosen input is not asked for again.
  if (w && !input.empty()) {
    SendMessageW(w->input_list, CB_SETCURSEL, input == L"kana" ? 2 : 1, 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdInputList, CBN_SELCHANGE), 0);
  }
  if (w && !category.empty()) {
    SendMessageW(w->category_list, CB_SETCURSEL, _wtoi(category.c_str()), 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE), 0);
  }
  const std::wstring guided = option(argc, argv, L"--guided=");
  if (w && !guided.empty()) {
    SendMessageW(w->mode_list, CB_SETCURSEL, 3, 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdModeList, CBN_SELCHANGE), 0);
    const int item = guided == L"kana" ? 2 : guided == L"romaji" ? 1 : 0;
    SendMessageW(w->guide.lessons_list, CB_SETCURSEL, item, 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdGuideLessonsList, CBN_SELCHANGE), 0);
    const int lessons = _wtoi(option(argc, argv, L"--lessons=").c_str());
    for (int i = 0; i < lessons; ++i) {
      SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0);
      for (int guard = 0; practice_in_progress(w->flow) && guard < 500; ++guard)
        type_keys(*w, 9, 9);
      g_now += 2000;
      SendMessageW(w->hwnd, WM_TIMER, TimerProtect, 0);
    }
  }
  // --window sizes the window as the learner would drag or maximise it.
  const std::wstring size = option(argc, argv, L"--window=");
  if (w && size == L"maximised") {
    // Wine without a window manager does not give a maximised window the
    // screen: the window gets the work area, as maximised it would.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(w->hwnd, nullptr, work.left, work.top, work.right - work.left,
                 work.bottom - work.top, SWP_NOZORDER);
  } else if (w && (size == L"least" || size.find(L'x') != std::wstring::npos)) {
    int width = 1;
    int height = 1;
    if (size != L"least") swscanf(size.c_str(), L"%dx%d", &width, &height);
    SetWindowPos(w->hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
  }
  if (w && stage == L"limit") {
    SendMessageW(w->judge_list, CB_SETCURSEL, 1, 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdJudgeList, CBN_SELCHANGE), 0);
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0);
    type_keys(*w, 1, 0);
    type_keys(*w, 7, 1);
  } else if (w && stage == L"keys") {
    // The keys of --keys= typed one by one, as a learner would.
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0);
    for (wchar_t c : option(argc, argv, L"--keys=")) {
      g_now += 180;
      SendMessageW(w->input_box, WM_CHAR, c, 1);
    }
    SendMessageW(w->hwnd, WM_TIMER, TimerPractice, 0);
  } else if (w && stage != L"idle") {
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0);
    const bool finished = stage == L"result" || stage == L"review";
    type_keys(*w, finished ? 70 : 12, 9);
    if (finished) {
      g_now += 8000;
      SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdStop, BN_CLICKED), 0);
    }
    if (stage == L"review") SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(IdReview, BN_CLICKED), 0);
  }
  const std::wstring command = option(argc, argv, L"--command=");
  if (w && !command.empty())
    SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(_wtoi(command.c_str()), 0), 0);
  return app_message_loop(*app);
}
