// Shows the Practice History window on a recorded history for screenshots:
//   history_window_demo [--sessions N] [--period P] [--no-store] [--lang=en]
//                       [--save-dialog] [--delete] [--dpi N] [--wait MS]
//                       [--all] [--calendar] [--day N] [--table]
// --sessions records N days of practice (0: an empty history), --period picks
// the chart's grouping (0-3), --no-store shows the window as it is when the
// history could not be opened, --save-dialog opens the real Save As dialog of
// the CSV export, --delete selects the newest session and asks to delete it,
// --dpi lays it out for that screen density (default: the screen's), --all
// shows all records, --calendar the calendar (--day N chooses the day N days
// before the history's last day), --table the figures as a table. The
// window is in the application's fonts, at the screen's top left corner; the
// program ends after --wait milliseconds.
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "history/history_goals.h"
#include "messages/messages.h"
#include "tests/tools/history_window_fixture.h"
#include "tools/history_window.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"

namespace {

void CALLBACK quit_now(HWND, UINT, UINT_PTR, DWORD) {
  ExitProcess(0);
}

void record_days(HistoryFile& history, int days) {
  // A second condition, recorded first so that the daily practice is the
  // most recently used one.
  FixtureRun timed;
  timed.set_id = "en:words";
  timed.genre = "English words";
  timed.practice = "timed";
  timed.time_limit_ms = 60000;
  timed.finish_ms = 60000;
  timed.started_unix = kFixtureNow - (days + 2) * kFixtureDay;
  history.record(timed);
  for (int d = 0; d < days; ++d) {
    const int runs = d % 3 == 0 ? 2 : 1;
    for (int k = 0; k < runs; ++k) {
      FixtureRun run;
      run.started_unix = kFixtureNow - (days - d) * kFixtureDay + k * 1800;
      const double speed = 170 + d * 3.5 + 25 * std::sin(d * 1.7 + k);
      run.finish_ms = static_cast<std::uint64_t>(60 * 60000.0 / speed);
      run.typos = (d * 7 + k * 3) % 6;
      history.record(run);
    }
  }
  const Goal goal{1, 260, 1, 97};
  (void)history_set_goal(history.store(), "basic", &goal);
}

}  // namespace

int wmain(int argc, wchar_t** argv);  // the entry point with -municode

int wmain(int argc, wchar_t** argv) {
  int sessions = 36;
  int period = 0;
  int wait_ms = 4000;
  bool no_store = false;
  bool save_dialog = false;
  bool delete_prompt = false;
  bool all_records = false;
  bool calendar = false;
  bool table = false;
  int day = -1;
  {
    const HDC screen = GetDC(nullptr);
    ui_set_dpi(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--sessions") == 0 && i + 1 < argc) {
      sessions = _wtoi(argv[++i]);
    } else if (std::wcscmp(argv[i], L"--period") == 0 && i + 1 < argc) {
      period = _wtoi(argv[++i]);
    } else if (std::wcscmp(argv[i], L"--wait") == 0 && i + 1 < argc) {
      wait_ms = _wtoi(argv[++i]);
    } else if (std::wcscmp(argv[i], L"--no-store") == 0) {
      no_store = true;
    } else if (std::wcscmp(argv[i], L"--save-dialog") == 0) {
      save_dialog = true;
    } else if (std::wcscmp(argv[i], L"--delete") == 0) {
      delete_prompt = true;
    } else if (std::wcscmp(argv[i], L"--all") == 0) {
      all_records = true;
    } else if (std::wcscmp(argv[i], L"--calendar") == 0) {
      calendar = true;
    } else if (std::wcscmp(argv[i], L"--table") == 0) {
      table = true;
    } else if (std::wcscmp(argv[i], L"--day") == 0 && i + 1 < argc) {
      day = _wtoi(argv[++i]);
    } else if (std::wcscmp(argv[i], L"--dpi") == 0 && i + 1 < argc) {
      ui_set_dpi(_wtoi(argv[++i]));
    } else if (std::wcscmp(argv[i], L"--lang=en") == 0) {
      set_display_language(LanguageEnglish);
    }
  }

  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  const bool english = display_language() == LanguageEnglish;
  HFONT ui_font = ui_create_font(english ? ui_faces_english_ui : ui_faces_japanese_ui, 14, 0);
  HFONT small_font = ui_create_font(english ? ui_faces_english_ui : ui_faces_japanese_ui, 12, 0);
  HWND owner = CreateWindowExW(0, L"STATIC", L"Tapwise", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);

  std::unique_ptr<HistoryFile> history;
  if (!no_store) {
    history = std::make_unique<HistoryFile>();
    if (sessions > 0) record_days(*history, sessions);
  }
  HistoryWindowConfig config{GetModuleHandleW(nullptr), owner, history ? history->store() : nullptr,
                             ui_font, small_font};
  config.clock = [] { return kFixtureNow; };
  HWND window = history_window_create(config);
  if (window == nullptr) return 1;
  history_window_show(window);
  const HistoryWindowControls c = history_window_controls(window);
  if (period > 0) {
    SendMessageW(c.period, CB_SETCURSEL, period, 0);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(HistoryCmdPeriod, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c.period));
  }
  if (all_records) {
    SendMessageW(c.filter, CB_SETCURSEL, 0, 0);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(HistoryCmdFilter, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c.filter));
  }
  if (calendar) {
    SendMessageW(c.show_calendar, BM_CLICK, 0, 0);
    SetFocus(c.calendar);
    // The arrow keys choose the day as a learner would: back from today.
    for (int k = 0; k < day; ++k) SendMessageW(c.calendar, WM_KEYDOWN, VK_UP, 0);
    if (day >= 0) SendMessageW(c.calendar, WM_KEYDOWN, VK_SPACE, 0);
  }
  if (table) SendMessageW(c.as_table, BM_CLICK, 0, 0);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetTimer(nullptr, 0, static_cast<UINT>(wait_ms), quit_now);
  if (save_dialog) PostMessageW(c.export_csv, BM_CLICK, 0, 0);
  if (delete_prompt) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c.sessions, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    PostMessageW(c.delete_session, BM_CLICK, 0, 0);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (tool_window_dialog_message(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
