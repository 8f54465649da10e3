// Bad input at start-up and in practice, under Wine: missing or blocked
// folders, damaged exercise and history files, and awkward paths. Each case
// checks what the learner sees and that the history file and the learner's
// exercise files keep every byte they had.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/tool_windows.h"
#include "history/history_goals.h"
#include "history/history_store.h"
#include "messages/messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/add_window.h"
#include "widgets/ui.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

std::string en(MessageId id) {
  return message_text_in(LanguageEnglish, id);
}

std::wstring wide_of(const char* utf8_text) {
  return wide(utf8_text);
}

std::string window_text(HWND w) {
  const int n = GetWindowTextLengthW(w);
  std::wstring buffer(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(w, buffer.data(), n + 1);
  return utf8(buffer.c_str());
}

// Every file below `root` with its bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& root) {
  Snapshot files;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(utf8_path(root), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file()) {
      const std::string p = path_utf8(it->path());
      files[p] = read_file(p);
    }
  }
  return files;
}

bool make_folder(const std::string& utf8) {
  const std::wstring w = wide_of(utf8.c_str());
  return CreateDirectoryW(w.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Wine's own path of a file, "" outside Wine.
std::string unix_path_of(const std::string& utf8) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto fn = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return {};
  const std::wstring wide = wide_of(utf8.c_str());
  char* name = fn(wide.c_str());
  if (!name) return {};
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Sets or clears the Linux immutable attribute, which stops even root from
// writing, through chattr. Wine starts a
// Unix program without a process handle to wait on ("start /wait" returns
// before chattr has run), so the caller waits for the file's state itself
// (`wait_until_writable`). False when chattr could not be started.
bool set_immutable(const std::string& utf8, bool on) {
  const std::string unix_path = unix_path_of(utf8);
  if (unix_path.empty()) return false;
  std::wstring line = L"start.exe /wait /unix /usr/bin/chattr ";
  line += on ? L"+i \"" : L"-i \"";
  line += wide_of(unix_path.c_str());
  line += L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi))
    return false;
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool writable(const std::string& utf8) {
  const std::wstring wide = wide_of(utf8.c_str());
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Waits until the file can (or cannot) be opened for writing: the end of a
// chattr started through `set_immutable`. The bound only ends a wait for a
// file system that ignores the attribute; on one that honours it the state
// changes as soon as chattr has run, however loaded the machine is.
bool wait_until_writable(const std::string& utf8, bool want) {
  for (int i = 0; i < 1200; ++i) {
    if (writable(utf8) == want) return true;
    Sleep(50);
  }
  return writable(utf8) == want;
}

// Removes a folder with everything in it through the Win32 calls, which
// take paths of any length here (the runtime's own removal stops at 260).
void remove_tree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// The Open dialog's answer for the import command.
std::wstring g_import_choice;
int choose_import(HWND, std::wstring* path) {
  *path = g_import_choice;
  return 1;
}
int confirm_yes(HWND, const wchar_t*, const wchar_t*) {
  return 1;
}
const AddWindowDialogs kDialogs{choose_import, confirm_yes};

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_root_ = exe_.path();
    data_root_ = data_.path();
    make_folder(exe_root_ + "\\problems");
    make_folder(exe_root_ + "\\problems\\en");
    write_file(exe_root_ + "\\problems\\en\\01_Home row_en.txt", std::string(kBom) + "asdf\n");
    app_harness_set_now(1000);
    harness_.options.add_dialogs = &kDialogs;
  }

  void TearDown() override {
    close_window();
    for (const std::string& p : immutable_) {
      if (set_immutable(p, false)) wait_until_writable(p, true);
    }
    // Read-only marks would keep TempDir from removing its folder.
    for (const std::string& p : read_only_) {
      const std::wstring w = wide_of(p.c_str());
      SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    remove_tree(wide_of(exe_.path().c_str()));
    remove_tree(wide_of(data_.path().c_str()));
  }

  void open() {
    data_root_w_ = wide(data_root_);
    harness_.options.data_root = data_root_w_.c_str();
    harness_.options.exe_folder = exe_root_.c_str();
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=en"));
    hwnd_ = harness_.hwnd();
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }

  void close_window() {
    harness_.close();
    hwnd_ = nullptr;
    w_ = nullptr;
  }

  AppContext& app() { return harness_.app(); }
  std::string result_text() { return utf8(panel_content(w_->result_area).text.c_str()); }
  bool running() { return practice_in_progress(w_->flow); }
  // The Add Exercises window, created as its command would.
  AddWindowControls add_window() {
    tool_windows_open_add_exercises(app());
    return add_window_controls(app().add_window);
  }

  std::string mirelane() const { return data_root_ + "\\Mirelane"; }
  std::string history_path() const { return mirelane() + "\\history.sqlite3"; }
  std::string own_folder() const { return mirelane() + "\\problems"; }

  void mark_read_only(const std::string& p) {
    const std::wstring w = wide_of(p.c_str());
    ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_READONLY));
    read_only_.push_back(p);
  }

  void command(int id) { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void choose_category(int index) {
    SendMessageW(w_->category_list, CB_SETCURSEL, index, 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IdCategoryList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w_->category_list));
  }
  std::string panel_text() const { return utf8(panel_content(w_->exercise_panel).text.c_str()); }

  // Starts a run of the chosen category, types a key and stops: true when
  // the run began.
  bool practise_briefly() {
    command(IdStart);
    if (!running()) return false;
    app_harness_advance(500);
    SendMessageW(w_->input_box, WM_CHAR, L'a', 1);
    app_harness_advance(11000);
    SendMessageW(w_->input_box, WM_CHAR, L'b', 1);
    command(IdStop);
    return !running();
  }

  // The Add Exercises window with a category name and one exercise.
  std::string add_exercise(const wchar_t* name, const wchar_t* text) {
    const AddWindowControls c = add_window();
    if (!c.window) return "(no window)";
    const int create = static_cast<int>(SendMessageW(c.category, CB_GETCOUNT, 0, 0)) - 1;
    SendMessageW(c.category, CB_SETCURSEL, create, 0);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdCategory, CBN_SELCHANGE), 0);
    SetWindowTextW(c.name, name);
    SetWindowTextW(c.text, text);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdAdd, BN_CLICKED), 0);
    return window_text(c.result);
  }

  std::string import_file(const std::string& source, const wchar_t* name) {
    const AddWindowControls c = add_window();
    if (!c.window) return "(no window)";
    const int create = static_cast<int>(SendMessageW(c.category, CB_GETCOUNT, 0, 0)) - 1;
    SendMessageW(c.category, CB_SETCURSEL, create, 0);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdCategory, CBN_SELCHANGE), 0);
    SetWindowTextW(c.name, name);
    g_import_choice = wide_of(source.c_str());
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdImport, BN_CLICKED), 0);
    return window_text(c.result);
  }

  // Imports into the first custom category.
  std::string import_into_first(const std::string& source) {
    const AddWindowControls c = add_window();
    if (!c.window) return "(no window)";
    SendMessageW(c.category, CB_SETCURSEL, 0, 0);
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdCategory, CBN_SELCHANGE), 0);
    g_import_choice = wide_of(source.c_str());
    SendMessageW(c.window, WM_COMMAND, MAKEWPARAM(AddCmdImport, BN_CLICKED), 0);
    return window_text(c.result);
  }

  TempDir exe_;
  TempDir data_;
  std::string exe_root_;
  std::string data_root_;
  std::wstring data_root_w_;
  AppHarness harness_;
  std::vector<std::string> read_only_;
  std::vector<std::string> immutable_;
  HWND hwnd_ = nullptr;
  MainWindow* w_ = nullptr;
};

// ---- Exercise folders ----

TEST_F(BadInputTest, NoExerciseFolderAnywhereLeavesStartDisabled) {
  std::filesystem::remove_all(utf8_path(exe_root_ + "\\problems"));
  open();
  ASSERT_EQ(SendMessageW(w_->category_list, CB_GETCOUNT, 0, 0), 1);
  EXPECT_TRUE(app().catalog.entries.empty());
  wchar_t item[128] = {};
  SendMessageW(w_->category_list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(utf8(item), en(MsgNoCategories));
  EXPECT_EQ(panel_text(), en(MsgNoExercises));
  EXPECT_FALSE(IsWindowEnabled(w_->start));
  command(IdStart);
  EXPECT_FALSE(running());
}

// A file where each exercise folder should be: the built-in one beside the
// executable and the learner's one in the data folder.
TEST_F(BadInputTest, FilesWhereTheExerciseFoldersShouldBe) {
  std::filesystem::remove_all(utf8_path(exe_root_ + "\\problems"));
  write_file(exe_root_ + "\\problems", "not a folder\n");
  make_folder(mirelane());
  write_file(own_folder(), "not a folder either\n");
  const Snapshot before = snapshot(data_root_);
  open();
  EXPECT_TRUE(app().catalog.entries.empty());
  EXPECT_EQ(panel_text(), en(MsgNoExercises));
  EXPECT_FALSE(IsWindowEnabled(w_->start));
  EXPECT_EQ(result_text(), "");  // the history itself is fine
  // Adding an exercise has nowhere to go and says so.
  EXPECT_EQ(add_exercise(L"Mine", L"qwer"), en(MsgAddNoFolder));
  EXPECT_EQ(add_window_result_failed(app().add_window), 1);
  close_window();
  Snapshot after = snapshot(data_root_);
  after.erase(history_path());
  EXPECT_TRUE(after == before);
  EXPECT_EQ(read_file(exe_root_ + "\\problems"), "not a folder\n");
}

// An exercise file removed after the catalogue was built.
TEST_F(BadInputTest, ExerciseFileGoneBeforeStartShowsTheReadFailure) {
  make_folder(mirelane());
  make_folder(own_folder());
  write_file(own_folder() + "\\gone.txt", std::string(kBom) + "abc\n");
  open();
  ASSERT_EQ(app().catalog.entries.size(), 2u);
  std::filesystem::remove(utf8_path(own_folder() + "\\gone.txt"));
  SendMessageW(w_->category_list, CB_SETCURSEL, 1, 0);
  command(IdStart);
  EXPECT_FALSE(running());
  EXPECT_EQ(result_text(),
            message_format_in(LanguageEnglish, MsgLoadFailed, status_text(StatusReadFailed)));
  EXPECT_TRUE(IsWindowEnabled(w_->start));
}

// Held open by another program without sharing: the nearest Wine comes to a
// file this user may not read.
TEST_F(BadInputTest, ExerciseFileLockedByAnotherProgram) {
  make_folder(mirelane());
  make_folder(own_folder());
  const std::string locked = own_folder() + "\\locked.txt";
  write_file(locked, std::string(kBom) + "abc\n");
  const std::wstring wide = wide_of(locked.c_str());
  const HANDLE holder =
      CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  open();
  ASSERT_EQ(app().catalog.entries.size(), 2u);
  choose_category(1);
  command(IdStart);
  EXPECT_FALSE(running());
  EXPECT_EQ(result_text(),
            message_format_in(LanguageEnglish, MsgLoadFailed, status_text(StatusReadFailed)));
  CloseHandle(holder);
  EXPECT_TRUE(practise_briefly());  // readable again: Start works without a restart
  close_window();
  EXPECT_EQ(read_file(locked), std::string(kBom) + "abc\n");
}

// ---- Damaged and huge exercise files ----

TEST_F(BadInputTest, DamagedAndHugeExerciseFilesPractiseOrSayWhy) {
  make_folder(mirelane());
  make_folder(own_folder());
  std::string million;
  million.reserve(8'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    million += 'w';
    million += std::to_string(i % 1000);
    million += '\n';
  }
  const std::string one_line(1'000'000, 'x');
  struct Case {
    const char* file;
    std::string bytes;
    bool practises;
  };
  const Case cases[] = {
      {"a_invalid_utf8.txt", std::string("ab\xFF\xFEz\n\xC3\x28\tnote \xE0\x80\n", 15), true},
      {"b_nul_bytes.txt", std::string("ab\0cd\nef\tno\0te\n\0\n", 18), true},
      {"c_million_lines.txt", million, true},
      // Lines longer than an exercise may be are left out, and said so.
      {"d_one_megabyte_line.txt", one_line, false},
      {"e_only_nul.txt", std::string(4096, '\0'), false},
      {"f_only_bom_and_tabs.txt", std::string(kBom) + "\tx\n\t\n\r\n", false},
  };
  for (const Case& c : cases) write_file(own_folder() + "\\" + c.file, c.bytes);
  const Snapshot before = snapshot(own_folder());
  open();
  ASSERT_EQ(app().catalog.entries.size(), 1u + std::size(cases));
  // Free practice, then weak spots (which weighs every exercise against the
  // records of the first run).
  for (const int mode : {0, 2}) {
    SendMessageW(w_->mode_list, CB_SETCURSEL, mode, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].file);
      const auto t0 = std::chrono::steady_clock::now();
      choose_category(static_cast<int>(i) + 1);
      const auto t1 = std::chrono::steady_clock::now();
      const bool practised = practise_briefly();
      const auto t2 = std::chrono::steady_clock::now();
      std::printf("mode %d, %s: choose %lld ms, start to stop %lld ms\n", mode, cases[i].file,
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()),
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count()));
      EXPECT_EQ(practised, cases[i].practises);
      if (!practised) {
        EXPECT_EQ(
            result_text().rfind(
                message_format_in(LanguageEnglish, MsgLoadFailed, status_text(StatusNoData)), 0),
            0u);
        EXPECT_EQ(
            result_text().find(message_format_in(LanguageEnglish, MsgLongLinesLeftOut, 1u,
                                                 kExerciseMaxCodePoints)) != std::string::npos,
            cases[i].file[0] != 'f');
      }
      EXPECT_FALSE(running());
    }
  }
  close_window();
  EXPECT_TRUE(snapshot(own_folder()) == before);
  EXPECT_EQ(count_sessions(history_path()), 6);
}

// The panel's room comes from the window, not from the file: a huge file
// with a long exercise at its end, a short one and a built-in one all get
// the same panel, and the long exercise's lines fit into it.
TEST_F(BadInputTest, HugeFileKeepsThePanelOfEveryCategory) {
  make_folder(mirelane());
  make_folder(own_folder());
  std::string longest;  // 60 characters: the largest font, wrapped onto several lines
  for (int i = 0; i < 10; ++i) longest += "ことばの練習";
  std::string big;
  for (int i = 0; i < 200'000; ++i) big += "ねこ\n";
  write_file(own_folder() + "\\a_big.txt", big + longest + "\n");
  write_file(own_folder() + "\\b_one.txt", longest + "\nねこ\n");
  open();
  ASSERT_EQ(app().catalog.entries.size(), 3u);
  choose_category(2);
  const int one = w_->panel_height;
  RECT panel{};
  GetWindowRect(w_->exercise_panel, &panel);
  choose_category(1);
  EXPECT_EQ(w_->panel_height, one);
  choose_category(0);
  EXPECT_EQ(w_->panel_height, one);
  RECT same{};
  GetWindowRect(w_->exercise_panel, &same);
  EXPECT_TRUE(EqualRect(&panel, &same));
  // Two lines of the exercise font: the long exercise wraps onto them.
  EXPECT_GE(one, 2 * ui_scale(26));
}

// ---- History files ----

TEST_F(BadInputTest, UnusableHistoryFilesAreLeftAloneAndPracticeGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    Status status;
  };
  std::string newer;
  {
    TempDir scratch;
    const std::string p = scratch.path("newer.sqlite3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                 "INSERT INTO meta VALUES('schema_version', '9');"
                 "CREATE TABLE sessions(id INTEGER PRIMARY KEY, future TEXT);"
                 "INSERT INTO sessions(future) VALUES('kept');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    newer = read_file(p);
  }
  std::string damaged = newer;  // a real header with the pages after it scrambled
  for (std::size_t i = 100; i < damaged.size(); ++i) damaged[i] = static_cast<char>(i * 7);
  const Case cases[] = {
      {"text", "These are my notes, not a database.\r\n", StatusDatabaseError},
      {"newer", newer, StatusDatabaseTooNew},
      {"damaged", damaged, StatusDatabaseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_folder(mirelane());
    write_file(history_path(), c.bytes);
    open();
    EXPECT_EQ(app().history, nullptr);
    const std::string notice =
        message_format_in(LanguageEnglish, MsgHistoryOpenFailed, status_text(c.status));
    EXPECT_EQ(result_text(), notice);
    choose_category(0);
    EXPECT_TRUE(practise_briefly());
    EXPECT_NE(result_text().find(notice), std::string::npos);
    close_window();
    EXPECT_TRUE(read_file(history_path()) == c.bytes);
  }
}

TEST_F(BadInputTest, FolderWhereTheHistoryFileShouldBe) {
  make_folder(mirelane());
  make_folder(history_path());
  write_file(history_path() + "\\keep.txt", "kept");
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                                             status_text(StatusDatabaseError)));
  EXPECT_TRUE(practise_briefly());
  close_window();
  EXPECT_EQ(snapshot(history_path()), (Snapshot{{history_path() + "\\keep.txt", "kept"}}));
}

// Another program holding the history: without sharing (the file cannot be
// opened at all), or as a second SQLite writer that keeps its lock past the
// busy timeout (busy, not broken).
TEST_F(BadInputTest, HistoryHeldByAnotherProgram) {
  make_folder(mirelane());
  {
    HistoryStore* store = nullptr;
    ASSERT_EQ(history_open(&store, history_path().c_str()), StatusOk);
    history_close(store);
  }
  const std::string bytes = read_file(history_path());
  const std::wstring wide = wide_of(history_path().c_str());
  const HANDLE holder =
      CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                                             status_text(StatusDatabaseError)));
  EXPECT_TRUE(practise_briefly());
  close_window();
  CloseHandle(holder);
  EXPECT_TRUE(read_file(history_path()) == bytes);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(history_path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  open();
  // A writer that holds the file is waited for: the program starts without
  // the history and opens it once it is free.
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_text_in(LanguageEnglish, MsgHistoryWaiting));
  close_window();
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(read_file(history_path()) == bytes);
}

// A history file that cannot be written. The DOS read-only mark does not
// stop writes for Wine running as root; where it does not, the Linux
// immutable attribute stands in for it. SQLite would open such a file for
// reading only and nothing could be recorded, so the learner is told at
// start-up, not after the first run.
TEST_F(BadInputTest, ReadOnlyHistoryFileIsNotWrittenAndSaysSo) {
  make_folder(mirelane());
  {
    HistoryStore* store = nullptr;
    ASSERT_EQ(history_open(&store, history_path().c_str()), StatusOk);
    history_close(store);
  }
  open();
  ASSERT_TRUE(practise_briefly());
  close_window();
  ASSERT_EQ(count_sessions(history_path()), 1);
  const std::string bytes = read_file(history_path());
  mark_read_only(history_path());
  if (writable(history_path())) {
    std::printf("the read-only mark does not stop writes here; using chattr +i\n");
    if (!set_immutable(history_path(), true)) GTEST_SKIP() << "chattr could not be started here";
    immutable_.push_back(history_path());
    if (!wait_until_writable(history_path(), false))
      GTEST_SKIP() << "neither the read-only mark nor chattr +i stops writes on this file system";
  }
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                                             status_text(StatusDatabaseError)));
  EXPECT_TRUE(practise_briefly());
  EXPECT_NE(result_text().find(message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                                                 status_text(StatusDatabaseError))),
            std::string::npos);
  close_window();
  EXPECT_TRUE(read_file(history_path()) == bytes);
}

// The read-only mark on the data folder: Windows (and Wine) ignore it for
// folders, so the history is opened and written as usual.
TEST_F(BadInputTest, ReadOnlyMarkOnTheDataFolderStillRecords) {
  make_folder(mirelane());
  mark_read_only(mirelane());
  open();
  EXPECT_NE(app().history, nullptr);
  EXPECT_EQ(result_text(), "");
  EXPECT_TRUE(practise_briefly());
  close_window();
  EXPECT_EQ(count_sessions(history_path()), 1);
}

// ---- The data folder ----

TEST_F(BadInputTest, FileWhereTheDataFolderShouldBe) {
  write_file(mirelane(), "a file, not a folder\n");
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), en(MsgNoDataFolder));
  ASSERT_EQ(app().catalog.entries.size(), 1u);  // the built-in category only
  EXPECT_TRUE(practise_briefly());
  EXPECT_NE(result_text().find(en(MsgNoDataFolder)), std::string::npos);
  EXPECT_EQ(add_exercise(L"Mine", L"qwer"), en(MsgAddNoFolder));
  close_window();
  EXPECT_EQ(read_file(mirelane()), "a file, not a folder\n");
}

TEST_F(BadInputTest, DataFolderUnderAMissingParent) {
  data_root_ += "\\missing\\parent";
  open();
  EXPECT_EQ(app().history, nullptr);
  EXPECT_EQ(result_text(), en(MsgNoDataFolder));
  EXPECT_TRUE(practise_briefly());
}

// ---- Importing bad files into an existing category ----

TEST_F(BadInputTest, BadImportFilesSayWhyAndOnlyAGoodOneAppends) {
  make_folder(mirelane());
  make_folder(own_folder());
  const std::string mine = own_folder() + "\\mine.txt";
  const std::string original = std::string(kBom) + "abc\tnote\nxyz";  // no final LF
  write_file(mine, original);
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"binary.txt", std::string("ab\0\0cd\n", 7), en(MsgImportUnknownEncoding)},
      {"too_large.txt", std::string(8388609, 'a'),
       message_text_in(LanguageEnglish, MsgImportTooLarge)},
      {"empty.txt", "", en(MsgImportEmpty)},
      {"known.txt", "abc\n  xyz  \n", message_format_in(LanguageEnglish, MsgImportNothingNew, 2u)},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = data_.path(c.name);
    write_file(source, c.bytes);
    EXPECT_EQ(import_into_first(source), c.message);
    EXPECT_EQ(add_window_result_failed(app().add_window), 1);
    EXPECT_TRUE(read_file(mine) == original);
  }
  const std::string good = data_.path("good.txt");
  write_file(good, "new one\nabc\n");
  EXPECT_EQ(import_into_first(good),
            "Imported into “mine”: 1 exercise (UTF-8; 1 line skipped, such as duplicates).");
  EXPECT_EQ(read_file(mine), original + "\nnew one\n");
}

// ---- Paths with Japanese characters, spaces and more than 260 characters ----

TEST_F(BadInputTest, JapaneseAndSpacesInEveryPath) {
  exe_root_ += "\\練習 ソフト";
  data_root_ += "\\ユーザー データ";
  ASSERT_TRUE(make_folder(exe_root_));
  ASSERT_TRUE(make_folder(data_root_));
  make_folder(exe_root_ + "\\problems");
  make_folder(exe_root_ + "\\problems\\en");
  write_file(exe_root_ + "\\problems\\en\\01_ホーム 行_en.txt", std::string(kBom) + "asdf\n");
  const std::string source = data_.path("取り込み ファイル.txt");
  write_file(source, std::string(kBom) + "ねこ\tcat\nいぬ\n");
  open();
  ASSERT_NE(app().history, nullptr);
  ASSERT_EQ(app().catalog.entries.size(), 1u);
  EXPECT_EQ(app().catalog.entries[0].category_label, "ホーム 行");
  EXPECT_TRUE(practise_briefly());
  EXPECT_EQ(add_exercise(L"自作 一", L"qwer"), "Added (this category now has 1 exercise).");
  EXPECT_EQ(import_file(source, L"取り込み 二"),
            "Imported into “取り込み 二”: 2 exercises (UTF-8).");
  ASSERT_EQ(app().catalog.entries.size(), 3u);
  choose_category(2);
  EXPECT_TRUE(practise_briefly());
  close_window();
  EXPECT_EQ(count_sessions(history_path()), 2);
  EXPECT_EQ(read_file(source), std::string(kBom) + "ねこ\tcat\nいぬ\n");
  EXPECT_EQ(read_file(own_folder() + "\\自作 一.txt"), std::string(kBom) + "qwer\n");
}

// Folders nested past 260 characters. Which parts cope is what this test
// reports; it asserts only what the program must never do: crash, claim
// success it did not have, or touch files it did not mean to.
TEST_F(BadInputTest, PathsLongerThan260Characters) {
  const std::string segment = "\\" + std::string(60, 'L') + " 長い";
  for (int i = 0; i < 4; ++i) {
    exe_root_ += segment;
    data_root_ += segment;
    ASSERT_TRUE(make_folder(exe_root_)) << exe_root_.size();
    ASSERT_TRUE(make_folder(data_root_)) << data_root_.size();
  }
  ASSERT_GT(wide_of(history_path().c_str()).size(), 260u);
  make_folder(exe_root_ + "\\problems");
  make_folder(exe_root_ + "\\problems\\en");
  write_file(exe_root_ + "\\problems\\en\\01_Home row_en.txt", std::string(kBom) + "asdf\n");
  const std::string source = data_root_ + "\\import me.txt";
  write_file(source, std::string(kBom) + "zxcv\n");
  open();
  const bool history = app().history != nullptr;
  std::printf("history: %s; notice: \"%s\"\n", history ? "open" : "none", result_text().c_str());
  if (!history) {
    EXPECT_EQ(result_text(), message_format_in(LanguageEnglish, MsgHistoryOpenFailed,
                                               status_text(StatusDatabaseError)));
  }
  std::printf("built-in categories: %zu\n", app().catalog.entries.size());
  const bool practised = practise_briefly();
  std::printf("practice: %s\n", practised ? "yes" : "no");
  const std::string added = add_exercise(L"Mine", L"qwer");
  const bool add_failed = add_window_result_failed(app().add_window) != 0;
  std::printf("add: \"%s\"\n", added.c_str());
  EXPECT_EQ(add_failed, read_file(own_folder() + "\\Mine.txt").empty());
  const std::string imported = import_file(source, L"Imported");
  const bool import_failed = add_window_result_failed(app().add_window) != 0;
  std::printf("import: \"%s\"\n", imported.c_str());
  EXPECT_EQ(import_failed, read_file(own_folder() + "\\Imported.txt").empty());
  std::printf("catalogue after: %zu\n", app().catalog.entries.size());
  close_window();
  if (history && practised) {
    EXPECT_EQ(count_sessions(history_path()), 1);
  }
  EXPECT_EQ(read_file(source), std::string(kBom) + "zxcv\n");
}

// Drawn on screen, a run over the longest exercise a file may hold (a
// longer line is left out).
TEST_F(BadInputTest, LongestExerciseOnScreen) {
  make_folder(mirelane());
  make_folder(own_folder());
  std::string line;
  for (std::uint32_t i = 0; i < kExerciseMaxCodePoints / 5; ++i) line += "asdf ";
  write_file(own_folder() + "\\long.txt", line + "\n");
  const Snapshot before = snapshot(own_folder());
  open();
  ShowWindow(hwnd_, SW_SHOWNA);
  auto t0 = std::chrono::steady_clock::now();
  choose_category(1);
  UpdateWindow(hwnd_);
  auto t1 = std::chrono::steady_clock::now();
  command(IdStart);
  UpdateWindow(hwnd_);
  auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(running());
  for (wchar_t c : std::wstring(L"asdf")) {
    SendMessageW(w_->input_box, WM_CHAR, c, 1);
    UpdateWindow(hwnd_);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  auto t3 = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
  };
  std::printf("choose+paint %lld ms, start+paint %lld ms, 4 keys+paint %lld ms\n", ms(t0, t1),
              ms(t1, t2), ms(t2, t3));
  command(IdStop);
  close_window();
  EXPECT_TRUE(snapshot(own_folder()) == before);
}
}  // namespace

// An export cut off (the program killed while it wrote) left its temporary
// file and the note of it: the next start removes that file, and only it.
TEST_F(BadInputTest, AnExportCutOffLeavesNoTemporaryFileAfterTheNextStart) {
  make_folder(mirelane());
  make_folder(data_root_ + "\\exports");
  const std::string temp = data_root_ + "\\exports\\out.json.5ca1ab1e.tmp";
  write_file(temp, "{\n  \"format\": ");
  write_file(data_root_ + "\\exports\\out.json.0000beef.tmp", "not noted");
  {
    HistoryStore* store = nullptr;
    ASSERT_EQ(history_open(&store, history_path().c_str()), StatusOk);
    ASSERT_EQ(history_set_setting(store, "export_temp_file", temp.c_str()), StatusOk);
    history_close(store);
  }
  open();
  EXPECT_NE(app().history, nullptr);
  close_window();
  EXPECT_EQ(snapshot(data_root_ + "\\exports"),
            (Snapshot{{data_root_ + "\\exports\\out.json.0000beef.tmp", "not noted"}}));
}
