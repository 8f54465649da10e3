// The Open and Save As dialogs, with comdlg32 loaded on their first use.
#pragma once

#include <windows.h>

#include <commdlg.h>

// GetOpenFileNameW and GetSaveFileNameW from a comdlg32 loaded when a dialog
// is first asked for, so that starting the program does not load it and the
// printing libraries it brings. FALSE, as for a cancelled dialog, when the
// library or the function cannot be found. A dialog given no first folder
// starts in the learner's documents; when it closes, the owner is active
// again with the focus where it was before.
BOOL file_dialog_open(OPENFILENAMEW* ofn) noexcept;
BOOL file_dialog_save(OPENFILENAMEW* ofn) noexcept;

// The learner's documents folder into `folder`; false (and "") when the
// system names none.
bool file_dialog_documents_folder(wchar_t folder[MAX_PATH]) noexcept;
