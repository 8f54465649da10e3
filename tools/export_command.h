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

// Asks for a file name (dialog owned by `owner`) and writes the whole history
// of `store` to it; the outcome replaces the text of `status_line`: the path
// written, the cause of a failure, or that the export was cancelled (the file
// is then as it was). Without a store nothing happens; a cancelled dialog
// leaves the status line as it was.
// An export still running after half a second shows a progress window over
// `owner` with a Cancel button; until it ends, `owner` and the main window
// are disabled and the messages of the program are dispatched between the
// export's chunks (the store is free there), so that the windows repaint and
// a running practice keeps its clock. A WM_QUIT met meanwhile cancels the
// export and is posted again.
void history_export_command(HWND owner, HistoryStore* store, HWND status_line,
                            ExportKind kind) noexcept;

// "typing_history_YYYYMMDD.csv" / ".json" with the local date of `now`; ""
// when the date cannot be formatted or memory runs out.
std::string export_proposed_name(ExportKind kind, std::time_t now) noexcept;

// The system's Save As dialog: `proposed_name` (UTF-8), the "|"-separated
// filter list ending in "||" (UTF-8), and the extension added to a name typed
// without one. The chosen path as UTF-8, or null when cancelled or failed.
UiUtf8String save_file_dialog(HWND owner, const char* proposed_name, const char* filters,
                              const wchar_t* default_extension) noexcept;

// Test seam: when set, history_export_command calls `dialog` instead of
// save_file_dialog. Null restores the real dialog.
using SaveFileDialogFunction = UiUtf8String (*)(HWND owner, const char* proposed_name,
                                                const char* filters,
                                                const wchar_t* default_extension);
void export_set_save_dialog_for_testing(SaveFileDialogFunction dialog) noexcept;

// Test seams of the progress window: how long an export runs before the
// window shows (500 ms unless set), and a function told of each progress
// window once it is shown (null: none).
void export_set_progress_delay_for_testing(std::uint64_t delay_ms) noexcept;
using ExportProgressObserver = void (*)(HWND progress_window);
void export_set_progress_observer_for_testing(ExportProgressObserver observer) noexcept;
