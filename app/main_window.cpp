// The main window "TCMainWindow": creation of its controls and the window
// procedure, which hands each message to the practice flow, the layout or the
// menus.
#include "app/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "app/app_context.h"
#include "app/appearance_view.h"
#include "app/catalog_view.h"
#include "app/guide_view.h"
#include "app/history_commands.h"
#include "app/input_chooser.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/menus.h"
#include "app/pending_view.h"
#include "app/practice_controller.h"
#include "app/preferences.h"
#include "history/history_query.h"
#include "history/history_retry.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "keyboard/keyboard_layout.h"
#include "tools/chart.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"
#include "widgets/window_place.h"

namespace {

// False when a control could not be made: the window is refused rather
// than shown without it.
bool create_controls(MainWindow& w) {
  constexpr DWORD V = WS_VISIBLE;
  constexpr DWORD T = WS_TABSTOP;
  void* display_panel = nullptr;
  void* input_box = reinterpret_cast<void*>(1);
  // Each label comes just before its chooser, so its access key moves the
  // focus there.
  w.category_label =
      main_controls_make(w, L"STATIC", message_text(MsgCategoryLabel), V, 0, nullptr, true);
  w.mode_label = main_controls_make(w, L"STATIC", message_text(MsgModeLabel), V, 0, nullptr, true);
  w.judge_label =
      main_controls_make(w, L"STATIC", message_text(MsgJudgeLabel), V, 0, nullptr, true);
  w.input_label =
      main_controls_make(w, L"STATIC", message_text(MsgInputLabel), 0, 0, nullptr, true);
  w.start = main_controls_make(w, L"BUTTON", message_text(MsgStartButton), V | T | BS_DEFPUSHBUTTON,
                               IdStart, nullptr, true);
  w.stop =
      main_controls_make(w, L"BUTTON", message_text(MsgStopButton), V | T, IdStop, nullptr, true);
  // The custom widgets' window texts are what screen readers call them. The
  // run's graph lies over the panel and the input box on the result screen:
  // they leave its pixels alone.
  w.exercise_panel = main_controls_make(w, kTextPanelClass, message_text(MsgAccessExercise),
                                        V | WS_CLIPSIBLINGS, 0, display_panel, false);
  w.input_box = main_controls_make(w, kInputBoxClass, message_text(MsgAccessTyping),
                                   V | WS_CLIPSIBLINGS, 0, input_box, false);
  w.previous_panel = main_controls_make(w, kTextPanelClass, message_text(MsgAccessPrevious), V, 0,
                                        display_panel, false);
  w.status_line = main_controls_make(w, L"STATIC", "", V | SS_NOPREFIX, 0, nullptr, true);
  w.keyboard_toggle = main_controls_make(w, L"BUTTON", message_text(MsgKeyboardToggleHide), V | T,
                                         IdKeyboardToggle, nullptr, true);
  w.keyboard_view = main_controls_make(w, kKeyboardViewClass, message_text(MsgAccessKeyboard), 0, 0,
                                       nullptr, false);
  if (w.keyboard_view) keyboard_view_set_layout(w.keyboard_view, w.app->layout);
  w.result_area = main_controls_make(w, kTextPanelClass, message_text(MsgAccessResult), V, 0,
                                     display_panel, false);
  w.review_button = main_controls_make(w, L"BUTTON", message_text(MsgReviewButton),
                                       V | T | WS_DISABLED, IdReview, nullptr, true);
  w.discard_button =
      main_controls_make(w, L"BUTTON", message_text(MsgDiscardButton), T, IdDiscard, nullptr, true);
  w.history_button = main_controls_make(w, L"BUTTON", message_text(MsgHistoryButton), V | T,
                                        IdHistory, nullptr, true);
  w.weak_button = main_controls_make(w, L"BUTTON", message_text(MsgWeakButton), V | T, IdWeakSpots,
                                     nullptr, true);
  // After the result's buttons in the tab order, and above the practice
  // area it covers.
  w.run_graph = main_controls_make(w, kChartClassName, "", T, 0, nullptr, false);
  if (w.run_graph) {
    chart_set_table_keys(w.run_graph, true);
    SetWindowPos(w.run_graph, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  for (HWND control : {w.category_label, w.mode_label, w.judge_label, w.input_label, w.start,
                       w.stop, w.exercise_panel, w.input_box, w.previous_panel, w.status_line,
                       w.keyboard_toggle, w.keyboard_view, w.result_area, w.review_button,
                       w.discard_button, w.history_button, w.weak_button, w.run_graph}) {
    if (!control) return false;
  }
  return guide_view_create_controls(w);
}

// One step of summarising the sessions an older version recorded, so the
// analysis can read summaries instead of every keystroke: a slice short
// enough that a key waiting behind it is answered at once. Another instance
// holding the file only postpones it: the attempt does not wait.
void summarise_step(MainWindow& w) {
  AppContext& app = *w.app;
  if (!app.history || !w.summary_work) {
    KillTimer(w.hwnd, TimerSummary);
    return;
  }
  if (practice_in_progress(w.flow)) return;
  bool finished = false;
  Status s = StatusOk;
  {
    const HistoryBriefWait no_wait(app.history, 0);
    s = history_summary_step(app.history, w.summary_work.get(), HISTORY_SUMMARY_STEP_EVENTS,
                             &finished);
  }
  if (finished || (s != StatusOk && s != StatusBusy)) {
    KillTimer(w.hwnd, TimerSummary);
    w.summary_work.reset();
  }
}

// The history is open: the first summary step finds out whether anything
// waits (at once when the history is marked as summarised), after the
// window has been painted.
void start_summaries(MainWindow& w) {
  if (!w.app->history) return;
  w.summary_work.reset(history_summary_work_create());
  if (w.summary_work) SetTimer(w.hwnd, TimerSummary, kSummaryStepMs, nullptr);
}

// The catalogue rebuilt (only when its files changed, if asked), and the
// window for the category chosen then.
void refresh_catalogue_view(MainWindow& w, int only_if_changed) {
  if (refresh_exercise_catalog(w, only_if_changed)) on_category_changed(w);
}

void refresh_catalogue(AppContext& app, int only_if_changed) {
  if (MainWindow* w = main_window_state(app.main_window))
    refresh_catalogue_view(*w, only_if_changed);
}

void sessions_changed(AppContext& app) {
  MainWindow* w = main_window_state(app.main_window);
  if (!w || practice_in_progress(w->flow)) return;
  fill_category_list(*w, static_cast<int>(SendMessageW(w->category_list, CB_GETCURSEL, 0, 0)));
  guide_view_refresh(*w);
}

void limit_size(MainWindow& w, MINMAXINFO* info) {
  const AreaSize least = main_layout_least_window(w);
  info->ptMinTrackSize.x = least.width;
  info->ptMinTrackSize.y = least.height;
}

// The window's place, kept whenever the learner ends moving or sizing it,
// maximises it or restores it, and when it closes.
void keep_place(MainWindow& w) {
  if (IsIconic(w.hwnd)) return;
  preferences_keep_window_place(w.app->history, kMainWindowPlacementKey, window_place_read(w.hwnd),
                                w.kept_place);
}

// WM_DPICHANGED: the window moved to a monitor of another DPI (or that
// monitor's scale changed). Everything is laid out again at the new DPI
// and the window takes the place Windows proposes, at least its least size.
void dpi_changed(MainWindow& w, int dpi, const RECT& proposed) {
  if (dpi <= 0) return;
  ui_set_dpi(dpi);
  appearance_view_dpi_changed(w);
  SetWindowPos(w.hwnd, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
               proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  layout_main_window(w);
  main_layout_keep_least_size(w);
  keep_place(w);
}

// Puts a freshly created window into its idle state.
void initial_state(MainWindow& w) {
  AppContext& app = *w.app;
  app.refresh_catalogue = refresh_catalogue;
  app.sessions_changed = sessions_changed;
  app.open_exercise_folder = open_my_exercises_folder;
  if (w.input_box)
    styled_text_set_callbacks(w.input_box, practice_text_callback, practice_backspace_callback, &w);
  main_view_connect_access(w);
  if (w.keyboard_view) keyboard_view_set_text_size(w.keyboard_view, app.text_size);
  appearance_view_apply(w);
  clear_previous_panel(w);
  FlowPanel empty;
  flow_input_empty(empty);
  w.view.clear();
  w.view.input = std::move(empty);
  w.view.input_changed = true;
  main_view_apply(w, w.view);
  set_practice_controls(w, false);
  // A learner with no run in the history yet is shown where to begin.
  HistoryTotals totals{};
  w.first_start = !app.history || (history_totals(app.history, nullptr, &totals) == StatusOk &&
                                   totals.session_count == 0);
  show_idle_panel(w);
  show_result_message(w, app.has_history_notice ? app.history_notice.c_str() : "");
  show_neutral_keyboard(w);
  update_keyboard_toggle(w);
  on_category_changed(w);  // measures the first category and lays the window out
  start_summaries(w);
}

// The history opened after start-up had settled the preferences without it:
// the ones it stores apply now, each as its own command would apply it.
void apply_stored_preferences(MainWindow& w) {
  AppContext& app = *w.app;
  Preferences now;
  now.layout = app.layout;
  now.keyboard_shown = app.keyboard_shown != 0;
  now.input_method = app.input_method;
  now.input_method_chosen = app.input_method_chosen;
  now.error_sound = app.error_sound != 0;
  now.text_size = app.text_size;
  now.appearance = app.appearance;
  const Preferences stored = preferences_read(app.history, now);
  if (stored.appearance != app.appearance) appearance_view_choose(w, stored.appearance);
  appearance_view_set_text_size(w, stored.text_size);
  app.input_method = stored.input_method;
  app.input_method_chosen = stored.input_method_chosen;
  if (stored.layout != app.layout)
    switch_keyboard_layout(w,
                           stored.layout == keyboard_layout_get(LayoutUs) ? LayoutUs : LayoutJis);
  if (stored.keyboard_shown != now.keyboard_shown) toggle_keyboard(w);
  app.error_sound = stored.error_sound;
  update_error_sound_check(app);
  if (!practice_in_progress(w.flow)) input_chooser_fill(w);
}

void on_command(MainWindow& w, int id, int code) {
  const bool idle = !practice_in_progress(w.flow);
  switch (id) {
    case IdCategoryList:
      if (code == CBN_SELCHANGE && idle) on_category_changed(w);
      // Arrow keys in the open list report changes that closing the list with
      // Esc or a click elsewhere takes back without another CBN_SELCHANGE.
      if (code == CBN_CLOSEUP && idle &&
          SendMessageW(w.category_list, CB_GETCURSEL, 0, 0) != w.measured_index)
        on_category_changed(w);
      // A Japanese category chosen (not only passed over in the open list)
      // asks the first time how the learner types.
      if ((code == CBN_SELCHANGE || code == CBN_CLOSEUP) && idle &&
          !SendMessageW(w.category_list, CB_GETDROPPEDSTATE, 0, 0)) {
        const int chosen = main_controls_selection(w.category_list);
        const auto& entries = w.app->catalog.entries;
        if (chosen >= 0 && chosen < static_cast<int>(entries.size()) && !main_controls_guided(w))
          input_chooser_ask_once(w, &entries[static_cast<std::size_t>(chosen)]);
      }
      return;
    case IdInputList:
      if (code == CBN_SELCHANGE && idle) input_chooser_changed(w);
      return;
    case IdModeList:
      if (code == CBN_SELCHANGE && idle) {
        guide_view_mode_changed(w);
        on_category_changed(w);
        main_layout_keep_least_size(w);  // guided mode's rows may need a taller window
      }
      return;
    case IdStart:
    case CmdStartPractice:
    case IDOK:  // Enter, through the dialog-style keyboard handling
      start_practice(w);
      return;
    case IdStop:
    case CmdStopPractice:
      stop_practice(w);
      return;
    case IdDiscard:
      practice_discard(w);
      return;
    case IdKeyboardToggle:
    case CmdShowKeyboard:
      toggle_keyboard(w);
      return;
    default:
      if (!guide_view_command(w, id, code)) (void)menus_command(w, id, code);
      return;
  }
}

LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MainWindow* w = ui_window_state<MainWindow>(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      auto* app = static_cast<AppContext*>(create->lpCreateParams);
      if (!app) return FALSE;
      auto state = std::make_unique<MainWindow>();
      state->app = app;
      state->hwnd = hwnd;
      state->keyboard_height = app->keyboard_shown ? kKeyboardFullHeight : 0;
      state->flow.random = {app->options.random15, app->options.random_context};
      ui_bind_state(hwnd, std::move(state));
      break;
    }
    case WM_NCDESTROY:
      if (w) {
        appearance_view_release(*w);
        if (w->app->main_window == hwnd) w->app->main_window = nullptr;
      }
      ui_free_state<MainWindow>(hwnd);
      break;
    case WM_CREATE:
      if (!w) return -1;
      w->app->main_window = hwnd;
      if (!create_controls(*w)) return -1;
      initial_state(*w);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, TimerPractice);
      KillTimer(hwnd, TimerKeyboard);
      KillTimer(hwnd, TimerPending);
      if (w) history_daily_backup_abandon(*w);
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      if (w && LOWORD(wparam) != WA_INACTIVE) {
        if (practice_in_progress(w->flow)) {
          if (w->input_box) SetFocus(w->input_box);
          return 0;
        }
        refresh_catalogue_view(*w, 1);
      }
      break;
    case WM_CLOSE:
      if (w) {
        stop_practice(*w);
        if (!pending_view_may_close(*w)) return 0;
        keep_place(*w);
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to ask: the run is recorded at WM_ENDSESSION
    case WM_ENDSESSION:
      if (w && wparam) {
        {
          // The run is recorded as closing does, but waits only a moment
          // for a lock: the session's end gives the program a few seconds.
          const HistoryBriefWait brief(w->app->history, kEndSessionWaitMs);
          stop_practice(*w);
        }
        history_daily_backup_abandon(*w);
        pending_view_end_session(*w);
      }
      return 0;
    case WM_COMMAND:
      if (!w) break;
      on_command(*w, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_TIMER:
      if (!w) return 0;
      switch (wparam) {
        case TimerPractice:
          on_practice_timer(*w);
          break;
        case TimerKeyboard:
          keyboard_animation_step(*w);
          break;
        case TimerProtect:
          practice_protect_over(*w);
          break;
        case TimerPending: {
          const PendingTimerOutcome outcome = pending_view_timer(*w);
          if (outcome.history_opened) {
            main_window_history_opened(*w);
          } else if (outcome.sessions_added) {
            start_summaries(*w);  // merged sessions may need summaries
          }
          break;
        }
        case TimerSummary:
          summarise_step(*w);
          break;
        case TimerBackup:
          history_daily_backup_step(*w);
          break;
        default:
          break;
      }
      return 0;
    case WM_NEXTDLGCTL: {
      // The dialog-style keyboard handling moves the focus with this message
      // (Tab, access keys), which only dialogs answer by themselves.
      HWND next = lparam ? reinterpret_cast<HWND>(wparam)
                         : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0);
      if (next) SetFocus(next);
      return 0;
    }
    case DM_GETDEFID:
      // Enter presses Start while idle, as the default button of a dialog.
      return MAKELRESULT(IdStart, DC_HASDEFID);
    case WM_SIZE:
      // The layout follows the window's size; a minimised window keeps its own.
      if (!w || wparam == SIZE_MINIMIZED) return 0;
      layout_main_window(*w);
      if ((wparam == SIZE_MAXIMIZED) != w->maximised) {
        w->maximised = wparam == SIZE_MAXIMIZED;
        if (IsWindowVisible(hwnd)) keep_place(*w);
      }
      return 0;
    case WM_GETMINMAXINFO:
      if (w) limit_size(*w, reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_EXITSIZEMOVE:
      if (w) keep_place(*w);
      return 0;
    case WM_DPICHANGED:
      if (w) dpi_changed(*w, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (!w) break;
      return appearance_view_control_color(*w, message, reinterpret_cast<HDC>(wparam));
    case WM_ERASEBKGND:
      if (!w) break;
      appearance_view_erase(*w, reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      // The app mode, high contrast or the system's colours may have changed.
      if (w) appearance_view_apply(*w);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The handler can throw, for instance when the state is allocated, and an exception must not
// travel through the Windows code that called this procedure. That is why it runs inside
// ui_procedure_boundary.
LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return ui_procedure_boundary(hwnd, message, wparam, lparam,
                               [&] { return handle(hwnd, message, wparam, lparam); });
}

}  // namespace

bool main_window_register_class(HINSTANCE instance) noexcept {
  // A class background given as a system colour must be the colour index plus one.
  return ui_register_class(instance, kMainWindowClass, main_window_proc, 0,
                           reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), true);
}

HWND main_window_create(AppContext& app) noexcept {
  return CreateWindowExW(0, kMainWindowClass, L"Tapwise", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                         CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, app.menu, app.instance,
                         &app);
}

bool main_window_restore_place(MainWindow& w) noexcept {
  const std::optional<WindowPlacement> kept =
      preferences_window_place(w.app->history, kMainWindowPlacementKey);
  if (kept) {
    try {
      w.kept_place = window_placement_format(*kept);
    } catch (const std::bad_alloc&) {
    }
  }
  return window_place_apply(w.hwnd, kept, main_layout_least_client(w), main_layout_usual_client(w),
                            nullptr);
}

void main_window_history_opened(MainWindow& w) noexcept {
  apply_stored_preferences(w);
  start_summaries(w);
}

bool main_window_create_choosers(MainWindow& w) {
  if (w.category_list) return true;
  w.category_list =
      main_controls_make_chooser(w, w.category_label, WS_VISIBLE | WS_VSCROLL, IdCategoryList);
  w.mode_list = main_controls_make_chooser(w, w.mode_label, WS_VISIBLE, IdModeList);
  w.judge_list = main_controls_make_chooser(w, w.judge_label, WS_VISIBLE, IdJudgeList);
  w.input_list = main_controls_make_chooser(w, w.input_label, 0, IdInputList);
  if (!w.category_list || !w.mode_list || !w.judge_list || !w.input_list) return false;
  main_controls_add_item(w.mode_list, message_text(MsgModeFree));
  main_controls_add_item(w.mode_list, message_text(MsgModeOneMinuteTest));
  main_controls_add_item(w.mode_list, message_text(MsgModeWeakSpots));
  if (!guide_view_create_choosers(w)) return false;
  SendMessageW(w.mode_list, CB_SETCURSEL, 0, 0);
  main_controls_add_item(w.judge_list, message_text(MsgJudgeStrict));
  main_controls_add_item(w.judge_list, message_text(MsgJudgeFree));
  SendMessageW(w.judge_list, CB_SETCURSEL, 0, 0);
  fill_category_list(w, 0);
  input_chooser_fill(w);
  set_practice_controls(w, false);
  on_category_changed(w);
  appearance_view_apply(w);  // the lists in the scheme's theme too
  main_layout_keep_least_size(w);
  return true;
}

bool main_window_take_message(HWND main, MSG* msg) noexcept {
  MainWindow* w = main_window_state(main);
  if (!w || !msg->hwnd || (msg->hwnd != main && !IsChild(main, msg->hwnd))) return false;
  const bool key_down = msg->message == WM_KEYDOWN;
  if (practice_in_progress(w->flow)) {
    if (!key_down || msg->wParam != VK_ESCAPE) return false;
    practice_escape(*w);
    return true;
  }
  // The input box wants every key for typing; while idle, Enter there
  // presses Start as it does everywhere else in the window.
  if (key_down && msg->wParam == VK_RETURN && msg->hwnd == w->input_box) {
    start_practice(*w);
    return true;
  }
  return IsDialogMessageW(main, msg) != 0;
}

MainWindow* main_window_state(HWND hwnd) noexcept {
  return ui_window_state_of_class<MainWindow>(hwnd, kMainWindowClass);
}
