// The File menu's commands on the history and the daily backup (see the
// header). The history work is portable (app/history_backups.h); here are the
// dialogs, the questions and what the window shows afterwards.
#include "app/history_commands.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "app/app_context.h"
#include "app/history_backups.h"
#include "app/main_window_state.h"
#include "app/tool_windows.h"
#include "history/history_backup.h"
#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/file_dialog.h"
#include "widgets/ui.h"

namespace {

constexpr DWORD kFileNameUnits = 1024;

std::string utf8_of(const std::wstring& wide) {
  const UiUtf8String utf8 = ui_utf8_from_utf16(wide.c_str(), -1);
  return utf8 ? std::string(utf8.get()) : std::string();
}

// The system's Save As or Open dialog for history files, opened in `folder`.
bool system_choose_file(HWND owner, bool save, const wchar_t* folder, const wchar_t* proposed,
                        std::wstring* out) {
  UiWideString filters = ui_utf16_from_utf8(message_text(MsgHistoryFileFilter));
  if (!filters) return false;
  // The closing "||" of the list becomes the double NUL that ends it.
  for (wchar_t* c = filters.get(); *c != L'\0'; ++c)
    if (*c == L'|') *c = L'\0';
  wchar_t name[kFileNameUnits] = {};
  if (proposed) wcsncpy(name, proposed, kFileNameUnits - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.get();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = kFileNameUnits;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrDefExt = L"sqlite3";
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
              (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  if (!(save ? file_dialog_save(&ofn) : file_dialog_open(&ofn))) return false;
  *out = name;
  return true;
}

// Asks for a file through the context's option (the system's dialogs by
// default); false when the learner cancelled.
bool choose_file(const AppContext& app, bool save, const std::wstring& folder,
                 const std::wstring& proposed, std::string* out) {
  std::wstring chosen;
  const AppChooseFile hook = app.options.choose_file;
  const bool chosen_ok =
      hook ? hook(app.main_window, save, folder.c_str(), proposed.c_str(), &chosen)
           : system_choose_file(app.main_window, save, folder.c_str(), proposed.c_str(), &chosen);
  if (!chosen_ok || chosen.empty()) return false;
  *out = utf8_of(chosen);
  return !out->empty();
}

// Why a file from elsewhere was refused: a file of the wrong kind is named
// as such rather than as a failed read or write of the history.
const char* file_reason(Status status) {
  return status == StatusDatabaseError ? message_text(MsgNotAHistoryFile) : status_text(status);
}

// "1 session", "3 sessions" ("3 回").
std::string sessions_text(std::int64_t count) {
  return message_count(MsgCountSession, MsgCountSessions, static_cast<long long>(count));
}

void tell(const AppContext& app, const std::string& text, UINT icon) {
  app_message_box(app, text.c_str(), MB_OK | icon);
}

// The commands need the history and its data folder; false, after saying
// so, when they are missing. Those that change the history wait for a run
// to end (their items are greyed while it lasts); a backup only reads it.
bool ready(MainWindow& w, bool changes_history, std::string* data_folder) {
  AppContext& app = *w.app;
  if (changes_history && practice_in_progress(w.flow)) return false;
  // The day's backup is begun again after the next run, of the history then.
  if (changes_history) history_daily_backup_abandon(w);
  *data_folder = utf8_of(data_folder_path(app, nullptr));
  if (app.history && !data_folder->empty()) return true;
  tell(app, message_text(MsgNoHistoryForCommand), MB_ICONWARNING);
  return false;
}

std::wstring backups_folder(const AppContext& app) {
  return data_folder_path(app, L"backups");
}

// The history holds other sessions now: everything shown from it catches
// up, the summaries the new sessions lack are made, and the run just
// recorded can no longer be discarded by its id.
void history_replaced(MainWindow& w) {
  AppContext& app = *w.app;
  w.discardable_id = 0;
  if (w.discard_button) ShowWindow(w.discard_button, SW_HIDE);
  if (app.sessions_changed) app.sessions_changed(app);
  tool_windows_refresh_visible(app);
  SetTimer(w.hwnd, TimerSummary, kSummaryStepMs, nullptr);
}

void back_up(MainWindow& w) {
  AppContext& app = *w.app;
  std::string data;
  if (!ready(w, false, &data)) return;
  char proposed[64] = "history-backup.sqlite3";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now))
    std::strftime(proposed, sizeof proposed, "history-backup-%Y-%m-%d.sqlite3", local);
  std::string path;
  if (!choose_file(app, true, backups_folder(app), ui_wide(proposed), &path)) return;
  if (history_names_store_file(app.history, path.c_str())) {
    tell(app, message_text(MsgBackupIsTheHistory), MB_ICONWARNING);
    return;
  }
  const Status status = history_backup_to_file(app.history, path.c_str());
  if (status == StatusOk) {
    tell(app, message_format(MsgBackedUp, path.c_str()), MB_ICONINFORMATION);
  } else {
    tell(app, message_format(MsgBackupFailed, status_text(status)), MB_ICONWARNING);
  }
}

void restore(MainWindow& w) {
  AppContext& app = *w.app;
  std::string data;
  if (!ready(w, true, &data)) return;
  std::string path;
  if (!choose_file(app, false, backups_folder(app), L"", &path)) return;
  StagedHistory staged;
  Status status = backups_restore_stage(data, path, &staged);
  std::int64_t theirs = 0, ours = 0;
  if (status == StatusOk) status = history_count_sessions(staged.store, &theirs);
  if (status == StatusOk) status = history_count_sessions(app.history, &ours);
  if (status != StatusOk) {
    tell(app, message_format(MsgRestoreFailed, file_reason(status)), MB_ICONWARNING);
    return;
  }
  const std::string question = message_format(
      MsgRestoreQuestion, path.c_str(), sessions_text(theirs).c_str(), sessions_text(ours).c_str());
  if (app_message_box(app, question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  std::string aside;
  status = backups_restore(app.history, data, staged, std::time(nullptr), &aside);
  if (status != StatusOk) {
    tell(app, message_format(MsgRestoreFailed, status_text(status)), MB_ICONWARNING);
    return;
  }
  history_replaced(w);
  tell(app, message_format(MsgRestored, aside.c_str()), MB_ICONINFORMATION);
}

struct ImportCloser {
  void operator()(HistoryImport* import) const noexcept { history_import_end(import); }
};

void import(MainWindow& w) {
  AppContext& app = *w.app;
  std::string data;
  if (!ready(w, true, &data)) return;
  std::string path;
  if (!choose_file(app, false, L"", L"", &path)) return;
  HistoryImport* begun = nullptr;
  Status status = backups_import_begin(app.history, data, path, &begun);
  const std::unique_ptr<HistoryImport, ImportCloser> import(begun);
  if (status != StatusOk) {
    tell(app, message_format(MsgImportHistoryFailed, file_reason(status)), MB_ICONWARNING);
    return;
  }
  const HistoryMergeCounts& preview = import->preview;
  if (preview.copied == 0) {
    tell(app, message_format(MsgImportHistoryNothing, path.c_str()), MB_ICONINFORMATION);
    return;
  }
  const std::string question =
      message_format(MsgImportHistoryQuestion, path.c_str(), sessions_text(preview.copied).c_str(),
                     sessions_text(preview.already).c_str());
  if (app_message_box(app, question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  HistoryMergeCounts done;
  status = history_import_commit(app.history, import.get(), &done);
  if (status != StatusOk) {
    tell(app, message_format(MsgImportHistoryFailed, status_text(status)), MB_ICONWARNING);
    return;
  }
  history_replaced(w);
  tell(app, message_format(MsgImportHistoryDone, sessions_text(done.copied).c_str()),
       MB_ICONINFORMATION);
}

// One boundary for the commands: memory running out ends the command
// quietly, with nothing changed.
template <class Command>
void guarded(MainWindow& w, Command command) noexcept {
  try {
    command(w);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void history_command_back_up(MainWindow& w) noexcept {
  guarded(w, back_up);
}

void history_command_restore(MainWindow& w) noexcept {
  guarded(w, restore);
}

void history_command_import(MainWindow& w) noexcept {
  guarded(w, import);
}

namespace {

void show_status(MainWindow& w, const std::wstring& text) {
  if (w.status_line) SetWindowTextW(w.status_line, text.c_str());
}

void show_backup_progress(MainWindow& w, unsigned percent) {
  show_status(w, ui_wide(message_format(MsgDailyBackupProgress, percent).c_str()));
}

// The copy ended: the timer stops and the status line says what it said
// before, or why the copy failed.
void backup_over(MainWindow& w, Status status) {
  KillTimer(w.hwnd, TimerBackup);
  if (status == StatusOk) {
    show_status(w, w.status_before_backup);
  } else {
    show_status(w, ui_wide(message_format(MsgDailyBackupFailed, status_text(status)).c_str()));
  }
  w.status_before_backup.clear();
}

// One step of the copy; true while it goes on.
bool step_backup(MainWindow& w) {
  bool done = false;
  const Status status = w.daily_backup.step(w.backup_step_pages, &done);
  if (done || (status != StatusOk && status != StatusBusy)) {
    backup_over(w, status);
    return false;
  }
  show_backup_progress(w, w.daily_backup.percent());
  return true;
}

}  // namespace

void history_daily_backup(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  if (!app.history) return;
  try {
    const std::string data = utf8_of(data_folder_path(app, nullptr));
    if (data.empty()) return;
    // A copy paused by the run goes on where it stopped: what the run
    // recorded reached it through the history's own connection.
    bool copying = false;
    const Status status = w.daily_backup.begin(app.history, data, std::time(nullptr), &copying);
    if (status != StatusOk) {
      backup_over(w, status);
      return;
    }
    if (!copying) return;
    w.status_before_backup.clear();
    if (w.status_line) {
      const int length = GetWindowTextLengthW(w.status_line);
      w.status_before_backup.resize(static_cast<std::size_t>(length) + 1);
      GetWindowTextW(w.status_line, w.status_before_backup.data(), length + 1);
      w.status_before_backup.resize(static_cast<std::size_t>(length));
    }
    // Every step on the timer, the first too: the run's end and its result
    // are on the screen before anything is copied, and the status line
    // says how the run ended until a step shows how far the copy is.
    SetTimer(w.hwnd, TimerBackup, kBackupStepMs, nullptr);
  } catch (const std::bad_alloc&) {
    history_daily_backup_abandon(w);
  }
}

void history_daily_backup_step(MainWindow& w) noexcept {
  // A run that began holds the copy as it is until it ends.
  if (!w.daily_backup.copying() || practice_in_progress(w.flow)) {
    KillTimer(w.hwnd, TimerBackup);
    return;
  }
  try {
    (void)step_backup(w);
  } catch (const std::bad_alloc&) {
    history_daily_backup_abandon(w);
  }
}

void history_daily_backup_abandon(MainWindow& w) noexcept {
  KillTimer(w.hwnd, TimerBackup);
  if (!w.daily_backup.copying()) return;
  w.daily_backup.abandon();
  // A run that began owns the status line already.
  if (!practice_in_progress(w.flow)) show_status(w, w.status_before_backup);
  w.status_before_backup.clear();
}
