// The Add Exercises window under Wine, on a real exercise folder: the category
// list, adding through the fields with every refusal, importing through the
// Open-dialog seam, the confirmation for an existing category, the result
// line's colour, and the old bytes of every category file kept in front.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/add_window.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// A key press as the application's message loop hands it to the tool-window
// hook; true when the hook took it.
bool press_key(HWND target, WPARAM vk) {
  // The message is built by hand and given straight to the hook, so the test does not depend on
  // which window has the focus or on real keyboard input.
  MSG msg{};
  msg.hwnd = target;
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  // The low word is the repeat count and bits 16 to 23 hold the scan code, as in a real
  // WM_KEYDOWN. Enter, with scan code 0x1C, gives 0x001C0001.
  msg.lParam =
      1 | (static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC)) << 16);
  const bool taken = tool_window_dialog_message(&msg) != 0;
  MSG pending;
  // Anything the hook posted instead of sending is still in the queue. It is dispatched here so
  // that the caller can check the finished result.
  while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&pending);
    DispatchMessageW(&pending);
  }
  return taken;
}

void click(HWND button) {
  // SendMessageW returns after the button has notified its parent and the parent has handled it,
  // so the add or import is over when click() returns.
  SendMessageW(button, BM_CLICK, 0, 0);
}

// Checks the keyboard focus while this window is in front: another test
// process on the same display can take the foreground, and with it the focus.
void expect_focus(HWND window, HWND expected) {
  // Without the foreground the focus says nothing about this window, so the check is left out
  // instead of failing.
  if (GetForegroundWindow() != window) return;
  EXPECT_EQ(GetFocus(), expected);
}

// What the seams were asked and will answer.
struct Seams {
  std::wstring file;  // empty: the dialog is cancelled
  int answer = 0;
  int file_asked = 0;
  std::vector<std::string> confirm_texts;
  std::vector<std::string> confirm_captions;
};
// The seams get no context pointer, so their answers and records have to be global. SetUp replaces
// the whole object, which returns to a cancelled dialog and a declined question.
Seams g_seams;
int g_catalogue_calls = 0;
// SetUp leaves this as it is, so it tells something about a test just when g_catalogue_calls shows
// a call in that same test.
int g_catalogue_last = -1;
int g_folder_calls = 0;

int seam_choose_file(HWND, std::wstring* path) {
  // Counted before the answer is chosen, so a cancelled dialog counts too and a test can tell it
  // from a dialog that was not opened.
  ++g_seams.file_asked;
  // A cancelled dialog returns 0 and leaves the path untouched.
  if (g_seams.file.empty()) return 0;
  *path = g_seams.file;
  return 1;
}

int seam_confirm(HWND, const wchar_t* text, const wchar_t* caption) {
  // Converted copies are stored, so the test can read them after the window's own strings are
  // gone.
  g_seams.confirm_texts.push_back(utf8(text));
  g_seams.confirm_captions.push_back(utf8(caption));
  return g_seams.answer;
}

// The callbacks count wrong contexts here and TearDown checks for zero, which covers each test
// without a check of its own.
int g_context_mismatches = 0;
int g_context = 0;  // its address is the context handed to the window

void on_catalogue_changed(void* context, int only_if_changed) {
  // The comparison adds 1 for a foreign context and 0 for the right one.
  g_context_mismatches += context != &g_context;
  ++g_catalogue_calls;
  g_catalogue_last = only_if_changed;
}

void on_open_folder(void* context) {
  g_context_mismatches += context != &g_context;
  ++g_folder_calls;
}

// The old bytes of a category file must stay in front, whatever happened.
void expect_only_appended(const std::string& before, const std::string& path) {
  const std::string after = read_file(path);
  ASSERT_GE(after.size(), before.size()) << path;
  EXPECT_EQ(after.substr(0, before.size()), before) << path;
}

// The owner window and the fonts are made once for the suite; the folder, the window under test
// and the counters are new for each test. The window is created hidden in SetUp, and a test calls
// open() once its category files are in place.
class AddWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    instance_ = GetModuleHandleW(nullptr);
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
                             nullptr, instance_, nullptr);
    ui_font_ = ui_create_font(ui_faces_japanese_ui, 12, 0);
    small_font_ = ui_create_font(ui_faces_japanese_ui, 11, 0);
  }
  static void TearDownTestSuite() {
    // Each test has destroyed its own window by now, so no control still uses the fonts when they
    // are deleted.
    DestroyWindow(owner_);
    DeleteObject(ui_font_);
    DeleteObject(small_font_);
  }
  void SetUp() override {
    g_seams = Seams{};
    g_catalogue_calls = 0;
    g_folder_calls = 0;
    g_context_mismatches = 0;
    create(wide(dir_.path()));
  }
  void TearDown() override {
    DestroyWindow(window_);
    // Asking with the handle of a destroyed window must give empty controls, so the module may not
    // keep state for a window that is gone.
    EXPECT_EQ(add_window_controls(window_).window, nullptr);
    EXPECT_EQ(g_context_mismatches, 0);
  }
  // The window as the shell makes it; an empty folder stands for none. The
  // configuration's folder is a copy: the string given dies here.
  void create(std::wstring folder) {
    // SetUp has already made a window; a test that calls create() again replaces it, so TearDown
    // has one window to destroy.
    if (window_) DestroyWindow(window_);
    // Static, so the pointer in the configuration stays valid after create() returns, for as long
    // as the window may call the seams.
    static const AddWindowDialogs seams{seam_choose_file, seam_confirm};
    AddWindowConfig config{};
    config.instance = instance_;
    config.owner = owner_;
    config.ui_font = ui_font_;
    config.small_ui_font = small_font_;
    config.exercise_folder = folder.empty() ? nullptr : folder.c_str();
    config.catalogue_changed = on_catalogue_changed;
    config.open_folder = on_open_folder;
    config.context = &g_context;
    config.dialogs = &seams;
    window_ = add_window_create(config);
    ASSERT_NE(window_, nullptr);
    // Creating must not show the window; that is left to add_window_open.
    EXPECT_FALSE(IsWindowVisible(window_));
  }
  AddWindowControls open() {
    // Opening reads the folder: the window already exists when a test writes its category files,
    // and they still appear in the list. The returned handles stay usable after the window is
    // hidden and opened again.
    add_window_open(window_);
    const AddWindowControls c = add_window_controls(window_);
    EXPECT_EQ(c.window, window_);
    return c;
  }
  int failed() const { return add_window_result_failed(window_); }
  std::string make_category(const char* name, const std::string& bytes) {
    // The name goes into the path as given, without the cleaning that a name typed in the window
    // goes through.
    const std::string path = dir_.path(std::string(name) + ".txt");
    write_file(path, bytes);
    return path;
  }

  TempDir dir_;
  HWND window_ = nullptr;
  static inline HINSTANCE instance_ = nullptr;
  static inline HWND owner_ = nullptr;
  static inline HFONT ui_font_ = nullptr;
  static inline HFONT small_font_ = nullptr;
};

TEST_F(AddWindowTest, AnEmptyFolderOffersOnlyANewCategory) {
  // Neither another extension nor a name with a leading dot may turn into a category.
  write_file(dir_.path("notes.md"), "x");
  write_file(dir_.path(".hidden.txt"), "x");
  const AddWindowControls c = open();
  EXPECT_TRUE(IsWindowVisible(c.window));
  EXPECT_EQ(text_of(c.window), message_text(MsgAddTitle));
  EXPECT_EQ(combo_items(c.category), std::vector<std::string>{message_text(MsgNewCategory)});
  // With no categories, the entry for a new one is at index 0, and that is why the name field is
  // enabled and gets the focus.
  EXPECT_EQ(selection(c.category), 0);
  EXPECT_TRUE(IsWindowEnabled(c.name));
  expect_focus(c.window, c.name);
  EXPECT_EQ(text_of(c.help), message_text(MsgAddHelpWithReading));
  EXPECT_EQ(text_of(c.reading_hint), message_text(MsgAddReadingHint));
  EXPECT_EQ(text_of(c.result), "");
}

TEST_F(AddWindowTest, CategoriesAreListedInNameOrderWithTheNameFieldFollowing) {
  make_category("b", "b\n");
  make_category("B2", "b\n");
  make_category("あ", "a\n");
  make_category("a.v1", "a\n");
  const AddWindowControls c = open();
  // The order goes by character code and not by dictionary: B (0042) comes before a (0061), b
  // (0062) and あ (3042). The entry for a new category follows after the sorted ones.
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{"B2", "a.v1", "b", "あ", message_text(MsgNewCategory)}));
  EXPECT_FALSE(IsWindowEnabled(c.name));
  expect_focus(c.window, c.text);
  choose(c.category, 4);
  EXPECT_TRUE(IsWindowEnabled(c.name));
  set_text(c.name, "typed");
  choose(c.category, 1);
  EXPECT_FALSE(IsWindowEnabled(c.name));
  // Leaving the new-category entry clears the name, so text typed earlier cannot reappear in a
  // disabled field.
  EXPECT_EQ(text_of(c.name), "");
}

TEST_F(AddWindowTest, AddsToANewCategoryAndRefusesTheSameTextTwice) {
  const AddWindowControls c = open();
  // The dots and the blank at the ends are dropped and the colon and slash become underscores,
  // which gives my_new_cat both as file name and in the list.
  set_text(c.name, "..my:new/cat.\xE3\x80\x80");
  set_text(c.text, "\xE3\x80\x80日本語の文 ");
  set_text(c.note, " にほんごのぶん");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_format(MsgAdded, 1u));
  EXPECT_EQ(failed(), 0);
  const std::string file = dir_.path("my_new_cat.txt");
  const std::string bytes = std::string(kBom) + "日本語の文\tにほんごのぶん\n";
  EXPECT_EQ(read_file(file), bytes);
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{"my_new_cat", message_text(MsgNewCategory)}));
  // The category just made is selected, so the next add goes to the same file through the list,
  // without a name.
  EXPECT_EQ(selection(c.category), 0);
  EXPECT_FALSE(IsWindowEnabled(c.name));
  EXPECT_EQ(text_of(c.text), "");
  EXPECT_EQ(text_of(c.note), "");
  EXPECT_EQ(g_catalogue_calls, 1);
  // After an add the callback is told 0, meaning that it is not limited to the case of a change.
  EXPECT_EQ(g_catalogue_last, 0);

  set_text(c.text, "日本語の文");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_text(MsgAddDuplicate));
  EXPECT_EQ(failed(), 1);
  EXPECT_EQ(read_file(file), bytes);
  EXPECT_EQ(text_of(c.text), "日本語の文");  // kept for correcting
  // A refusal writes nothing and so must not announce a changed catalogue.
  EXPECT_EQ(g_catalogue_calls, 1);
}

// The reading is the line's third field, after the note or an empty one,
// trimmed; a refused exercise keeps it in its field.
TEST_F(AddWindowTest, TheReadingIsStoredAsTheThirdField) {
  const AddWindowControls c = open();
  // The style bit is what lets the Tab key reach the field in dialog navigation.
  EXPECT_EQ(GetWindowLongPtrW(c.reading, GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
  // Set once for all rows: the first add makes the category and selects it, and the later rows go
  // there through the list.
  set_text(c.name, "ことわざ");
  const struct {
    const char* text;
    const char* note;
    const char* reading;
    const char* line;
  } cases[] = {
      {"猫に小判", "", " ねこにこばん\xE3\x80\x80", "猫に小判\t\tねこにこばん\n"},
      {"急がば回れ", "急ぐなら", "いそがばまわれ", "急がば回れ\t急ぐなら\tいそがばまわれ\n"},
      {"石の上にも三年", "", "", "石の上にも三年\n"},
  };
  // Grows by one line per row and is compared with the whole file, so a row that disturbed an
  // earlier line would fail as well.
  std::string bytes = kBom;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    set_text(c.text, k.text);
    set_text(c.note, k.note);
    set_text(c.reading, k.reading);
    click(c.add);
    EXPECT_EQ(failed(), 0) << text_of(c.result);
    bytes += k.line;
    EXPECT_EQ(read_file(dir_.path("ことわざ.txt")), bytes);
    EXPECT_EQ(text_of(c.reading), "");
  }
  // This time the note is empty and the reading is the same; the text alone makes it a duplicate.
  set_text(c.text, "猫に小判");
  set_text(c.reading, "ねこにこばん");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_text(MsgAddDuplicate));
  EXPECT_EQ(text_of(c.reading), "ねこにこばん");
  EXPECT_EQ(read_file(dir_.path("ことわざ.txt")), bytes);
}

TEST_F(AddWindowTest, RefusalsLeaveTheCategoryFileAsItWas) {
  const std::string old = std::string(kBom) + "既存の問題\nlast line";
  const std::string file = make_category("既存", old);
  const AddWindowControls c = open();
  const struct {
    int entry;  // 0: 既存, 1: new category
    const char* name;
    const char* text;
    MessageId message;
    // The field that must have the focus after the refusal; null leaves the focus unchecked for
    // that row.
    HWND focus;
  } cases[] = {
      {0, "", " \xE3\x80\x80 ", MsgAddNeedText, c.text}, {0, "", "a\tb", MsgAddTextHasTab, nullptr},
      {0, "", "既存の問題", MsgAddDuplicate, nullptr},   {1, "", "abc", MsgAddNeedName, c.name},
      {1, ". . .", "abc", MsgAddNeedName, c.name},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    choose(c.category, k.entry);
    set_text(c.name, k.name);
    set_text(c.text, k.text);
    // The focus starts on a field that no row expects, so a refusal has to move it for the check
    // to pass.
    SetFocus(c.note);
    click(c.add);
    EXPECT_EQ(text_of(c.result), message_text(k.message));
    EXPECT_EQ(failed(), 1);
    if (k.focus) {
      expect_focus(c.window, k.focus);
    }
    EXPECT_EQ(read_file(file), old);
  }
  EXPECT_EQ(g_catalogue_calls, 0);
  // Adding to the existing category keeps its lines and closes the last one.
  choose(c.category, 0);
  // Two old exercises and this one make 3. The refused rows before it must have left no trace for
  // the count to be right.
  set_text(c.text, "新しい問題");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_format(MsgAdded, 3u));
  EXPECT_EQ(read_file(file), old + "\n新しい問題\n");
  // The name of an existing file through "Create a new category" adds to it.
  choose(c.category, 1);
  // The confirm seam would answer 0 here, so an add that asked and obeyed it could not reach 4:
  // unlike an import, an add goes into the existing file without a question.
  set_text(c.name, "既存");
  set_text(c.text, "もう一つ");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_format(MsgAdded, 4u));
  expect_only_appended(old, file);
}

TEST_F(AddWindowTest, ImportsShiftJisIntoANewCategoryNamedAfterTheFile) {
  // A relative path, so the test needs the directory that holds import_fixtures as its working
  // directory.
  g_seams.file = wide("import_fixtures/sjis.txt");
  const AddWindowControls c = open();
  // The name field is still empty and the new-category entry is selected, so the category takes
  // the file's name, sjis.
  click(c.import);
  EXPECT_EQ(g_seams.file_asked, 1);
  // The sentence is written out in full, which fixes its wording as well as the numbers: seven
  // lines with text, one of them a repeat, leave six.
  EXPECT_EQ(text_of(c.result),
            "「sjis」に 6 問を読み込みました（Shift_JIS。重複などで 1 行は飛ばしました）。");
  EXPECT_EQ(failed(), 0);
  const std::string file = dir_.path("sjis.txt");
  const std::string bytes = read_file(file);
  // rfind with position 0 can match just at the start, so a result of 0 means that the file begins
  // with these bytes.
  EXPECT_EQ(bytes.rfind(std::string(kBom) + "日本語の練習\tにほんごのれんしゅう\n東京都\t", 0), 0u);
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{"sjis", message_text(MsgNewCategory)}));
  EXPECT_EQ(selection(c.category), 0);
  EXPECT_EQ(g_catalogue_calls, 1);
  EXPECT_TRUE(g_seams.confirm_texts.empty());

  // The same file again, into that category: nothing new.
  click(c.import);
  EXPECT_EQ(text_of(c.result), message_format(MsgImportNothingNew, 7u));
  EXPECT_EQ(failed(), 1);
  EXPECT_EQ(read_file(file), bytes);
  EXPECT_EQ(g_catalogue_calls, 1);
}

TEST_F(AddWindowTest, EachEncodingIsNamedInTheResult) {
  const struct {
    const char* fixture;
    const char* category;
    const char* encoding;
  } cases[] = {{"utf8.txt", "u8", "UTF-8"},
               {"utf16le.txt", "le", "UTF-16"},
               {"utf16be.txt", "be", "UTF-16"}};
  const AddWindowControls c = open();
  for (const auto& k : cases) {
    g_seams.file = wide(std::string("import_fixtures/") + k.fixture);
    // The new-category entry is the last one and moves as categories are added: index 0 in the
    // first round, 1 in the second and 2 in the third.
    choose(c.category, static_cast<int>(SendMessageW(c.category, CB_GETCOUNT, 0, 0)) - 1);
    set_text(c.name, k.category);
    click(c.import);
    EXPECT_EQ(text_of(c.result), "「" + std::string(k.category) + "」に 6 問を読み込みました（" +
                                     k.encoding + "。重複などで 1 行は飛ばしました）。");
    EXPECT_EQ(text_of(c.name), "");
  }
  // Once imported, the source encoding leaves no trace: the stored files must be equal to the
  // byte.
  EXPECT_EQ(read_file(dir_.path("le.txt")), read_file(dir_.path("u8.txt")));
  EXPECT_EQ(read_file(dir_.path("be.txt")), read_file(dir_.path("u8.txt")));
}

TEST_F(AddWindowTest, AnExistingCategoryIsAskedAboutFirst) {
  const std::string old = std::string(kBom) + "東京都\n";
  const std::string file = make_category("既存", old);
  g_seams.file = wide("import_fixtures/utf8.txt");
  const AddWindowControls c = open();
  // Index 0 is the existing category, so index 1 is the entry for a new one. The name typed next
  // collides with the file, and that leads to the question.
  choose(c.category, 1);
  set_text(c.name, "既存");
  g_seams.answer = 0;
  click(c.import);
  ASSERT_EQ(g_seams.confirm_texts.size(), 1u);
  EXPECT_EQ(g_seams.confirm_texts[0], message_format(MsgImportCategoryExists, "既存") + "\n" +
                                          message_text(MsgImportAskOnlyNew));
  EXPECT_EQ(g_seams.confirm_captions[0], message_text(MsgImportTitle));
  EXPECT_EQ(text_of(c.result), "");  // declined: no message
  EXPECT_EQ(read_file(file), old);
  // After a declined question the name stays, so the second click can repeat the same import with
  // the other answer.
  EXPECT_EQ(text_of(c.name), "既存");

  g_seams.answer = 1;
  click(c.import);
  // The file has seven lines with text, and 東京都 is on two of them. As the category already holds
  // it, both are skipped and five remain.
  EXPECT_EQ(text_of(c.result),
            "「既存」に 5 問を読み込みました（UTF-8。重複などで 2 行は飛ばしました）。");
  expect_only_appended(old, file);
}

TEST_F(AddWindowTest, CancelAndFailuresOfTheImport) {
  const std::string old = std::string(kBom) + "one\n";
  const std::string file = make_category("cat", old);
  const AddWindowControls c = open();
  // No file is set in the seams yet, so the dialog reports a cancel, which must leave the result
  // line empty.
  click(c.import);  // cancelled
  EXPECT_EQ(g_seams.file_asked, 1);
  EXPECT_EQ(text_of(c.result), "");

  const std::string big = dir_.path("big.bin");
  // One byte more than 8 MiB (8388608 bytes), which the import has to refuse for its size.
  write_file(big, std::string(8388609, 'a'));
  const std::string binary = dir_.path("image.bin");
  // The length is given because the bytes contain zeros, at which the string would otherwise end.
  write_file(binary, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  const struct {
    std::string path;
    MessageId message;
  } cases[] = {{big, MsgImportTooLarge},
               {binary, MsgImportUnknownEncoding},
               {dir_.path("missing.txt"), MsgImportReadFailed}};
  for (const auto& k : cases) {
    g_seams.file = wide(k.path);
    click(c.import);
    EXPECT_EQ(text_of(c.result), message_text(k.message)) << k.path;
    EXPECT_EQ(failed(), 1);
    EXPECT_EQ(read_file(file), old);
  }
  EXPECT_EQ(g_catalogue_calls, 0);
}

TEST_F(AddWindowTest, WithoutAFolderNothingCanBeSaved) {
  create(L"");
  const AddWindowControls c = open();
  EXPECT_EQ(combo_items(c.category), std::vector<std::string>{message_text(MsgNewCategory)});
  set_text(c.name, "x");
  set_text(c.text, "abc");
  click(c.add);
  EXPECT_EQ(text_of(c.result), message_text(MsgAddNoFolder));
  g_seams.file = L"import_fixtures/utf8.txt";
  click(c.import);
  EXPECT_EQ(text_of(c.result), message_text(MsgAddNoFolder));
  // The missing folder has to be noticed before the file dialog is opened, so the user is not
  // asked for a file that cannot be imported.
  EXPECT_EQ(g_seams.file_asked, 0);
}

TEST_F(AddWindowTest, FolderButtonEscapeAndReopen) {
  const AddWindowControls c = open();
  click(c.open_folder);
  EXPECT_EQ(g_folder_calls, 1);
  // Written straight into the control, so that there is something for the reopening to clear.
  set_text(c.result, "old");
  // The dialog manager turns the Escape key into this command.
  SendMessageW(c.window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindowVisible(c.window));
  // Hiding must not destroy: the same window handle is still known and is shown again below.
  EXPECT_EQ(add_window_controls(window_).window, c.window);
  // Added while the window is hidden, so it can appear in the list just by reading the folder
  // again on opening.
  make_category("later", "x\n");
  open();
  EXPECT_TRUE(IsWindowVisible(c.window));
  EXPECT_EQ(text_of(c.result), "");
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{"later", message_text(MsgNewCategory)}));
  // The close button sends this message, and it has to hide the window as Escape does; TearDown
  // still destroys it.
  SendMessageW(c.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(c.window));
}

TEST_F(AddWindowTest, EnterAddsAndEscapeHidesThroughTheToolWindowHook) {
  make_category("cat", std::string(kBom) + "one\n");
  const AddWindowControls c = open();
  set_text(c.text, "two");
  // Enter in the text field works as a click on the Add button, and the hook reports the key as
  // taken, so the message loop must not handle it again.
  EXPECT_TRUE(press_key(c.text, VK_RETURN));
  EXPECT_EQ(text_of(c.result), message_format(MsgAdded, 2u));
  EXPECT_EQ(read_file(dir_.path("cat.txt")), std::string(kBom) + "one\ntwo\n");
  EXPECT_TRUE(press_key(c.note, VK_ESCAPE));
  EXPECT_FALSE(IsWindowVisible(c.window));
}

}  // namespace
