// The application's context: its release, the clock, the fonts and the
// folders it reads and writes.
#include "app/app_context.h"

#include <shlobj.h>

#include <iterator>
#include <new>

#include "history/history_store.h"
#include "widgets/clock.h"
#include "widgets/ui.h"
#include "widgets/ui_message_box.h"

// The window goes first because DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns,
// and the handlers may still reach the history and the fonts held here. IsWindow skips a handle
// whose window has already been closed. The fonts go last, when no control of that window can
// still be drawing with them.
AppContext::~AppContext() {
  if (main_window && IsWindow(main_window)) DestroyWindow(main_window);
  history_close(history);
  if (accelerators) DestroyAcceleratorTable(accelerators);
  app_delete_fonts(fonts);
}

std::uint64_t app_now_ms(const AppContext& app) noexcept {
  return app.options.clock ? app.options.clock(app.options.clock_context) : clock_now_ms();
}

// If the text cannot be converted, the box still appears with an empty body, so the caller gets an
// answer from its buttons.
int app_message_box(const AppContext& app, const char* text, UINT type) noexcept {
  const UiWideString wide = ui_utf16_from_utf8(text);
  const wchar_t* body = wide ? wide.get() : L"";
  if (app.options.message_box)
    return app.options.message_box(app.main_window, body, L"Tapwise", type);
  return ui_message_box(app.main_window, body, L"Tapwise", type);
}

namespace {

enum class FaceList { Ui, Text, Monospace };

struct FontSpec {
  FaceList faces;
  int height_px;  // at 96 DPI and the usual text size
  int bold;
  bool sized;  // follows the learner's text size
};

// One entry per FlowFont, in its order.
constexpr FontSpec kFontSpecs[] = {
    {FaceList::Ui, 14, 0, false},        // FlowFontUi
    {FaceList::Ui, 12, 0, false},        // FlowFontSmallUi
    {FaceList::Monospace, 22, 0, true},  // FlowFontExerciseMono
    {FaceList::Text, 26, 0, true},       // FlowFontExerciseLarge
    {FaceList::Text, 18, 0, true},       // FlowFontExerciseSmall
    {FaceList::Text, 14, 0, true},       // FlowFontNote
    {FaceList::Monospace, 18, 0, true},  // FlowFontInputMono
    {FaceList::Text, 18, 0, true},       // FlowFontInput
    {FaceList::Monospace, 13, 0, true},  // FlowFontPreviousMono
    {FaceList::Text, 13, 1, true},       // FlowFontPreviousBold
    {FaceList::Text, 13, 0, true},       // FlowFontPreviousNote
    {FaceList::Ui, 22, 1, false},        // FlowFontResult
    {FaceList::Ui, 14, 1, false},        // FlowFontUiBold
};
// Guards the loops below, which index this table by role number. It catches a missing or extra
// entry but not two entries in the wrong order.
static_assert(std::size(kFontSpecs) == kFlowFontCount);

// The monospace faces are the same in both languages; the other two lists depend on the display
// language, which must be settled before any font is made. No DPI scaling happens here.
HFONT create_font(const FontSpec& font, int text_size) {
  const bool english = display_language() == LanguageEnglish;
  const wchar_t* const* faces = font.faces == FaceList::Monospace ? ui_faces_monospace
                                : font.faces == FaceList::Ui
                                    ? (english ? ui_faces_english_ui : ui_faces_japanese_ui)
                                    : (english ? ui_faces_english_text : ui_faces_japanese_text);
  const int height = font.sized ? text_size_apply(font.height_px, text_size) : font.height_px;
  return ui_create_font(faces, height, font.bold);
}

}  // namespace

// Overwrites the handles without deleting them, so `fonts` must be empty or its old fonts would
// leak.
void app_create_fonts(MainFonts& fonts, int text_size) noexcept {
  for (std::size_t role = 0; role < kFlowFontCount; ++role)
    fonts.by_role[role] = create_font(kFontSpecs[role], text_size);
}

// With `every_role` false, 9 of the 13 roles get new fonts and the four Ui ones keep their
// handles. Old handles are moved out, not deleted, because controls may still be drawing with
// them.
void app_resize_fonts(MainFonts& fonts, int text_size, MainFonts& replaced,
                      bool every_role) noexcept {
  for (std::size_t role = 0; role < kFlowFontCount; ++role) {
    // Null marks a role that was left alone, so deleting `replaced` later cannot touch a font
    // still in use.
    replaced.by_role[role] = nullptr;
    if (!every_role && !kFontSpecs[role].sized) continue;
    replaced.by_role[role] = fonts.by_role[role];
    fonts.by_role[role] = create_font(kFontSpecs[role], text_size);
  }
}

void app_delete_fonts(MainFonts& fonts) noexcept {
  for (HFONT& font : fonts.by_role) {
    if (font) DeleteObject(font);
    // Cleared so that a second call finds nothing to delete.
    font = nullptr;
  }
}

std::string app_exe_folder(const AppContext& app) noexcept {
  if (!app.exe_folder.empty()) return app.exe_folder;
  wchar_t path[1024] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut short, so
  // both count as unknown.
  if (n == 0 || n >= 1024) return {};
  // Cuts at the last backslash: "C:\Apps\Tapwise.exe" has n = 19, the scan stops at i = 8 and
  // leaves "C:\Apps". A program in the root of a drive gives "C:", which works because callers add
  // their own backslash.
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

std::wstring app_portable_data_folder(const AppContext& app) noexcept {
  try {
    const std::wstring exe = ui_wide(app_exe_folder(app).c_str());
    // Without this check the marker would be looked for in the root of the current drive.
    if (exe.empty()) return {};
    const DWORD marker = GetFileAttributesW((exe + L'\\' + kPortableMarkerName).c_str());
    // Only a file switches portable mode on; a folder with the marker's name does not. The data
    // folder itself is neither checked nor created here.
    if (marker == INVALID_FILE_ATTRIBUTES || (marker & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return exe + L'\\' + kPortableDataName;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::wstring data_folder_path(const AppContext& app, const wchar_t* subfolder) noexcept {
  try {
    // Portable mode wins over the data_root option, and its folder is used as it is, without the
    // "Mirelane" level.
    std::wstring path = app_portable_data_folder(app);
    if (path.empty()) {
      // The option only decides the case; the path comes from the context's own copy, which must
      // be filled in before this call.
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
    }
    // An existing folder is fine; whether the folder is there is checked below.
    CreateDirectoryW(path.c_str(), nullptr);
    if (subfolder) {
      path += L'\\';
      path += subfolder;
      // CreateDirectoryW makes one level at a time, so the parent has to be created first.
      CreateDirectoryW(path.c_str(), nullptr);
    }
    // A file in the folder's place, or a folder that could not be made, is no
    // place to keep anything: callers then say so instead of failing later
    // with a misleading read or write error.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, including the directory bit, so it needs its own
    // test.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {};
    return path;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void build_exercise_catalog(const AppContext& app, ExerciseCatalog& catalog) noexcept {
  const std::wstring folder = data_folder_path(app, L"problems");
  const UiUtf8String own = ui_utf8_from_utf16(folder.c_str(), -1);
  // When the learner's folder is unavailable, "" is passed in its place and the catalogue is still
  // built.
  catalog_build_from(catalog, app_exe_folder(app), own && !folder.empty() ? own.get() : "",
                     display_language() == LanguageEnglish ? 1 : 0);
}
