// The application's context: its release, the clock, the fonts and the
// folders it reads and writes.
#include "app/app_context.h"

#include <shlobj.h>

#include <new>

#include "history/history_store.h"
#include "widgets/clock.h"
#include "widgets/ui.h"

// Releases what an AppContext owns and works out its clock, fonts, folders and exercise catalogue,
// with the caller's options taking precedence over the system's defaults. The destructor takes the
// window down first, because DestroyWindow sends its messages before returning and their handlers
// may still reach the run, the history and the fonts. The IsWindow test covers a window that has
// already been destroyed. app_build_catalog joins the two folder functions: one gives the built-in
// exercises, the other the learner's own.
AppContext::~AppContext() {
  if (main_window && IsWindow(main_window)) DestroyWindow(main_window);
  end_practice_run(flow);
  history_close(history);
  if (accelerators) DestroyAcceleratorTable(accelerators);
  app_delete_fonts(fonts);
}

std::uint64_t app_now_ms(const AppContext& app) noexcept {
  return app.options.clock ? app.options.clock(app.options.clock_context) : clock_now_ms();
}

// Overwrites the handles without deleting them, so `f` must be empty or have gone through
// app_delete_fonts first.
void app_create_fonts(MainFonts& f) noexcept {
  const bool english = display_language() == LanguageEnglish;
  const wchar_t* const* ui = english ? ui_faces_english_ui : ui_faces_japanese_ui;
  const wchar_t* const* text = english ? ui_faces_english_text : ui_faces_japanese_text;
  const wchar_t* const* mono = ui_faces_monospace;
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
  f.result_font = ui_create_font(ui, 22, 1);
  f.ui_font_bold = ui_create_font(ui, 14, 1);
}

void app_delete_fonts(MainFonts& f) noexcept {
  // A font added to MainFonts must be added to this list too, or its handle leaks. Clearing each
  // handle makes a second call harmless.
  for (HFONT* font :
       {&f.ui_font, &f.exercise_font_large, &f.exercise_font_small, &f.exercise_font_mono,
        &f.note_font, &f.input_font_mono, &f.input_font, &f.small_ui_font, &f.previous_font_mono,
        &f.previous_font_bold, &f.previous_note_font, &f.result_font, &f.ui_font_bold}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

std::string app_exe_folder(const AppContext& app) noexcept {
  if (!app.exe_folder.empty()) return app.exe_folder;
  wchar_t path[1024] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  // A return equal to the buffer size means the path was cut short, so it counts as a failure.
  if (n == 0 || n >= 1024) return {};
  // Cuts at the last backslash: for C:\Apps\Tapwise.exe, n is 19 and the loop stops at i = 8,
  // leaving C:\Apps.
  for (DWORD i = n; i > 0; --i) {
    if (path[i - 1] == L'\\') {
      path[i - 1] = L'\0';
      break;
    }
  }
  const UiUtf8String utf8 = ui_utf8_from_utf16(path, -1);
  try {
    return utf8 ? std::string(utf8.get()) : std::string();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::wstring app_data_folder(const AppContext& app, const wchar_t* subfolder) noexcept {
  try {
    std::wstring path;
    // The option only tells whether a root was given; the path itself comes from the context's own
    // copy.
    if (app.options.data_root) {
      path = app.data_root;
    } else {
      wchar_t appdata[MAX_PATH] = {};
      if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                  SHGFP_TYPE_CURRENT, appdata)))
        return {};
      path = appdata;
    }
    path += L"\\Mirelane";
    // An existing folder is fine; whether the folder is there is checked below.
    CreateDirectoryW(path.c_str(), nullptr);
    if (subfolder) {
      path += L'\\';
      path += subfolder;
      // CreateDirectoryW makes only the last level of a path, which is why the parent folder was
      // created first.
      CreateDirectoryW(path.c_str(), nullptr);
    }
    // A file in the folder's place, or a folder that could not be made, is no
    // place to keep anything: callers then say so instead of failing later
    // with a misleading read or write error.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it needs its own
    // test.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {};
    return path;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void app_build_catalog(const AppContext& app, ExerciseCatalog& catalog) noexcept {
  const std::wstring folder = app_data_folder(app, L"problems");
  const UiUtf8String own = ui_utf8_from_utf16(folder.c_str(), -1);
  // When the learner's folder is unavailable, "" goes in its place and the built-in folder is
  // still passed.
  catalog_build_from(catalog, app_exe_folder(app), own && !folder.empty() ? own.get() : "",
                     display_language() == LanguageEnglish ? 1 : 0);
}
