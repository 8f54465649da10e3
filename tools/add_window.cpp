// The Add Exercises tool window: its controls, the category list from the
// exercise folder, the add and import commands and the window procedure.
#include "tools/add_window.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "app/messages.h"
#include "tools/add_window_logic.h"
#include "tools/file_dialog.h"
#include "widgets/ui.h"

namespace {

constexpr COLORREF kSuccessText = RGB(26, 140, 51);
constexpr COLORREF kFailureText = RGB(217, 38, 38);
constexpr COLORREF kGreyText = RGB(110, 110, 110);
constexpr int kOpenPathUnits = 520;

// Lives for the whole process: the window is only ever hidden.
struct AddWindowState {
  HINSTANCE instance = nullptr;
  HWND owner = nullptr;
  HFONT ui_font = nullptr;
  HFONT small_font = nullptr;
  HFONT text_font = nullptr;  // the Text field's, created with the window
  std::wstring folder;        // empty: no exercise folder
  AddWindowCatalogueChanged catalogue_changed = nullptr;
  AddWindowOpenFolder open_folder = nullptr;
  std::vector<std::wstring> paths;  // custom category files, sorted; combo entry i is paths[i]
  int failed = 0;
  AddWindowDialogs dialogs{};
  AddWindowControls controls{};
};

AddWindowState g_add;

LRESULT CALLBACK add_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

std::string utf8_of(const std::wstring& wide) {
  const UiUtf8String s = ui_utf8_from_utf16(wide.c_str(), -1);
  if (!s) throw std::bad_alloc();
  return std::string(s.get());
}

std::wstring utf16_of(const std::string& utf8) {
  const UiWideString s = ui_utf16_from_utf8(utf8.c_str());
  if (!s) throw std::bad_alloc();
  return std::wstring(s.get());
}

// The control's text without leading and trailing blanks; false when it
// cannot be read.
bool edit_text_trimmed(HWND edit, std::string* out) noexcept {
  try {
    const UiUtf8String text = ui_get_text_utf8(edit);
    if (!text) return false;
    out->assign(field_text_trim(text.get()));
    return true;
  } catch (...) {
    return false;
  }
}

int system_choose_file(HWND owner, std::wstring* path) {
  std::wstring filter = utf16_of(message_text(138));
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  std::wstring buffer(kOpenPathUnits, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = kOpenPathUnits;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!file_dialog_open(&ofn)) return 0;
  path->assign(buffer.c_str());
  return 1;
}

int system_confirm(HWND owner, const wchar_t* text, const wchar_t* caption) {
  return MessageBoxW(owner, text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void show_result(const AddResult& r) noexcept {
  g_add.failed = r.kind == AddResultFailure ? 1 : 0;
  ui_set_text_utf8(g_add.controls.result, r.message.c_str());
  InvalidateRect(g_add.controls.result, nullptr, TRUE);
}

int selected_entry() noexcept {
  return static_cast<int>(SendMessageW(g_add.controls.category, CB_GETCURSEL, 0, 0));
}

bool custom_category_selected() noexcept {
  const int s = selected_entry();
  return s >= 0 && static_cast<std::size_t>(s) < g_add.paths.size();
}

void add_window_update_name_field() noexcept {
  const HWND name = g_add.controls.name;
  if (custom_category_selected()) {
    SetWindowTextW(name, L"");
    EnableWindow(name, FALSE);
  } else {
    EnableWindow(name, TRUE);
  }
}

std::wstring category_entry_text(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind(L'.');
  if (dot != std::wstring::npos) file.resize(dot);
  return file;
}

void add_window_list_categories(const std::wstring* preferred) noexcept {
  const HWND combo = g_add.controls.category;
  g_add.paths.clear();
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  try {
    if (!g_add.folder.empty()) {
      const std::wstring pattern = g_add.folder + L"\\*.txt";
      WIN32_FIND_DATAW found;
      const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
          if (found.cFileName[0] == L'.') continue;
          g_add.paths.push_back(g_add.folder + L"\\" + found.cFileName);
        } while (FindNextFileW(find, &found));
        FindClose(find);
      }
      std::sort(g_add.paths.begin(), g_add.paths.end());
    }
  } catch (...) {
    g_add.paths.clear();
  }
  int select = 0;
  for (std::size_t i = 0; i < g_add.paths.size(); ++i) {
    std::wstring entry;
    try {
      entry = category_entry_text(g_add.paths[i]);
    } catch (...) {
    }
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    if (preferred && CompareStringOrdinal(g_add.paths[i].c_str(), -1, preferred->c_str(), -1,
                                          TRUE) == CSTR_EQUAL)
      select = static_cast<int>(i);
  }
  const UiWideString create = ui_utf16_from_utf8(message_text(194));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(create ? create.get() : L""));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  add_window_update_name_field();
}

// Relists with the changed file chosen and tells the shell.
void after_change(const std::string& target_path) noexcept {
  try {
    const std::wstring preferred = utf16_of(target_path);
    add_window_list_categories(&preferred);
  } catch (...) {
    add_window_list_categories(nullptr);
  }
  if (g_add.catalogue_changed) g_add.catalogue_changed(0);
}

void focus(AddFocus f) noexcept {
  if (f == AddFocusName) SetFocus(g_add.controls.name);
  if (f == AddFocusText) SetFocus(g_add.controls.text);
}

int confirm_existing(void* context, const char* category_name) {
  const HWND owner = static_cast<HWND>(context);
  const std::string text = message_format(205, category_name) + "\n" + message_text(207);
  const std::wstring wide_text = utf16_of(text);
  const std::wstring caption = utf16_of(message_text(192));
  auto confirm = g_add.dialogs.confirm ? g_add.dialogs.confirm : system_confirm;
  return confirm(owner, wide_text.c_str(), caption.c_str());
}

bool create_add_window() noexcept {
  AddWindowControls c{};
  c.window = ui_create_tool_window(g_add.instance, kAddWindowClassName, add_window_proc,
                                   g_add.owner, message_text(184), 600, 350);
  if (!c.window) return false;
  if (!g_add.text_font) g_add.text_font = ui_create_font(ui_faces_japanese_text, 17, 0);
  const HFONT ui = g_add.ui_font;
  const HFONT small = g_add.small_font;
  const DWORD field = WS_TABSTOP | ES_AUTOHSCROLL;
  ui_create_control(c.window, L"STATIC", message_text(41), 0, 0, ui, 20, 22, 80, 20);
  c.category =
      ui_create_control(c.window, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                        AddCmdCategory, ui, 100, 18, 250, 300);
  ui_create_control(c.window, L"STATIC", message_text(185), 0, 0, ui, 366, 22, 44, 20);
  c.name = ui_create_control(c.window, L"EDIT", nullptr, field, 0, ui, 410, 18, 170, 26);
  ui_create_control(c.window, L"STATIC", message_text(186), 0, 0, ui, 20, 66, 80, 20);
  c.text =
      ui_create_control(c.window, L"EDIT", nullptr, field, 0, g_add.text_font, 100, 60, 480, 32);
  ui_create_control(c.window, L"STATIC", message_text(158), 0, 0, ui, 20, 108, 80, 20);
  c.note = ui_create_control(c.window, L"EDIT", nullptr, field, 0, ui, 100, 104, 480, 26);
  c.hint = ui_create_control(c.window, L"STATIC", message_text(187), SS_NOPREFIX, 0, small, 100,
                             134, 480, 18);
  c.result = ui_create_control(c.window, L"STATIC", nullptr, SS_NOPREFIX, 0, ui, 20, 166, 440, 20);
  c.add = ui_create_control(c.window, L"BUTTON", message_text(188), BS_DEFPUSHBUTTON | WS_TABSTOP,
                            AddCmdAdd, ui, 476, 160, 104, 30);
  c.help = ui_create_control(c.window, L"STATIC", message_text(kMessageAddHelp), SS_NOPREFIX, 0,
                             small, 20, 200, 560, 100);
  c.import = ui_create_control(c.window, L"BUTTON", message_text(191), WS_TABSTOP, AddCmdImport, ui,
                               20, 308, 200, 30);
  c.open_folder = ui_create_control(c.window, L"BUTTON", message_text(193), WS_TABSTOP,
                                    AddCmdOpenFolder, ui, 228, 308, 180, 30);
  g_add.controls = c;
  return true;
}

LRESULT on_ctlcolor_static(HWND window, HDC dc, HWND control, WPARAM wparam, LPARAM lparam) {
  const AddWindowControls& c = g_add.controls;
  // A disabled edit asks as a static control; it keeps the system's colours.
  if (control == c.name) return DefWindowProcW(window, WM_CTLCOLORSTATIC, wparam, lparam);
  SetBkMode(dc, TRANSPARENT);
  COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
  if (control == c.result) colour = g_add.failed ? kFailureText : kSuccessText;
  if (control == c.hint || control == c.help) colour = kGreyText;
  SetTextColor(dc, colour);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK add_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      switch (id) {
        case AddCmdAdd:
          if (code == BN_CLICKED) add_window_add_exercise();
          return 0;
        case IDCANCEL:
          ShowWindow(window, SW_HIDE);
          return 0;
        case AddCmdCategory:
          if (code == CBN_SELCHANGE) add_window_update_name_field();
          return 0;
        case AddCmdOpenFolder:
          if (code == BN_CLICKED && g_add.open_folder) g_add.open_folder();
          return 0;
        case AddCmdImport:
          if (code == BN_CLICKED) add_window_import_file();
          return 0;
        default:
          break;
      }
      break;
    }
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_CTLCOLORSTATIC:
      return on_ctlcolor_static(window, reinterpret_cast<HDC>(wparam),
                                reinterpret_cast<HWND>(lparam), wparam, lparam);
    case WM_NCDESTROY:
      // Destroyed with its owner at the end: forget the handles.
      if (window == g_add.controls.window) g_add.controls = AddWindowControls{};
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void add_window_init(HINSTANCE instance, HWND owner, HFONT ui_font, HFONT small_ui_font,
                     const wchar_t* exercise_folder, AddWindowCatalogueChanged catalogue_changed,
                     AddWindowOpenFolder open_folder) noexcept {
  g_add.instance = instance;
  g_add.owner = owner;
  g_add.ui_font = ui_font;
  g_add.small_font = small_ui_font;
  try {
    g_add.folder = exercise_folder ? exercise_folder : L"";
  } catch (...) {
    g_add.folder.clear();  // then there is no place to save: message 195
  }
  g_add.catalogue_changed = catalogue_changed;
  g_add.open_folder = open_folder;
}

void add_window_open() noexcept {
  if (!g_add.controls.window && !create_add_window()) return;
  const AddWindowControls& c = g_add.controls;
  add_window_list_categories(nullptr);
  show_result(AddResult{AddResultSuccess, {}, AddFocusNone, {}});
  if (!IsWindowVisible(c.window)) {
    ui_place_tool_window(c.window, g_add.owner);
    ShowWindow(c.window, SW_SHOW);
  }
  if (IsIconic(c.window)) ShowWindow(c.window, SW_RESTORE);
  SetForegroundWindow(c.window);
  SetFocus(IsWindowEnabled(c.name) ? c.name : c.text);
}

HWND add_window_handle() noexcept {
  return g_add.controls.window;
}

void add_window_add_exercise() noexcept {
  const AddWindowControls& c = g_add.controls;
  if (!c.window) return;
  std::string name, text, note;
  if (!edit_text_trimmed(c.text, &text) || !edit_text_trimmed(c.note, &note)) return;
  try {
    const bool custom = custom_category_selected();
    if (!custom) edit_text_trimmed(c.name, &name);
    const std::string folder = g_add.folder.empty() ? std::string() : utf8_of(g_add.folder);
    const std::string category =
        custom ? utf8_of(g_add.paths[static_cast<std::size_t>(selected_entry())]) : std::string();
    AddRequest request;
    request.folder = g_add.folder.empty() ? nullptr : folder.c_str();
    request.category_path = custom ? category.c_str() : nullptr;
    request.name = name;
    request.text = text;
    request.note = note;
    const AddResult r = add_window_add_to_file(request);
    show_result(r);
    if (r.kind == AddResultSuccess) {
      SetWindowTextW(c.text, L"");
      SetWindowTextW(c.note, L"");
      after_change(r.target_path);
    }
    focus(r.focus);
  } catch (...) {
    show_result(AddResult{
        AddResultFailure, message_format(200, status_text(StatusOutOfMemory)), AddFocusNone, {}});
  }
}

void add_window_import_file() noexcept {
  const AddWindowControls& c = g_add.controls;
  if (!c.window) return;
  try {
    if (g_add.folder.empty()) {
      show_result(AddResult{AddResultFailure, message_text(195), AddFocusNone, {}});
      return;
    }
    std::wstring chosen;
    auto choose = g_add.dialogs.choose_file ? g_add.dialogs.choose_file : system_choose_file;
    if (!choose(c.window, &chosen)) return;
    const bool custom = custom_category_selected();
    std::string name;
    if (!custom) edit_text_trimmed(c.name, &name);
    const std::string folder = utf8_of(g_add.folder);
    const std::string source = utf8_of(chosen);
    const std::string category =
        custom ? utf8_of(g_add.paths[static_cast<std::size_t>(selected_entry())]) : std::string();
    ImportRequest request;
    request.folder = folder.c_str();
    request.category_path = custom ? category.c_str() : nullptr;
    request.name = name;
    request.source_path = source.c_str();
    request.confirm = confirm_existing;
    request.confirm_context = c.window;
    const AddResult r = add_window_import_to_file(request);
    if (r.kind == AddResultSilent) return;
    show_result(r);
    if (r.kind == AddResultSuccess) {
      SetWindowTextW(c.name, L"");
      after_change(r.target_path);
    }
    focus(r.focus);
  } catch (...) {
    show_result(AddResult{
        AddResultFailure, message_format(214, status_text(StatusOutOfMemory)), AddFocusNone, {}});
  }
}

void add_window_set_dialogs(const AddWindowDialogs* dialogs) noexcept {
  g_add.dialogs = dialogs ? *dialogs : AddWindowDialogs{};
}

AddWindowControls add_window_controls() noexcept {
  return g_add.controls;
}

int add_window_result_failed() noexcept {
  return g_add.failed;
}
