// Export commands: proposed file name, Save As dialog, exporter with its
// progress window and message pump, status line.
#include "tools/export_command.h"

#include <cwchar>
#include <new>

#include "history/history_export.h"
#include "messages/messages.h"
#include "tools/export_progress_window.h"
#include "tools/file_dialog.h"
#include "widgets/clock.h"

namespace {

// The path buffer is larger than the longest proposed name copied into it, which leaves room for
// the closing NUL and for a longer path chosen in the dialog.
constexpr DWORD kFileNameUnits = 520;
constexpr std::size_t kProposedNameMax = 259;

// One export under way: when it began, and the progress window with the
// windows it disabled once it runs long enough to show one.
struct ExportRun {
  // Points at the caller's seams; the run lives on the stack of history_export_command and ends
  // before they do.
  const ExportSeams* seams = nullptr;
  HWND owner = nullptr;
  HFONT font = nullptr;
  std::uint64_t started_ms = 0;
  HWND progress = nullptr;
  HWND disabled[2] = {};  // the owner and the main window, when this run disabled them
  bool quit = false;
  WPARAM quit_code = 0;
};

// Records only windows that this run itself disabled, so end_run does not enable one that was
// already disabled before. The two slots are enough for the two calls in show_progress.
void disable(ExportRun& run, HWND window) noexcept {
  if (window == nullptr || !IsWindowEnabled(window)) return;
  EnableWindow(window, FALSE);
  for (HWND& slot : run.disabled) {
    if (slot == nullptr) {
      slot = window;
      return;
    }
  }
}

void show_progress(ExportRun& run) noexcept {
  // Created before anything is disabled: if it fails, the owner and the main window stay usable.
  run.progress = export_progress_create(run.owner, run.font);
  if (run.progress == nullptr) return;
  // Like a modal dialog: nothing else can start an export or close the
  // program under this one.
  disable(run, run.owner);
  // Climbs the chain of owners to the topmost window. When the owner has no owner itself, root
  // stays equal to it and only one window is disabled.
  HWND root = run.owner;
  while (HWND next = GetWindow(root, GW_OWNER)) root = next;
  if (root != run.owner) disable(run, root);
  if (run.seams->progress_observer != nullptr) run.seams->progress_observer(run.progress);
}

// Dispatches what is waiting, the progress window's keys first.
void pump(ExportRun& run) noexcept {
  MSG msg;
  while (!run.quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Taking WM_QUIT out of the queue would hide it from the program's own loop, so the code is
    // kept for end_run to post again.
    if (msg.message == WM_QUIT) {
      run.quit = true;
      run.quit_code = msg.wParam;
      break;
    }
    // Handles Tab, Enter and Esc for the progress window; Esc reaches it as a WM_COMMAND with
    // IDCANCEL, just like the button.
    if (IsDialogMessageW(run.progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Called by the exporter as it advances; true lets it go on, false stops it. Messages are
// dispatched only once there is a progress window, so a short export runs without pumping.
bool on_progress(void* context, std::int64_t done, std::int64_t total) noexcept {
  ExportRun& run = *static_cast<ExportRun*>(context);
  if (run.progress == nullptr) {
    // With a delay of 500 and a start at 1000, a call at 1400 returns at once and one at 1500
    // shows the window. If the window cannot be made, each later call tries again.
    if (clock_now_ms() - run.started_ms < run.seams->progress_delay_ms) return true;
    show_progress(run);
    if (run.progress == nullptr) return true;  // no window: run on without one
  }
  export_progress_update(run.progress, done, total);
  pump(run);
  return !run.quit && !export_progress_cancelled(run.progress);
}

void end_run(ExportRun& run) noexcept {
  for (HWND window : run.disabled) {
    // Enabled before the progress window is destroyed: with its owner still disabled, Windows
    // would activate some other window, perhaps another program's.
    if (window != nullptr) EnableWindow(window, TRUE);
  }
  export_progress_destroy(run.progress);
  if (run.progress != nullptr && IsWindow(run.owner)) SetActiveWindow(run.owner);
  if (run.quit) PostQuitMessage(static_cast<int>(run.quit_code));
}

std::string outcome_text(Status status, const char* path) noexcept {
  if (status == StatusOk) return message_format(MsgExported, path);
  if (status == StatusCancelled) return message_format(MsgExportCancelled);
  return message_format(MsgExportFailed, status_text(status));
}

}  // namespace

std::string export_proposed_name(ExportKind kind, std::time_t now) noexcept {
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return {};
  char date[16] = {};
  // strftime returns 0 when the result does not fit; the eight digits and their NUL fit in 16
  // bytes.
  if (std::strftime(date, sizeof date, "%Y%m%d", local) == 0) return {};
  return text_format("typing_history_%s.%s", date, kind == ExportJson ? "json" : "csv");
}

UiUtf8String save_file_dialog(HWND owner, const char* proposed_name, const char* filters,
                              const wchar_t* default_extension) noexcept {
  UiWideString filter_list = ui_utf16_from_utf8(filters);
  const UiWideString name = ui_utf16_from_utf8(proposed_name);
  if (!filter_list || !name) return nullptr;
  // The closing "||" of the list becomes the double NUL that ends it.
  for (wchar_t* c = filter_list.get(); *c != L'\0'; ++c) {
    // "A|*.a||" becomes "A", "*.a" and an empty string, each ended by NUL. The loop steps on
    // before it tests again, so a NUL written here does not stop it.
    if (*c == L'|') *c = L'\0';
  }
  wchar_t file_name[kFileNameUnits] = {};
  // wcsncpy adds no NUL when it cuts a long name; the zero-filled buffer supplies it.
  std::wcsncpy(file_name, name.get(), kProposedNameMax);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter_list.get();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file_name;
  ofn.nMaxFile = kFileNameUnits;
  ofn.lpstrDefExt = default_extension;
  // OFN_NOCHANGEDIR keeps browsing in the dialog from changing the program's current directory.
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
  if (!file_dialog_save(&ofn)) return nullptr;
  return ui_utf8_from_utf16(file_name, -1);
}

void history_export_command(HWND owner, HistoryStore* store, HWND status_line, ExportKind kind,
                            const ExportSeams& seams) noexcept {
  if (store == nullptr) return;
  const bool json = kind == ExportJson;
  const std::string proposed = export_proposed_name(kind, std::time(nullptr));
  const char* filters = message_text(json ? MsgJsonFileFilter : MsgCsvFileFilter);
  const wchar_t* extension = json ? L"json" : L"csv";
  const SaveFileDialogFunction dialog =
      seams.save_dialog != nullptr ? seams.save_dialog : save_file_dialog;
  UiUtf8String path = dialog(owner, proposed.c_str(), filters, extension);
  if (!path) return;
  ExportRun run;
  run.seams = &seams;
  run.owner = owner;
  run.font = reinterpret_cast<HFONT>(SendMessageW(status_line, WM_GETFONT, 0, 0));
  // Taken after the dialog closes, so the time spent choosing a name does not count towards the
  // delay.
  run.started_ms = clock_now_ms();
  const Status status =
      json ? history_export_json(store, path.get(), on_progress, &run)
           : history_export_csv(store, path.get(), message_text(MsgCsvHeader), on_progress, &run);
  end_run(run);
  ui_set_text_utf8(status_line, outcome_text(status, path.get()).c_str());
}
