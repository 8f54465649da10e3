// Loads comdlg32 on demand and calls its file dialogs.
#include "tools/file_dialog.h"

namespace {

using FileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEW*);

// Kept loaded once found: the dialogs are opened from the same thread and the
// library stays needed for the rest of the run.
FARPROC comdlg32_function(const char* name) {
  static HMODULE library = nullptr;
  if (library == nullptr) library = LoadLibraryW(L"comdlg32.dll");
  if (library == nullptr) return nullptr;
  return GetProcAddress(library, name);
}

BOOL call_dialog(const char* name, OPENFILENAMEW* ofn) {
  const auto function =
      reinterpret_cast<FileDialogFunction>(reinterpret_cast<void*>(comdlg32_function(name)));
  return function != nullptr ? function(ofn) : FALSE;
}

}  // namespace

BOOL file_dialog_open(OPENFILENAMEW* ofn) noexcept {
  return call_dialog("GetOpenFileNameW", ofn);
}

BOOL file_dialog_save(OPENFILENAMEW* ofn) noexcept {
  return call_dialog("GetSaveFileNameW", ofn);
}
