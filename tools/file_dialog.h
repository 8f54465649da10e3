// The Open and Save As dialogs, with comdlg32 loaded on their first use.
#pragma once

#include <windows.h>

#include <commdlg.h>

// GetOpenFileNameW and GetSaveFileNameW from a comdlg32 loaded when a dialog
// is first asked for, so that starting the program does not load it and the
// printing libraries it brings. FALSE, as for a cancelled dialog, when the
// library or the function cannot be found.
BOOL file_dialog_open(OPENFILENAMEW* ofn) noexcept;
BOOL file_dialog_save(OPENFILENAMEW* ofn) noexcept;
