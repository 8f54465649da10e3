// Loads comdlg32 on demand and calls its file dialogs, starting them in the
// learner's documents and giving the focus back to where it was.
#include "tools/file_dialog.h"

#include <shlobj.h>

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

// The dialog, then the focus back in the owner: left to the system, it can
// come back to the owner's owner (the main window), where Esc does not close
// the tool window and Alt+F4 ends the program.
BOOL call_dialog(const char* name, OPENFILENAMEW* ofn) {
  const auto function =
      reinterpret_cast<FileDialogFunction>(reinterpret_cast<void*>(comdlg32_function(name)));
  if (function == nullptr) return FALSE;
  wchar_t documents[MAX_PATH] = {};
  if ((ofn->lpstrInitialDir == nullptr || ofn->lpstrInitialDir[0] == L'\0') &&
      file_dialog_documents_folder(documents))
    ofn->lpstrInitialDir = documents;
  HWND owner = ofn->hwndOwner;
  HWND focus = GetFocus();
  const BOOL chosen = function(ofn);
  if (ofn->lpstrInitialDir == documents) ofn->lpstrInitialDir = nullptr;
  if (owner != nullptr && IsWindow(owner)) {
    SetActiveWindow(owner);
    SetFocus(focus != nullptr && IsWindow(focus) && (focus == owner || IsChild(owner, focus))
                 ? focus
                 : owner);
  }
  return chosen;
}

}  // namespace

bool file_dialog_documents_folder(wchar_t folder[MAX_PATH]) noexcept {
  folder[0] = L'\0';
  return SUCCEEDED(
             SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
         folder[0] != L'\0';
}

BOOL file_dialog_open(OPENFILENAMEW* ofn) noexcept {
  return call_dialog("GetOpenFileNameW", ofn);
}

BOOL file_dialog_save(OPENFILENAMEW* ofn) noexcept {
  return call_dialog("GetSaveFileNameW", ofn);
}
