// The Add Exercises tool window: its state, its controls sized from their
// texts, the category list from the exercise folder, the add and import
// commands and the window procedure.
#include "tools/add_window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "tools/add_window_logic.h"
#include "tools/file_dialog.h"
#include "tools/tool_layout.h"
#include "tools/tool_window.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"
#include "widgets/ui_message_box.h"

namespace {

// Sizes at 96 DPI. They go to the window class as they are, and layout scales them and uses them
// as lower limits.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 350;
// Counted in UTF-16 units with the terminator; the dialog cannot return a longer path.
constexpr int kOpenPathUnits = 520;

// The public functions reach the window through these, so that their work
// runs inside the window procedure's boundary.
enum : UINT {
  kMessageOpen = WM_APP + 1,
};

int system_choose_file(HWND owner, std::wstring* path);
int system_confirm(HWND owner, const wchar_t* text, const wchar_t* caption);

// Each null member is replaced on its own, so a caller may supply only one of the two dialogs.
// Afterwards both pointers can be called without a check.
AddWindowDialogs dialogs_of(const AddWindowDialogs* given) noexcept {
  AddWindowDialogs d = given != nullptr ? *given : AddWindowDialogs{};
  if (d.choose_file == nullptr) d.choose_file = system_choose_file;
  if (d.confirm == nullptr) d.confirm = system_confirm;
  return d;
}

// Holds everything one window needs. It is bound to the window in WM_NCCREATE and freed in
// WM_NCDESTROY, so the config and its folder string need not outlive the creation call, but the
// caller's two fonts must.
struct AddWindowState {
  // Copies the folder: throws std::bad_alloc, which refuses the window.
  explicit AddWindowState(const AddWindowConfig& c)
      : instance(c.instance),
        owner(c.owner),
        ui_font(c.ui_font),
        small_font(c.small_ui_font),
        folder(c.exercise_folder != nullptr ? c.exercise_folder : L""),
        catalogue_changed(c.catalogue_changed),
        open_folder(c.open_folder),
        context(c.context),
        dialogs(dialogs_of(c.dialogs)) {
    frame.history = c.history;
    frame.place_key = kAddWindowPlaceKey;
    frame.scheme = c.scheme;
  }

  HINSTANCE instance;
  HWND owner;
  HFONT ui_font;
  HFONT small_font;
  GdiObject text_font{nullptr};  // the Text field's, made with the window
  GdiObject kana_font{
      nullptr};         // the Note and Reading fields': the UI font's size, a Japanese face
  std::wstring folder;  // empty: no exercise folder
  AddWindowCatalogueChanged catalogue_changed;
  AddWindowOpenFolder open_folder;
  void* context;
  AddWindowDialogs dialogs;
  ToolWindowFrame frame;            // its least size, kept place and colours
  // The combo box has one entry more than this list: the last one, at index paths.size(), is
  // "Create a new category".
  std::vector<std::wstring> paths;  // custom category files, sorted; combo entry i is paths[i]
  // Chooses the result line's colour when it is painted, and is what add_window_result_failed
  // returns.
  int failed = 0;
  AddWindowControls controls{};
  // The labels in front of the fields, placed with them.
  HWND category_label = nullptr;
  HWND name_label = nullptr;
  HWND text_label = nullptr;
  HWND note_label = nullptr;
  HWND reading_label = nullptr;
};

AddWindowState* state_of(HWND window) noexcept {
  return ui_window_state_of_class<AddWindowState>(window, kAddWindowClassName);
}

// The control's text without leading and trailing blanks; false when it
// cannot be read.
bool edit_text_trimmed(HWND edit, std::string* out) noexcept {
  // The assignment may allocate and this function is noexcept, so running out of memory is turned
  // into the same false as an unreadable control.
  try {
    const UiUtf8String text = ui_get_text_utf8(edit);
    if (!text) return false;
    out->assign(field_text_trim(text.get()));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int system_choose_file(HWND owner, std::wstring* path) {
  std::wstring filter = ui_wide(message_text(MsgTextFileFilter));
  // The dialog wants its filter as strings separated by NULs and ended by two, which a plain C
  // string cannot carry, so the message uses "|" instead. For example "Text|*.txt|" becomes two
  // terminated strings, and the wstring's own terminator closes the list.
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  // The zeroed buffer also means that the dialog starts without a proposed file name.
  std::wstring buffer(kOpenPathUnits, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = kOpenPathUnits;
  // OFN_NOCHANGEDIR keeps browsing from changing the current directory of the process.
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!file_dialog_open(&ofn)) return 0;
  // Going through c_str() stops at the first NUL; assigning the buffer itself would give a path of
  // 520 units padded with NULs.
  path->assign(buffer.c_str());
  return 1;
}

int system_confirm(HWND owner, const wchar_t* text, const wchar_t* caption) {
  return ui_message_box(owner, text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// The flag is set before the repaint because on_ctlcolor_static reads it to choose the colour. The
// whole line is invalidated so that the colour changes even if the text stays the same.
void show_result(AddWindowState& s, const AddResult& r) noexcept {
  s.failed = r.kind == AddResultFailure ? 1 : 0;
  ui_set_text_utf8(s.controls.result, r.message.c_str());
  InvalidateRect(s.controls.result, nullptr, TRUE);
}

void show_failure(AddWindowState& s, bool import, Status status) noexcept {
  s.failed = 1;
  ui_set_text_utf8(
      s.controls.result,
      message_format_either(import, MsgImportFailed, MsgAddFailed, status_text(status)).c_str());
  InvalidateRect(s.controls.result, nullptr, TRUE);
}

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected, so callers must check the sign
// before using this as an index.
int selected_entry(const AddWindowState& s) noexcept {
  return static_cast<int>(SendMessageW(s.controls.category, CB_GETCURSEL, 0, 0));
}

// With two files, entries 0 and 1 are custom categories and entry 2 is "Create a new category". No
// selection (-1) also gives false and is therefore treated like a new category.
bool custom_category_selected(const AddWindowState& s) noexcept {
  const int entry = selected_entry(s);
  return entry >= 0 && static_cast<std::size_t>(entry) < s.paths.size();
}

// A name is only needed for a new category, so choosing an existing one empties and disables the
// field. This must run after every change of the selection, whether made by the user or by code.
void add_window_update_name_field(const AddWindowState& s) noexcept {
  const HWND name = s.controls.name;
  if (custom_category_selected(s)) {
    SetWindowTextW(name, L"");
    EnableWindow(name, FALSE);
  } else {
    EnableWindow(name, TRUE);
  }
}

// Cuts at the last backslash and then at the last dot, so "D:\ex\kana.one.txt" is listed as
// "kana.one". A path without a backslash is taken as a file name.
std::wstring category_entry_text(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind(L'.');
  if (dot != std::wstring::npos) file.resize(dot);
  return file;
}

// The custom category files of the folder, sorted. Throws std::bad_alloc.
std::vector<std::wstring> category_files(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  // With an empty folder the pattern below would become "\*.txt" and search the root of the
  // current drive.
  if (folder.empty()) return paths;
  const std::wstring pattern = folder + L"\\*.txt";
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return paths;
  // Closes the search handle on every way out, including an exception from push_back.
  const std::unique_ptr<void, decltype(&FindClose)> closer(find, &FindClose);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (found.cFileName[0] == L'.') continue;
    paths.push_back(folder + L"\\" + found.cFileName);
  } while (FindNextFileW(find, &found));
  // The order in which the system finds files depends on the file system; sorting keeps the list
  // the same from one relisting to the next.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Rebuilds the combo box and s.paths together, since the rest of the code uses a combo index as an
// index into paths. That also requires a combo box without CBS_SORT, as create_controls makes it.
void add_window_list_categories(AddWindowState& s, const std::wstring* preferred) noexcept {
  const HWND combo = s.controls.category;
  try {
    s.paths = category_files(s.folder);
  } catch (const std::bad_alloc&) {
    s.paths.clear();  // then only "Create a new category" is offered
  }
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Index 0 is the first file, or "Create a new category" if there are no files, so one entry is
  // selected in either case.
  int select = 0;
  for (std::size_t i = 0; i < s.paths.size(); ++i) {
    // If the label cannot be built, an empty one is still added; leaving the entry out would shift
    // all later ones against paths.
    std::wstring entry;
    try {
      entry = category_entry_text(s.paths[i]);
    } catch (const std::bad_alloc&) {
    }
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    // Compared without regard to case, as Windows file names usually are, so a target path spelled
    // with other capitals still finds its entry.
    if (preferred &&
        CompareStringOrdinal(s.paths[i].c_str(), -1, preferred->c_str(), -1, TRUE) == CSTR_EQUAL) {
      select = static_cast<int>(i);
    }
  }
  const UiWideString create = ui_utf16_from_utf8(message_text(MsgNewCategory));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(create ? create.get() : L""));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the Name field has to be updated by hand here.
  add_window_update_name_field(s);
}

// Relists with the changed file chosen and tells the shell.
void after_change(AddWindowState& s, const std::string& target_path) noexcept {
  // Only the choice of the changed file depends on this conversion. If memory runs out, the list
  // is rebuilt with its first entry chosen, and the shell is still told of the change.
  try {
    const std::wstring preferred = ui_wide(target_path.c_str());
    add_window_list_categories(s, &preferred);
  } catch (const std::bad_alloc&) {
    add_window_list_categories(s, nullptr);
  }
  if (s.catalogue_changed) s.catalogue_changed(s.context, 0);
}

// Any other value, such as AddFocusNone, leaves the focus where it is.
void focus(const AddWindowState& s, AddFocus f) noexcept {
  if (f == AddFocusName) SetFocus(s.controls.name);
  if (f == AddFocusText) SetFocus(s.controls.text);
}

// Called from inside the import, which cannot pass an exception on: without
// memory for the question the answer is no.
int confirm_existing(void* context, const char* category_name) noexcept {
  const auto* s = static_cast<const AddWindowState*>(context);
  try {
    const std::string text = message_format(MsgImportCategoryExists, category_name) + "\n" +
                             message_text(MsgImportAskOnlyNew);
    const std::wstring wide_text = ui_wide(text.c_str());
    const std::wstring caption = ui_wide(message_text(MsgImportTitle));
    return s->dialogs.confirm(s->controls.window, wide_text.c_str(), caption.c_str());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The chosen custom category's file as UTF-8, "" for "Create a new category".
std::string chosen_category_path(const AddWindowState& s) {
  if (!custom_category_selected(s)) return {};
  const std::wstring& path = s.paths[static_cast<std::size_t>(selected_entry(s))];
  return ui_utf8(path.c_str(), -1);
}

// Reads the fields, lets add_window_add_to_file do the work, and then brings the window into line
// with the result. Exceptions from the string copies go up to run_command, which reports them.
void add_exercise(AddWindowState& s) {
  const AddWindowControls& c = s.controls;
  std::string name, text, note, reading;
  // One unreadable field stops the command before anything is written, so an exercise is not added
  // with a part left out.
  if (!edit_text_trimmed(c.text, &text) || !edit_text_trimmed(c.note, &note) ||
      !edit_text_trimmed(c.reading, &reading)) {
    return;
  }
  const bool custom = custom_category_selected(s);
  if (!custom) edit_text_trimmed(c.name, &name);
  // The request keeps only pointers to the folder and category strings, so both must be locals
  // that live until the call returns.
  const std::string folder = s.folder.empty() ? std::string() : ui_utf8(s.folder.c_str(), -1);
  const std::string category = chosen_category_path(s);
  AddRequest request;
  request.folder = s.folder.empty() ? nullptr : folder.c_str();
  request.category_path = custom ? category.c_str() : nullptr;
  request.name = name;
  request.text = text;
  request.note = note;
  request.reading = reading;
  const AddResult r = add_window_add_to_file(request);
  show_result(s, r);
  // The fields are emptied only on success; after a failure the learner can correct the text and
  // try again.
  if (r.kind == AddResultSuccess) {
    SetWindowTextW(c.text, L"");
    SetWindowTextW(c.note, L"");
    SetWindowTextW(c.reading, L"");
    after_change(s, r.target_path);
  }
  focus(s, r.focus);
}

void import_file(AddWindowState& s) {
  const AddWindowControls& c = s.controls;
  // Checked before the dialog opens, so that nobody picks a file that could not be imported
  // anywhere.
  if (s.folder.empty()) {
    show_result(s, AddResult{AddResultFailure, message_text(MsgAddNoFolder), AddFocusNone, {}});
    return;
  }
  std::wstring chosen;
  // A cancelled dialog leaves the fields and the previous result line as they were.
  if (!s.dialogs.choose_file(c.window, &chosen)) return;
  const bool custom = custom_category_selected(s);
  std::string name;
  if (!custom) edit_text_trimmed(c.name, &name);
  const std::string folder = ui_utf8(s.folder.c_str(), -1);
  const std::string source = ui_utf8(chosen.c_str(), -1);
  const std::string category = chosen_category_path(s);
  ImportRequest request;
  request.folder = folder.c_str();
  request.category_path = custom ? category.c_str() : nullptr;
  request.name = name;
  request.source_path = source.c_str();
  // confirm_existing casts the context back to AddWindowState, so the two members must be set as a
  // pair.
  request.confirm = confirm_existing;
  request.confirm_context = &s;
  const AddResult r = add_window_import_to_file(request);
  // A silent result keeps the old result line, the Name field and the focus, and nothing is
  // relisted.
  if (r.kind == AddResultSilent) return;
  show_result(s, r);
  if (r.kind == AddResultSuccess) {
    SetWindowTextW(c.name, L"");
    after_change(s, r.target_path);
  }
  focus(s, r.focus);
}

// The categories are listed first because that decides whether the Name field is enabled, which
// the last line uses to place the focus. The empty success result clears an old message together
// with its failure colour.
void open(HWND window, AddWindowState& s) noexcept {
  const AddWindowControls& c = s.controls;
  add_window_list_categories(s, nullptr);
  show_result(s, AddResult{AddResultSuccess, {}, AddFocusNone, {}});
  tool_window_present(window, s.owner, s.frame);
  SetFocus(IsWindowEnabled(c.name) ? c.name : c.text);
}

// The UI font's size in a face with kana and kanji, for fields that hold
// Japanese whatever the display language; null when it cannot be made.
HFONT japanese_font_like(HFONT font) noexcept {
  LOGFONTW like{};
  if (font == nullptr || GetObjectW(font, sizeof like, &like) == 0) return nullptr;
  const wchar_t* face = ui_choose_face(ui_faces_japanese_ui);
  // _TRUNCATE shortens a face name too long for lfFaceName; without it wcsncpy_s would treat that
  // as an invalid parameter.
  wcsncpy_s(like.lfFaceName, face, _TRUNCATE);
  // The character set copied from the UI font could make the system choose another face than the
  // one named.
  like.lfCharSet = DEFAULT_CHARSET;
  return CreateFontIndirectW(&like);
}

// False when a control could not be made: the window is then refused.
bool create_controls(HWND window, AddWindowState& s) noexcept {
  AddWindowControls& c = s.controls;
  c.window = window;
  s.text_font.handle = ui_create_font(ui_faces_japanese_text, 17, 0);
  const HFONT ui = s.ui_font;
  const HFONT small = s.small_font;
  const HFONT text_font = static_cast<HFONT>(s.text_font.handle);
  s.kana_font.handle = japanese_font_like(ui);
  // If no Japanese font could be made, the Note and Reading fields use the UI font, which the
  // state does not own.
  const HFONT kana = s.kana_font.handle ? static_cast<HFONT>(s.kana_font.handle) : ui;
  const DWORD field = WS_TABSTOP | ES_AUTOHSCROLL;
  // Every control starts as a 10 by 10 placeholder at the origin; layout gives it its real place
  // once all of them exist.
  auto make = [window](const wchar_t* type, const char* text, DWORD style, int id, HFONT font) {
    return ui_create_control(window, type, text, style, id, font, 0, 0, 10, 10);
  };
  // The creation order is also the Tab order, and the access key in a label moves to the next
  // control that can take the focus. Each label must therefore be made just before its field.
  s.category_label = make(L"STATIC", message_text(MsgCategoryKey), 0, 0, ui);
  c.category =
      make(L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, AddCmdCategory, ui);
  s.name_label = make(L"STATIC", message_text(MsgAddNameKey), 0, 0, ui);
  // The edit fields have id 0, which on_command does not know, so their notifications go on to
  // DefWindowProcW.
  c.name = make(L"EDIT", nullptr, field, 0, ui);
  s.text_label = make(L"STATIC", message_text(MsgAddTextKey), 0, 0, ui);
  c.text = make(L"EDIT", nullptr, field, 0, text_font);
  s.note_label = make(L"STATIC", message_text(MsgAddNoteKey), 0, 0, ui);
  c.note = make(L"EDIT", nullptr, field, 0, kana);
  c.hint = make(L"STATIC", message_text(MsgAddNoteHint), SS_NOPREFIX, 0, small);
  s.reading_label = make(L"STATIC", message_text(MsgAddReadingKey), 0, 0, ui);
  c.reading = make(L"EDIT", nullptr, field, 0, kana);
  c.reading_hint = make(L"STATIC", message_text(MsgAddReadingHint), SS_NOPREFIX, 0, small);
  // Two lines: the longer results wrap instead of being cut.
  c.result = make(L"STATIC", nullptr, SS_NOPREFIX, 0, ui);
  c.add =
      make(L"BUTTON", message_text(MsgAddButtonKey), BS_DEFPUSHBUTTON | WS_TABSTOP, AddCmdAdd, ui);
  c.help = make(L"STATIC", message_text(MsgAddHelpWithReading), SS_NOPREFIX, 0, small);
  c.import = make(L"BUTTON", message_text(MsgImportButtonKey), WS_TABSTOP, AddCmdImport, ui);
  c.open_folder =
      make(L"BUTTON", message_text(MsgOpenExercisesFolderKey), WS_TABSTOP, AddCmdOpenFolder, ui);
  for (HWND control : {s.category_label, s.name_label, s.text_label, s.note_label, s.reading_label,
                       c.category, c.name, c.text, c.note, c.hint, c.reading, c.reading_hint,
                       c.result, c.add, c.help, c.import, c.open_folder}) {
    if (control == nullptr) return false;
  }
  return true;
}

// The height of a grey line of help under a field: its text broken into
// lines of `width`, at least the usual 18 (96 DPI).
int hint_height(HWND hint, HFONT font, int width) noexcept {
  const UiUtf8String text = ui_get_text_utf8(hint);
  return std::max(ui_scale(18), tool_text_height(hint, font, text ? text.get() : "", width));
}

// Places every control from the widths its text needs in its font, the
// window growing from its usual 600 x 350 where they need more room.
void layout(HWND window, AddWindowState& s) noexcept {
  const auto S = [](int value) { return ui_scale(value); };
  const AddWindowControls& c = s.controls;
  const HFONT ui = s.ui_font;
  // The widest label sets one column for all the fields. The Name label is left out because it
  // stands further right, in the category's row.
  int labels = S(80);
  for (HWND label : {s.category_label, s.text_label, s.note_label, s.reading_label}) {
    labels = std::max(labels, tool_fit_label(label, ui, 80));
  }
  const int name_label = tool_fit_label(s.name_label, ui, 44);
  const int add = tool_fit_button(c.add, ui, 104);
  const int import = tool_fit_button(c.import, ui, 200);
  const int open_folder = tool_fit_button(c.open_folder, ui, 180);
  // The widest of three rows decides. At 96 DPI, with labels at 80 and name_label at 44, the
  // category row needs 20 + 80 + 250 + 16 + 44 + 170 + 20 = 600, just the usual width; longer
  // label texts push the window beyond it.
  const int least_width =
      std::max({S(kClientWidth), S(20) + labels + S(250) + S(16) + name_label + S(170) + S(20),
                S(20) + labels + S(480) + S(20), S(20) + import + S(8) + open_folder + S(20)});
  // The fields widen with the window, from the width their texts need.
  RECT client{};
  GetClientRect(window, &client);
  // Until the frame is placed, the window's present width does not count and the least width is
  // used. Afterwards a wider window is respected, but never less than the texts need.
  const int width = s.frame.placed ? std::max<int>(least_width, client.right) : least_width;
  const int field_x = S(20) + labels;
  const int field_width = width - S(20) - field_x;
  const int line = std::max(S(16), tool_line_height(window, ui));

  tool_place(s.category_label, S(20), S(22), labels, S(20));
  // For a drop-down list the height of 300 includes the opened list, not just the closed box.
  tool_place(c.category, field_x, S(18), S(250), S(300));
  (void)tool_fit_combo(c.category, ui, 0);  // its dropped list as wide as its entries
  const int name_x = field_x + S(250) + S(16);
  tool_place(s.name_label, name_x, S(22), name_label, S(20));
  tool_place(c.name, name_x + name_label, S(18), width - S(20) - name_x - name_label, S(26));
  tool_place(s.text_label, S(20), S(66), labels, S(20));
  tool_place(c.text, field_x, S(60), field_width, S(32));
  tool_place(s.note_label, S(20), S(108), labels, S(20));
  tool_place(c.note, field_x, S(104), field_width, S(26));
  // From here on positions depend on measured text. A hint 18 high puts the Reading field at 134 +
  // 18 + 8 = 160; if it wraps to 36, the field and all below it move down by 18.
  const int note_hint = hint_height(c.hint, s.small_font, field_width);
  tool_place(c.hint, field_x, S(134), field_width, note_hint);
  const int reading_y = S(134) + note_hint + S(8);
  tool_place(s.reading_label, S(20), reading_y + S(4), labels, S(20));
  tool_place(c.reading, field_x, reading_y, field_width, S(26));
  const int reading_hint = hint_height(c.reading_hint, s.small_font, field_width);
  tool_place(c.reading_hint, field_x, reading_y + S(30), field_width, reading_hint);

  const int add_y = reading_y + S(30) + reading_hint + S(10);
  tool_place(c.add, width - S(20) - add, add_y, add, S(30));
  // Room for two lines, centred on the middle of the Add button, 15 below add_y. With a line of 16
  // the height is 34 and the top is 2 above the button's.
  const int result_height = 2 * line + S(2);
  tool_place(c.result, S(20), add_y + S(15) - result_height / 2,
             width - S(20) - add - S(16) - S(20), result_height);
  const int help_y = add_y + S(40);
  const UiUtf8String help = ui_get_text_utf8(c.help);
  const int help_height = std::max(
      S(100), tool_text_height(c.help, s.small_font, help ? help.get() : "", width - S(40)));
  tool_place(c.help, S(20), help_y, width - S(40), help_height);
  // With both hints at 18 and the help at 100, the Add button is at 218, the help at 258 and these
  // buttons at 366. The height needed is then 366 + 30 + 12 = 408.
  const int buttons_y = help_y + help_height + S(8);
  tool_place(c.import, S(20), buttons_y, import, S(30));
  tool_place(c.open_folder, S(20) + import + S(8), buttons_y, open_folder, S(30));
  // The height the fields and the help need at this width.
  const int height = std::max(S(kClientHeight), buttons_y + S(30) + S(12));
  s.frame.least = {least_width, height};
  // Only a window not yet placed is resized to fit; later the size belongs to the user. Resizing
  // can send WM_SIZE and so run layout again, which settles because the second pass works out the
  // same size.
  if (!s.frame.placed) tool_set_client_size(window, least_width, height);
  tool_window_keep_least(window, s.frame);
}

LRESULT on_ctlcolor_static(AddWindowState& s, HWND window, WPARAM wparam, LPARAM lparam) {
  const AddWindowControls& c = s.controls;
  const HDC dc = reinterpret_cast<HDC>(wparam);
  const HWND control = reinterpret_cast<HWND>(lparam);
  // A disabled edit asks as a static control; it keeps the system's colours.
  if (control == c.name) return DefWindowProcW(window, WM_CTLCOLORSTATIC, wparam, lparam);
  ColorRole text = ColorWindowText;
  // The state is read at painting time, so a change of s.failed shows only once the result line is
  // invalidated.
  if (control == c.result) text = s.failed ? ColorFailureText : ColorSuccessText;
  if (control == c.hint || control == c.reading_hint || control == c.help) text = ColorDimText;
  return tool_window_static_color(s.frame, dc, text);
}

// WM_COMMAND; false when the command is not the window's.
bool on_command(HWND window, AddWindowState& s, int id, int code) {
  switch (id) {
    case AddCmdAdd:
      if (code == BN_CLICKED) add_exercise(s);
      return true;
    case IDCANCEL:
      // Hiding keeps the window, its state and what has been typed in the fields for the next
      // opening.
      ShowWindow(window, SW_HIDE);
      return true;
    case AddCmdCategory:
      if (code == CBN_SELCHANGE) add_window_update_name_field(s);
      return true;
    case AddCmdOpenFolder:
      // The callback may be null, and the button then does nothing.
      if (code == BN_CLICKED && s.open_folder) s.open_folder(s.context);
      return true;
    case AddCmdImport:
      if (code == BN_CLICKED) import_file(s);
      return true;
    default:
      return false;
  }
}

// The Add and Import commands report running out of memory on the result
// line, where the learner looks, instead of leaving it to the boundary.
bool run_command(HWND window, AddWindowState& s, int id, int code) noexcept {
  try {
    // An exception caught here may come from any step of the command, so the message is chosen by
    // the command's id alone.
    return on_command(window, s, id, code);
  } catch (const std::bad_alloc&) {
    show_failure(s, id == AddCmdImport, StatusOutOfMemory);
    return true;
  }
}

// The state exists only between WM_NCCREATE and WM_NCDESTROY, so those two are handled before it
// is looked up. After that the shared frame code sees each message first, and only what it leaves
// reaches the switch.
LRESULT add_window_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Returning FALSE from WM_NCCREATE makes the window's creation fail, so the caller gets a null
    // handle.
    if (!ui_bind_state_from_config<AddWindowState, AddWindowConfig>(window, lparam)) return FALSE;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    // This is the last message a window gets, and its child controls are gone by then, so the
    // fonts owned by the state are no longer in use.
    ui_free_state<AddWindowState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  AddWindowState* s = ui_window_state<AddWindowState>(window);
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when there is no state
  // yet.
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT framed = 0;
  if (tool_window_frame_message(window, s->frame, message, wparam, lparam, &framed)) return framed;
  switch (message) {
    case WM_CREATE:
      // Returning -1 from WM_CREATE destroys the window, along with the controls already made.
      if (!create_controls(window, *s)) return -1;
      layout(window, *s);
      return 0;
    case WM_SIZE:
      // WM_SIZE can arrive before the controls exist. The open folder button is the last one made,
      // so its handle shows that create_controls has got through them. A minimized window has no
      // client area to lay out.
      if (wparam != SIZE_MINIMIZED && s->controls.open_folder) layout(window, *s);
      return 0;
    case kMessageOpen:
      open(window, *s);
      return 0;
    case WM_COMMAND:
      if (run_command(window, *s, LOWORD(wparam), HIWORD(wparam))) return 0;
      break;
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_CTLCOLORSTATIC:
      return on_ctlcolor_static(*s, window, wparam, lparam);
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// An exception must not pass through the system code that calls a window procedure, so all the
// handling runs inside ui_procedure_boundary.
LRESULT CALLBACK add_window_procedure(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return add_window_handle(window, message, wparam, lparam); });
}

}  // namespace

// The address of config travels to WM_NCCREATE, where the state copies what it needs. Creation is
// finished when this returns, so config may be a temporary.
HWND add_window_create(const AddWindowConfig& config) noexcept {
  const ToolWindowClass window_class{kAddWindowClassName, add_window_procedure, kClientWidth,
                                     kClientHeight};
  return tool_window_create(config.instance, window_class, config.owner, message_text(MsgAddTitle),
                            &config);
}

// SendMessageW returns only after the window has handled the message, so the window is already
// listed and shown when this returns. A handle without this window's state is ignored.
void add_window_open(HWND window) noexcept {
  if (state_of(window) != nullptr) SendMessageW(window, kMessageOpen, 0, 0);
}

// Sends the same command as a click on the button, so it also gets the out of memory report of
// run_command.
void add_window_add_exercise(HWND window) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(AddCmdAdd, BN_CLICKED), 0);
}

// Returns a copy of the handles, which does not follow later changes and is of no use once the
// window is destroyed.
AddWindowControls add_window_controls(HWND window) noexcept {
  const AddWindowState* s = state_of(window);
  return s != nullptr ? s->controls : AddWindowControls{};
}

int add_window_result_failed(HWND window) noexcept {
  const AddWindowState* s = state_of(window);
  return s != nullptr ? s->failed : 0;
}
