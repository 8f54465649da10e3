// Start-up of the application and its message loop.
#include "app/startup.h"

#include <commctrl.h>

#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "app/main_window.h"
#include "app/menus.h"
#include "app/pending_view.h"
#include "app/preferences.h"
#include "app/tool_windows.h"
#include "history/export_temp_record.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "tools/chart.h"
#include "tools/tool_window.h"
#include "widgets/diag_log.h"
#include "widgets/key_set_row.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// Ignores its context because std::rand keeps its own state. start installs it when the options
// bring no random15, and seeds it before the catalogue and the windows are built.
std::uint32_t c_runtime_rand(void*) {
  return static_cast<std::uint32_t>(std::rand());
}

// Opens the history in the data folder; on failure composes nothing yet (the
// notice needs the settled language) but returns why.
Status open_history(AppContext& app, const std::wstring& data_folder) {
  // An empty folder path ends here as StatusNoData, which compose_history_notice turns into the
  // message about the missing data folder.
  if (data_folder.empty()) return StatusNoData;
  const UiUtf8String path = ui_utf8_from_utf16((data_folder + L"\\history.sqlite3").c_str(), -1);
  if (!path) return StatusOutOfMemory;
  HistoryStore* store = nullptr;
  const Status status = history_open(&store, path.get());
  // The store is taken over only on StatusOk. On any other status app.history is null, so code
  // that uses the history has to allow for null.
  app.history = status == StatusOk ? store : nullptr;
  // The temporary file an export left when it was cut off goes now.
  if (app.history) (void)history_export_clean_up(app.history);
  // Has to run before compose_history_notice, which reads app.pending.history_waiting to choose
  // its wording.
  if (pending_history_can_wait(status)) pending_view_history_waits(app, path.get(), status);
  return status;
}

// The order of the tests matters: StatusBusy while the history waits gets a text without a reason,
// and another status while it waits gets one naming the status. StatusBusy with nothing waiting
// falls through to MsgHistoryOpenFailed. Call it after the display language is settled, since the
// texts are fetched here and stored.
void compose_history_notice(AppContext& app, Status opened) {
  app.has_history_notice = opened != StatusOk;
  if (opened == StatusNoData) {
    app.history_notice = message_text(MsgNoDataFolder);
  } else if (opened == StatusBusy && app.pending.history_waiting) {
    app.history_notice = message_text(MsgHistoryWaiting);
  } else if (app.pending.history_waiting) {
    app.history_notice = message_format(MsgHistoryWaitingFor, status_text(opened));
  } else if (opened != StatusOk) {
    app.history_notice = message_format(MsgHistoryOpenFailed, status_text(opened));
  }
}

// The keyboard and input preferences, from the settings when there is a
// history.
void read_preferences(AppContext& app) {
  // The defaults depend on the display language, so that must be settled first. app.history may be
  // null here.
  const Preferences read = preferences_read(app.history, preferences_default(display_language()));
  app.layout = read.layout;
  app.keyboard_shown = read.keyboard_shown ? 1 : 0;
  app.input_method = read.input_method;
  app.input_method_chosen = read.input_method_chosen;
  app.error_sound = read.error_sound ? 1 : 0;
  app.text_size = read.text_size;
  app.appearance = read.appearance;
}

// A window kept maximised comes back maximised when the caller shows it as
// usual (not hidden or minimised).
int show_command_for(int asked, bool maximised) {
  // For example, a maximised window asked for with SW_SHOWDEFAULT gets SW_SHOWMAXIMIZED, while
  // SW_HIDE or SW_SHOWMINIMIZED is passed on unchanged.
  const bool usual = asked == SW_SHOWNORMAL || asked == SW_SHOW || asked == SW_SHOWDEFAULT;
  return maximised && usual ? SW_SHOWMAXIMIZED : asked;
}

// Each class is registered once per process; a later start-up (the window
// tests start the application many times) finds it registered.
bool register_classes(HINSTANCE instance) {
  // The results are held in variables so that one failed registration does not short-circuit the
  // others; any failure still makes the whole result false.
  const bool widgets = styled_text_register_classes(instance);
  const bool keyboard = keyboard_view_register_class(instance);
  const bool key_row = key_set_row_register_class(instance);
  const bool chart = chart_register(instance);  // the finished run's graph
  return main_window_register_class(instance) && widgets && keyboard && key_row && chart;
}

std::unique_ptr<AppContext> start(HINSTANCE instance, const AppOptions& options) {
  auto app = std::make_unique<AppContext>();
  app->instance = instance;
  app->options = options;
  // The context keeps its own copies of both folder strings, and options.data_root is pointed at
  // the copy, so neither depends on how long the caller's strings live. options.exe_folder is
  // cleared, leaving app->exe_folder as the one to read.
  if (options.data_root) app->data_root = options.data_root;
  if (options.exe_folder) app->exe_folder = options.exe_folder;
  app->options.data_root = options.data_root ? app->data_root.c_str() : nullptr;
  app->options.exe_folder = nullptr;
  if (!app->options.random15) app->options.random15 = c_runtime_rand;
  const std::wstring line = options.command_line ? options.command_line : L"";

  // Mixing the tick count into the time gives two starts within the same second different seeds
  // once the tick has moved on.
  std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr)) ^
                                   static_cast<std::uint32_t>(GetTickCount())));
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&icc);
  // A positive options.dpi overrides the screen's. This comes before the fonts and windows are
  // made; if GetDC fails, the DPI set earlier stays.
  if (options.dpi > 0) {
    ui_set_dpi(options.dpi);
  } else if (HDC screen = GetDC(nullptr)) {
    ui_set_dpi(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  if (!register_classes(instance)) return nullptr;

  // Without a data folder no log is opened and open_history reports StatusNoData, but start-up
  // goes on.
  const std::wstring data_folder = data_folder_path(*app, nullptr);
  if (!data_folder.empty()) diag_log_open(data_folder.c_str());
  const Status opened = open_history(*app, data_folder);
  // Needs app->history from open_history, and must precede the notice, the preferences and the
  // menus, which depend on the language.
  settle_display_language(std::wstring_view(line), GetUserDefaultUILanguage(), app->history,
                          app->language);
  compose_history_notice(*app, opened);
  read_preferences(*app);
  // Uses the text size that read_preferences has just stored.
  app_create_fonts(app->fonts, app->text_size);
  build_exercise_catalog(*app, app->catalog);
  (void)menus_create(*app);
  // The default hooks hold the address of the context. It stays valid when the unique_ptr is
  // returned, because moving the pointer does not move the object.
  app->tool_hooks = options.tool_hooks ? *options.tool_hooks : tool_windows_default_hooks(*app);

  if (!main_window_create(*app)) return nullptr;
  HWND hwnd = app->main_window;
  MainWindow* w = main_window_state(hwnd);
  if (!w) return nullptr;
  pending_view_started(*w);
  // The place is restored before ShowWindow, so the window first appears where it was kept.
  const bool maximised = main_window_restore_place(*w);
  ShowWindow(hwnd, show_command_for(options.show_command, maximised));
  UpdateWindow(hwnd);
  // Runs after UpdateWindow, so the first paint does not wait for the choosers. A failure here
  // still abandons the start-up, although the window has already been shown.
  if (!main_window_create_choosers(*w)) return nullptr;
  SetFocus(w->start);
  return app;
}

}  // namespace

// Turns running out of memory into null. Being noexcept, it would end the program on any other
// exception that got this far.
std::unique_ptr<AppContext> app_startup(HINSTANCE instance, const AppOptions& options) noexcept {
  try {
    return start(instance, options);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int app_message_loop(AppContext& app) noexcept {
  MSG msg{};
  // GetMessageW returns 0 for WM_QUIT and -1 on an error, so the comparison stops on both; a plain
  // truth test would keep looping on -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (app.accelerators && app.main_window &&
        TranslateAcceleratorW(app.main_window, app.accelerators, &msg))
      continue;
    // Accelerators come first, then the main window, then the tool windows' dialog keys. The first
    // to take a message ends its handling, so it is neither translated nor dispatched again.
    if (main_window_take_message(app.main_window, &msg)) continue;
    if (tool_window_dialog_message(&msg) != 0) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
