// The real Save As dialog of the export commands, answered from a timer that
// runs inside the dialog's own message loop; and the export command itself
// with its progress window, cancel, a quitting program and a full disk.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "messages/messages.h"
#include "tests/support/file_fault.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tests/tools/history_window_fixture.h"
#include "tools/export_command.h"
#include "tools/file_dialog.h"
#include "widgets/ui.h"

namespace {

// What the timer saw in the dialog and what it answers: names to type one
// after the other (a folder opens it), or none to cancel.
struct DialogScript {
  std::vector<std::wstring> answers;
  std::wstring proposed;
  std::vector<std::wstring> types;
  bool seen = false;
};
DialogScript g_script;

std::wstring control_text(HWND control) {
  wchar_t text[600] = {};
  GetWindowTextW(control, text, 600);
  return text;
}

void CALLBACK answer_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = thread_visible_dialog();
  if (dialog == nullptr) return;
  HWND name = GetDlgItem(dialog, cmb13);
  if (name == nullptr) name = GetDlgItem(dialog, edt1);
  if (g_script.seen) {  // a later step of the script
    SetWindowTextW(name, g_script.answers.front().c_str());
    g_script.answers.erase(g_script.answers.begin());
    if (g_script.answers.empty()) KillTimer(nullptr, timer);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return;
  }
  g_script.seen = true;
  g_script.proposed = control_text(name);
  HWND types = GetDlgItem(dialog, cmb1);
  const LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    g_script.types.push_back(text);
  }
  if (g_script.answers.empty()) {
    KillTimer(nullptr, timer);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

std::wstring wide(const std::string& utf8) {
  const UiWideString w = ui_utf16_from_utf8(utf8.c_str());
  return w ? w.get() : L"";
}

std::wstring current_folder() {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  return folder;
}

UiUtf8String run_dialog(std::vector<std::wstring> answers) {
  g_script = DialogScript{};
  g_script.answers = std::move(answers);
  SetTimer(nullptr, 0, 200, answer_dialog);
  return save_file_dialog(nullptr, "typing_history_20270116.csv", message_text(MsgCsvFileFilter),
                          L"csv");
}

TEST(ExportDialogTest, ProposesTheNameAndAddsTheDefaultExtension) {
  TempDir out;
  const std::wstring before = current_folder();
  // Opening the folder first moves the dialog there; the application's own
  // current folder must not follow.
  const UiUtf8String path = run_dialog({wide(out.path()), L"mine"});
  ASSERT_TRUE(g_script.seen);
  EXPECT_EQ(g_script.proposed, L"typing_history_20270116.csv");
  // "name|pattern|name|pattern||": the names are what the type list shows.
  const std::string filters = message_text(MsgCsvFileFilter);
  const std::size_t first_bar = filters.find('|');
  const std::size_t second_name = filters.find('|', first_bar + 1) + 1;
  EXPECT_EQ(g_script.types,
            (std::vector<std::wstring>{
                wide(filters.substr(0, first_bar)),
                wide(filters.substr(second_name, filters.find('|', second_name) - second_name))}));
  ASSERT_TRUE(path);
  EXPECT_EQ(wide(path.get()), wide(out.path("mine.csv")));
  EXPECT_EQ(current_folder(), before);
}

TEST(ExportDialogTest, CancelGivesNothing) {
  const UiUtf8String path = run_dialog({});
  EXPECT_TRUE(g_script.seen);
  EXPECT_FALSE(path);
}

// The folder the dialog showed when it opened, read by the timer, which
// then cancels it.
std::wstring g_opened_in;

void CALLBACK read_folder_and_cancel(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = thread_visible_dialog();
  if (dialog == nullptr) return;
  KillTimer(nullptr, timer);
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  g_opened_in = folder;
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The Save As and Open dialogs start in the learner's documents and, once
// closed, leave the tool window that asked active with its focus where it
// was, not the main window that owns it.
TEST(ExportDialogTest, StartsInTheDocumentsAndGivesTheFocusBack) {
  wchar_t documents[MAX_PATH] = {};
  ASSERT_TRUE(file_dialog_documents_folder(documents));
  HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                              200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND tool = CreateWindowExW(0, L"STATIC", L"tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                              200, main, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND field = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 24,
                               tool, nullptr, GetModuleHandleW(nullptr), nullptr);
  for (const bool save : {true, false}) {
    SetActiveWindow(tool);
    SetFocus(field);
    g_opened_in.clear();
    SetTimer(nullptr, 0, 200, read_folder_and_cancel);
    wchar_t name[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = tool;
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    EXPECT_FALSE(save ? file_dialog_save(&ofn) : file_dialog_open(&ofn));
    EXPECT_EQ(g_opened_in, documents) << save;
    EXPECT_EQ(ofn.lpstrInitialDir, nullptr);  // the caller's structure as it was
    EXPECT_EQ(GetActiveWindow(), tool) << save;
    EXPECT_EQ(GetFocus(), field) << save;
  }
  DestroyWindow(main);
}

// ---- The export command: progress window, cancel, quit, failures ----------

std::string g_target;  // what the stand-in Save As dialog answers

UiUtf8String answer_target(HWND, const char*, const char*, const wchar_t*) {
  return ui_utf8_from_utf16(wide(g_target).c_str(), -1);
}

// What the progress observer saw, and what it does: post Cancel, post a quit
// message, or nothing.
enum class Then { Nothing, Cancel, Quit };
struct ProgressSeen {
  Then then = Then::Nothing;
  int windows = 0;
  std::wstring caption;
  std::wstring button;
  bool owner_enabled = true;
  bool main_enabled = true;
};
ProgressSeen g_seen;
HWND g_owner = nullptr;
HWND g_main = nullptr;

void observe_progress(HWND progress) {
  ++g_seen.windows;
  wchar_t text[128] = {};
  GetWindowTextW(progress, text, 128);
  g_seen.caption = text;
  GetWindowTextW(GetDlgItem(progress, IDCANCEL), text, 128);
  g_seen.button = text;
  g_seen.owner_enabled = IsWindowEnabled(g_owner) != FALSE;
  g_seen.main_enabled = IsWindowEnabled(g_main) != FALSE;
  if (g_seen.then == Then::Cancel) {
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
  } else if (g_seen.then == Then::Quit) {
    PostQuitMessage(7);
  }
}

// A history of 5,000 sessions, a main window owning a stand-in History window
// with its status line, and the stand-in dialog answering `target`.
class ExportCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    history_.record(FixtureRun{});
    ASSERT_EQ(sqlite3_exec(history_.store()->db,
                           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                           "WHERE i < 4999) INSERT INTO sessions(started_at, set_id, "
                           "set_version, genre, practice, judge, input_method, time_limit_ms, "
                           "elapsed_ms, correct_chars, attempts, correct_attempts, misses, "
                           "corrections, completed, platform, app_version) SELECT started_at, "
                           "set_id, set_version, genre, practice, judge, input_method, "
                           "time_limit_ms, elapsed_ms, correct_chars, attempts, "
                           "correct_attempts, misses, corrections, completed, platform, "
                           "app_version FROM k, sessions WHERE sessions.id = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    g_main = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    g_owner = CreateWindowExW(0, L"STATIC", L"history", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, g_main,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    status_ = CreateWindowExW(0, L"STATIC", L"before", WS_CHILD, 0, 0, 300, 20, g_owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    g_target = out_.path("履歴 export.csv");
    g_seen = ProgressSeen{};
  }
  void TearDown() override { DestroyWindow(g_main); }
  std::string status_text_now() {
    const UiUtf8String text = ui_get_text_utf8(status_);
    return text ? text.get() : "";
  }
  bool progress_window_left() { return FindWindowW(L"TCExportProgress", nullptr) != nullptr; }

  HistoryFile history_;
  TempDir out_;
  HWND status_ = nullptr;
  ExportSeams seams_{answer_target, 500, observe_progress};
};

TEST_F(ExportCommandTest, AShortExportReportsThePathWithoutAProgressWindow) {
  seams_.progress_delay_ms = 60000;
  for (const ExportKind kind : {ExportCsv, ExportJson}) {
    g_target = out_.path(kind == ExportCsv ? "短い.csv" : "短い.json");
    history_export_command(g_owner, history_.store(), status_, kind, seams_);
    EXPECT_EQ(status_text_now(), message_format(MsgExported, g_target.c_str()));
    EXPECT_GT(read_file(g_target).size(), 5000u * 50);
  }
  EXPECT_EQ(g_seen.windows, 0);
}

TEST_F(ExportCommandTest, ALongExportShowsItsProgressAndFinishes) {
  seams_.progress_delay_ms = 0;
  history_export_command(g_owner, history_.store(), status_, ExportJson, seams_);
  EXPECT_EQ(g_seen.windows, 1);
  EXPECT_EQ(g_seen.caption, wide(message_text(MsgExportProgressTitle)));
  EXPECT_EQ(g_seen.button, wide(message_text(MsgCancel)));
  EXPECT_FALSE(g_seen.owner_enabled);
  EXPECT_FALSE(g_seen.main_enabled);
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  EXPECT_TRUE(IsWindowEnabled(g_main));
  EXPECT_FALSE(progress_window_left());
  EXPECT_EQ(status_text_now(), message_format(MsgExported, g_target.c_str()));
}

// Refuses every button made inside the export's progress window, as a
// system out of window resources would.
LRESULT CALLBACK refuse_progress_buttons(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs;
    wchar_t parent[32] = {};
    GetClassNameW(create->hwndParent, parent, 32);
    wchar_t made[32] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), made, 32);
    if (std::wstring(parent) == L"TCExportProgress" && _wcsicmp(made, L"Button") == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A progress window that cannot make its controls is refused whole, and the
// export runs to its end without it.
TEST_F(ExportCommandTest, AProgressWindowWithoutItsControlsIsRefused) {
  seams_.progress_delay_ms = 0;
  const HHOOK hook =
      SetWindowsHookExW(WH_CBT, refuse_progress_buttons, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  history_export_command(g_owner, history_.store(), status_, ExportCsv, seams_);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_seen.windows, 0);
  EXPECT_FALSE(progress_window_left());
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  EXPECT_TRUE(IsWindowEnabled(g_main));
  EXPECT_EQ(status_text_now(), message_format(MsgExported, g_target.c_str()));
}

// Each case shows the window (which takes Wine about two seconds to take
// down without a window manager), so the table pairs the cases up.
TEST_F(ExportCommandTest, CancelAndQuitLeaveTheFileAsItWas) {
  seams_.progress_delay_ms = 0;
  const struct {
    Then then;
    ExportKind kind;
    bool existing;
  } cases[] = {
      {Then::Cancel, ExportCsv, false},
      {Then::Cancel, ExportJson, true},
      {Then::Quit, ExportCsv, true},
      {Then::Quit, ExportJson, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.then == Then::Cancel ? "cancel" : "quit") +
                 (c.kind == ExportCsv ? ", CSV" : ", JSON") + (c.existing ? ", over a file" : ""));
    if (c.existing) write_file(g_target, "older export");
    g_seen = ProgressSeen{};
    g_seen.then = c.then;
    history_export_command(g_owner, history_.store(), status_, c.kind, seams_);
    EXPECT_EQ(g_seen.windows, 1);
    EXPECT_EQ(status_text_now(), message_text(MsgExportCancelled));
    EXPECT_EQ(read_file(g_target), c.existing ? "older export" : "");
    EXPECT_EQ(folder_entries(out_.path()).size(), c.existing ? 1u : 0u);
    EXPECT_TRUE(IsWindowEnabled(g_owner));
    EXPECT_TRUE(IsWindowEnabled(g_main));
    EXPECT_FALSE(progress_window_left());
    MSG quit{};
    const bool quit_posted = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    EXPECT_EQ(quit_posted, c.then == Then::Quit);
    if (quit_posted) {
      EXPECT_EQ(quit.wParam, 7u);
    }
    std::filesystem::remove(utf8_path(g_target));
  }
}

// A full disk or a failed write is named in the status line, in both
// languages; "Exported" is never shown, and an older file stays.
TEST_F(ExportCommandTest, AFailedWriteNamesItsCause) {
  write_file(g_target, "older export");
  for (const Status cause : {StatusDiskFull, StatusWriteFailed}) {
    for (const DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
      set_display_language(language);
      file_fault_arm(1, cause, true);
      history_export_command(g_owner, history_.store(), status_, ExportCsv, seams_);
      file_fault_disarm();
      EXPECT_EQ(status_text_now(),
                message_format_in(language, MsgExportFailed, status_text_in(language, cause)));
      EXPECT_EQ(read_file(g_target), "older export");
      EXPECT_EQ(folder_entries(out_.path()).size(), 1u);
    }
  }
  set_display_language(LanguageJapanese);
}

}  // namespace
