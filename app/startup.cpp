// Start-up sequence, the exercise catalogue of the running process, the
// message loop and shut-down.
#include "app/startup.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/data_folder.h"
#include "app/display_language.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "app/menus_tools.h"
#include "app/messages.h"
#include "app/practice_run.h"
#include "app/wide_text.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "tools/tool_window.h"
#include "tools/weak_window.h"
#include "widgets/diag_log.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// Why the history store is missing, until the notice can be composed in the
// settled display language.
enum class HistoryProblem { None, NoDataFolder, OpenFailed };
HistoryProblem g_history_problem = HistoryProblem::None;
Status g_history_open_status = StatusOk;

// Dialog-style keyboard handling of the tool windows.
bool tool_windows_take_message(MSG* msg) {
  return tool_window_dialog_message(msg) != 0;
}

std::string own_exercise_folder_utf8() {
  const std::wstring folder = data_folder_path(L"problems");
  return folder.empty() ? std::string() : utf8_from_wide(folder.c_str(), -1);
}

void open_history(const std::wstring& data_folder) {
  g_history_problem = HistoryProblem::None;
  if (data_folder.empty()) {
    g_history_problem = HistoryProblem::NoDataFolder;
    return;
  }
  const std::wstring path = data_folder + L"\\history.sqlite3";
  const std::string utf8 = utf8_from_wide(path.c_str(), -1);
  HistoryStore* store = nullptr;
  const Status status = history_open(&store, utf8.c_str());
  if (status != StatusOk) {
    g_shell.history = nullptr;
    g_history_problem = HistoryProblem::OpenFailed;
    g_history_open_status = status;
    return;
  }
  g_shell.history = store;
}

void compose_history_notice() {
  g_shell.has_history_notice = g_history_problem != HistoryProblem::None;
  if (g_history_problem == HistoryProblem::NoDataFolder) {
    g_shell.history_notice = message_text(24);
  } else if (g_history_problem == HistoryProblem::OpenFailed) {
    g_shell.history_notice = message_format(25, status_text(g_history_open_status));
  }
}

void read_keyboard_preferences() {
  const bool english = display_language() == LanguageEnglish;
  g_shell.layout = keyboard_layout_get(english ? LayoutUs : LayoutJis);
  g_shell.keyboard_shown = 1;
  if (!g_shell.history) return;
  char value[16] = {};
  if (history_get_setting(g_shell.history, "keyboard", english ? "us" : "jis", value,
                          sizeof value) == StatusOk)
    g_shell.layout = keyboard_layout_get(keyboard_layout_id_from_setting(value));
  char shown[16] = {};
  if (history_get_setting(g_shell.history, "show_keyboard", "1", shown, sizeof shown) == StatusOk)
    g_shell.keyboard_shown = std::string(shown) != "0";
}

void centre_on_work_area(HWND hwnd) {
  RECT area{};
  RECT wr{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(hwnd, &wr);
  const int width = wr.right - wr.left;
  const int height = wr.bottom - wr.top;
  const int left = area.left + ((area.right - area.left) - width) / 2;
  const int top = area.top + ((area.bottom - area.top) - height) / 2;
  SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HWND app_startup(HINSTANCE instance, const wchar_t* command_line, int show_command) noexcept {
  g_shell.instance = instance;
  const std::wstring line = command_line ? command_line : L"";

  std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr)) ^
                                   static_cast<std::uint32_t>(GetTickCount())));

  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&icc);

  if (HDC screen = GetDC(nullptr)) {
    ui_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }

  styled_text_register_classes(instance);
  keyboard_view_register_class(instance);
  main_window_register_class(instance);

  const std::wstring data_folder = data_folder_path(nullptr);
  if (!data_folder.empty()) diag_log_open(data_folder.c_str());

  open_history(data_folder_path(nullptr));

  settle_display_language(std::wstring_view(line), GetUserDefaultUILanguage(), g_shell.history);
  compose_history_notice();

  read_keyboard_preferences();
  app_create_fonts();
  build_exercise_catalog();
  (void)menus_create();

  HWND hwnd = main_window_create(instance);
  if (!hwnd) {
    app_shutdown();
    return nullptr;
  }
  tool_windows_init();
  publish_categories();
  centre_on_work_area(hwnd);
  ShowWindow(hwnd, show_command);
  UpdateWindow(hwnd);
  if (MainWindow* w = main_window(); w && w->start) SetFocus(w->start);
  return hwnd;
}

int app_message_loop() noexcept {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (g_shell.accelerators && g_shell.main_window &&
        TranslateAcceleratorW(g_shell.main_window, g_shell.accelerators, &msg))
      continue;
    if (tool_windows_take_message(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void app_shutdown() noexcept {
  if (g_shell.main_window && IsWindow(g_shell.main_window)) DestroyWindow(g_shell.main_window);
  g_shell.main_window = nullptr;
  end_practice_run();
  clear_review_list();
  history_close(g_shell.history);
  g_shell.history = nullptr;
  g_shell.has_history_notice = 0;
  g_shell.history_notice.clear();
  g_shell.catalog.entries.clear();
  if (g_shell.accelerators) DestroyAcceleratorTable(g_shell.accelerators);
  g_shell.accelerators = nullptr;
  g_shell.menu = nullptr;
  app_delete_fonts();
}

void build_exercise_catalog() noexcept {
  catalog_build_from(g_shell.catalog, app_exe_folder(), own_exercise_folder_utf8(),
                     display_language() == LanguageEnglish ? 1 : 0);
}

void refresh_exercise_catalog(int only_if_changed) noexcept {
  MainWindow* w = main_window();
  if (practice_in_progress() || !w || !w->category_list) return;
  const int selection = static_cast<int>(SendMessageW(w->category_list, CB_GETCURSEL, 0, 0));
  ExerciseCatalog fresh;
  catalog_build_from(fresh, app_exe_folder(), own_exercise_folder_utf8(),
                     display_language() == LanguageEnglish ? 1 : 0);
  const bool same = catalog_same_files(g_shell.catalog, fresh);
  if (only_if_changed && same) return;
  std::string kept_set_id;
  if (selection >= 0 && selection < static_cast<int>(g_shell.catalog.entries.size()))
    kept_set_id = g_shell.catalog.entries[static_cast<std::size_t>(selection)].set_id;
  g_shell.catalog = std::move(fresh);
  int select = catalog_find_set_id(g_shell.catalog, kept_set_id);
  if (select < 0) select = 0;
  main_window_fill_category_list(select);
  set_practice_controls(0);
  publish_categories();
  show_panel_message(message_text(g_shell.catalog.entries.empty() ? 216 : 51));
  on_category_changed();
}

void open_my_exercises_folder() noexcept {
  const std::wstring folder = data_folder_path(L"problems");
  if (folder.empty()) return;
  ShellExecuteW(g_shell.main_window, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void publish_categories() noexcept {
  // The weak spots window takes its own copies: the arrays only borrow the
  // catalogue's strings for the call.
  try {
    std::vector<const char*> set_ids;
    std::vector<const char*> labels;
    for (const ExerciseCatalogEntry& entry : g_shell.catalog.entries) {
      set_ids.push_back(entry.set_id.c_str());
      labels.push_back(entry.category_label.c_str());
    }
    const int count = static_cast<int>(set_ids.size());
    set_ids.push_back(nullptr);
    labels.push_back(nullptr);
    weak_window_set_categories(set_ids.data(), labels.data(), count);
  } catch (const std::bad_alloc&) {
    // The weak spots window keeps its earlier list.
  }
}
