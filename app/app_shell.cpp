// Process-wide values of the shell, the main window's fonts and the folder
// test seams.
#include "app/app_shell.h"

#include <string>

#include "app/messages.h"
#include "app/wide_text.h"
#include "widgets/ui.h"

// Holds the process-wide shell object, fills and releases its fonts, and finds the folders to read
// from. The two setters store replacement folders in the strings below, and the getters consult
// them on each call, so a replacement takes effect from the next lookup.
AppShell g_shell;

namespace {

std::wstring g_data_root_override;
// Kept apart from the string so that an empty root still counts as an override; only null removes
// it.
bool g_has_data_root_override = false;
std::string g_exe_folder_override;

void delete_font(HFONT& font) {
  if (font) DeleteObject(font);
  font = nullptr;
}

}  // namespace

void app_create_fonts() noexcept {
  const bool english = display_language() == LanguageEnglish;
  const wchar_t* const* ui = english ? ui_faces_english_ui : ui_faces_japanese_ui;
  const wchar_t* const* text = english ? ui_faces_english_text : ui_faces_japanese_text;
  const wchar_t* const* mono = ui_faces_monospace;
  // Existing handles are overwritten, not deleted, so a second call needs app_delete_fonts before
  // it.
  MainFonts& f = g_shell.fonts;
  f.ui_font = ui_create_font(ui, 14, 0);
  f.exercise_font_large = ui_create_font(text, 26, 0);
  f.exercise_font_small = ui_create_font(text, 18, 0);
  f.exercise_font_mono = ui_create_font(mono, 22, 0);
  f.note_font = ui_create_font(text, 14, 0);
  f.input_font_mono = ui_create_font(mono, 18, 0);
  f.input_font = ui_create_font(text, 18, 0);
  f.small_ui_font = ui_create_font(ui, 12, 0);
  f.previous_font_mono = ui_create_font(mono, 13, 0);
  f.previous_font_bold = ui_create_font(text, 13, 1);
  f.previous_note_font = ui_create_font(text, 13, 0);
}

void app_delete_fonts() noexcept {
  MainFonts& f = g_shell.fonts;
  // Must name each font in MainFonts, or the missing one leaks.
  for (HFONT* font :
       {&f.ui_font, &f.exercise_font_large, &f.exercise_font_small, &f.exercise_font_mono,
        &f.note_font, &f.input_font_mono, &f.input_font, &f.small_ui_font, &f.previous_font_mono,
        &f.previous_font_bold, &f.previous_note_font})
    delete_font(*font);
}

void app_set_data_root_for_testing(const wchar_t* root) {
  g_has_data_root_override = root != nullptr;
  g_data_root_override = root ? root : L"";
}

void app_set_exe_folder_for_testing(const char* utf8_folder) {
  // There is no flag here: null and "" both bring back the executable's own folder.
  g_exe_folder_override = utf8_folder ? utf8_folder : "";
}

const wchar_t* app_data_root_override() {
  // The pointer refers to the stored string and is good only until the root is next set.
  return g_has_data_root_override ? g_data_root_override.c_str() : nullptr;
}

std::string app_exe_folder() {
  if (!g_exe_folder_override.empty()) return g_exe_folder_override;
  std::wstring path(1024, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  // Drops the unused zeros after the path, so the search and the cut work on the real text.
  path.resize(n);
  const std::size_t cut = path.rfind(L'\\');
  // Without a backslash the path stays whole; C:\Apps\Tapwise.exe becomes C:\Apps.
  if (cut != std::wstring::npos) path.resize(cut);
  return utf8_from_wide(path.c_str(), -1);
}
