// The Export CSV / Export JSON commands of the history window: a Save As
// dialog with a proposed name, the exporter with its progress window, and the
// outcome in a status line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "widgets/ui.h"

struct HistoryStore;

enum ExportKind : int {
  ExportCsv = 0,
  ExportJson = 1,
};

// The file dialog, replaceable for tests: the chosen path as UTF-8, or null.
using SaveFileDialogFunction = UiUtf8String (*)(HWND owner, const char* proposed_name,
                                                const char* filters,
                                                const wchar_t* default_extension);
// Told of each progress window once it is shown.
using ExportProgressObserver = void (*)(HWND progress_window);

// What an export leaves to its caller, for tests: the dialog that chooses
// the file (null: save_file_dialog), how long an export runs before its
// progress window shows, and a function told of that window (null: none).
struct ExportSeams {
  SaveFileDialogFunction save_dialog = nullptr;
  std::uint64_t progress_delay_ms = 500;
  ExportProgressObserver progress_observer = nullptr;
};

// Asks for a file name (dialog owned by `owner`) and writes the whole history
// of `store` to it; the outcome replaces the text of `status_line`: the path
// written, the cause of a failure, or that the export was cancelled (the file
// is then as it was). Without a store nothing happens; a cancelled dialog
// leaves the status line as it was.
// An export still running after half a second (seams.progress_delay_ms)
// shows a progress window over
// `owner` with a Cancel button; until it ends, `owner` and the main window
// are disabled and the messages of the program are dispatched between the
// export's chunks (the store is free there), so that the windows repaint and
// a running practice keeps its clock. A WM_QUIT met meanwhile cancels the
// export and is posted again.
void history_export_command(HWND owner, HistoryStore* store, HWND status_line, ExportKind kind,
                            const ExportSeams& seams = {}) noexcept;

// "typing_history_YYYYMMDD.csv" / ".json" with the local date of `now`; ""
// when the date cannot be formatted or memory runs out.
std::string export_proposed_name(ExportKind kind, std::time_t now) noexcept;

// The system's Save As dialog: `proposed_name` (UTF-8), the "|"-separated
// filter list ending in "||" (UTF-8), and the extension added to a name typed
// without one. The chosen path as UTF-8, or null when cancelled or failed.
UiUtf8String save_file_dialog(HWND owner, const char* proposed_name, const char* filters,
                              const wchar_t* default_extension) noexcept;
