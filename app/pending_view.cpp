// The runs that wait to be saved, as the main window shows and handles them
// (see the header).
#include "app/pending_view.h"

#include <ctime>
#include <new>
#include <string>

#include "app/app_context.h"
#include "app/main_window_state.h"
#include "app/practice_finish.h"
#include "app/tool_windows.h"
#include "history/history_retry.h"
#include "widgets/ui.h"

namespace {

std::int64_t unix_now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::uint32_t process_id() {
  return static_cast<std::uint32_t>(GetCurrentProcessId());
}

// The status line belongs to the run while one is in progress.
void show_status_text(MainWindow& w, const char* text) {
  if (w.status_line && !practice_in_progress(w.flow)) ui_set_text_if_changed(w.status_line, text);
}

void show_waiting(MainWindow& w) {
  const std::string line = pending_status_line(w.app->pending);
  if (!line.empty()) show_status_text(w, line.c_str());
}

// The timer runs while something waits: quickly while pending files are
// imported (each step is short), at the retry pace otherwise.
void keep_timer(MainWindow& w, bool on) {
  if (on) {
    const bool importing = w.app->history && w.app->pending.files_waiting;
    SetTimer(w.hwnd, TimerPending, importing ? kPendingImportStepMs : kPendingRetryMs, nullptr);
  } else {
    KillTimer(w.hwnd, TimerPending);
  }
}

// Tool windows made while there was no history hold none: they are made
// again, with it, on their next use (and shown again if they were visible).
void renew_tool_windows(AppContext& app) {
  const bool history_shown = app.history_window && IsWindowVisible(app.history_window);
  const bool weak_shown = app.weak_window && IsWindowVisible(app.weak_window);
  if (app.history_window) DestroyWindow(app.history_window);
  if (app.weak_window) DestroyWindow(app.weak_window);
  app.history_window = nullptr;
  app.weak_window = nullptr;
  if (history_shown) tool_windows_show_history(app);
  if (weak_shown) tool_windows_open_weak_spots(app, nullptr);
}

// The history that waited is open: the program goes on as if start-up had
// opened it.
void take_history(AppContext& app, HistoryStore* store) {
  app.history = store;
  app.has_history_notice = 0;
  app.history_notice.clear();
  renew_tool_windows(app);
}

Status write_pending_file(AppContext& app) {
  return pending_write_file(app.pending, unix_now(), process_id()).status;
}

// Writes the waiting runs into a pending file; on failure tells the learner
// and keeps the window. True when nothing waits any more.
bool save_to_file_or_stay(MainWindow& w) {
  AppContext& app = *w.app;
  const Status written = write_pending_file(app);
  if (written == StatusOk && app.pending.runs.empty()) return true;
  app.pending.close_when_saved = 0;
  (void)app_message_box(app, message_format(MsgPendingFileFailed, status_text(written)).c_str(),
                        MB_OK | MB_ICONWARNING);
  show_waiting(w);
  return false;
}

}  // namespace

void pending_view_history_waits(AppContext& app, const char* path, Status why) noexcept {
  if (!path || !*path || !pending_history_can_wait(why)) return;
  try {
    app.pending.history_path = path;
    app.pending.history_waiting = 1;
    app.pending.history_waits_for = why;
  } catch (const std::bad_alloc&) {
    app.pending.history_waiting = 0;
  }
}

void pending_view_started(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  try {
    const std::wstring data = data_folder_path(app, nullptr);
    if (!data.empty()) app.pending.folder = ui_utf8(data.c_str(), -1) + kPathSeparator + "pending";
  } catch (const std::bad_alloc&) {
    app.pending.folder.clear();
  }
  if (app.history) app.pending.files_waiting = 1;
  show_waiting(w);
  keep_timer(w, pending_work_left(app.pending, app.history));
}

bool pending_view_prepare(AppContext& app, const PracticeFlow& flow, ResultsSummaryInput& input,
                          PendingRun* out) noexcept {
  if (!out || !pending_should_keep(input, app.pending)) return false;
  const Status why =
      input.outcome == RecordNoHistory ? app.pending.history_waits_for : input.save_status;
  if (pending_run_describe(practice_record_info(flow), why, out) != StatusOk) return false;
  try {
    // Room for the run now, so that queueing it after the view cannot fail.
    app.pending.runs.reserve(app.pending.runs.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  input.outcome = RecordKept;
  input.save_status = why;
  return true;
}

void pending_view_keep(MainWindow& w, PendingRun&& run) noexcept {
  if (pending_add(w.app->pending, std::move(run)) != StatusOk) return;
  keep_timer(w, true);
  show_waiting(w);
}

PendingTimerOutcome pending_view_timer(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  const PendingTick tick = pending_tick(app.pending, app.history, HISTORY_RETRY_WAIT_MS);
  keep_timer(w, tick.work_left);
  PendingTimerOutcome outcome;
  if (tick.opened) {
    take_history(app, tick.opened);
    show_status_text(w, message_text(MsgHistoryOpenedLate));
    outcome.history_opened = true;
  }
  if (tick.open_failed != StatusOk) {
    app.has_history_notice = 1;
    app.history_notice = message_format(MsgHistoryOpenFailed, status_text(tick.open_failed));
    show_status_text(w, app.history_notice.c_str());
  }
  if (tick.imported) {
    const std::string imported = pending_import_text(app.pending.import.done);
    if (!imported.empty()) show_status_text(w, imported.c_str());
    outcome.sessions_added = app.pending.import.done.sessions > 0;
  }
  if (tick.retry.saved > 0 && app.pending.runs.empty())
    show_status_text(w, message_text(MsgPendingSaved));
  // The import's progress, or what waits; an import's outcome stays shown
  // until something else is to be said.
  if (tick.importing || !tick.imported) show_waiting(w);
  if (tick.retry.saved > 0 || outcome.sessions_added) tool_windows_refresh_visible(app);

  // The learner chose to wait at close: close once nothing is left, or once
  // there is no history left to wait for (the close then writes the file).
  if (app.pending.close_when_saved && !tick.work_left) {
    app.pending.close_when_saved = 0;
    if (!practice_in_progress(w.flow)) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  }
  return outcome;
}

bool pending_view_may_close(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  PendingState& pending = app.pending;
  if (pending.runs.empty()) return true;
  if (app.history) {
    (void)pending_retry(pending, app.history, HISTORY_RETRY_WAIT_MS);
    if (pending.runs.empty()) return true;
  }
  if (!app.history && !pending.history_waiting) return save_to_file_or_stay(w);
  const int answer =
      app_message_box(app, pending_close_question(pending).c_str(), MB_YESNO | MB_ICONWARNING);
  // The end of the session may have come while the question was open.
  if (pending.runs.empty()) return true;
  if (answer == IDNO) return save_to_file_or_stay(w);
  pending.close_when_saved = 1;
  keep_timer(w, true);
  show_waiting(w);
  return false;
}

void pending_view_end_session(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  // The run just finished has had its wait; the others get a short one.
  (void)pending_end_session(app.pending, app.history, HISTORY_RETRY_WAIT_MS, unix_now(),
                            process_id());
  keep_timer(w, pending_work_left(app.pending, app.history));
}
