// Start-up and close of the real application for the main-window tests.
#include "tests/app/app_harness.h"

#include <sqlite3.h>

#include "app/startup.h"
#include "widgets/ui.h"

namespace {

// The test clock's reading, in milliseconds.
std::uint64_t g_now = 0;

}  // namespace

void app_harness_set_now(std::uint64_t ms) {
  g_now = ms;
}

void app_harness_advance(std::uint64_t ms) {
  g_now += ms;
}

std::uint64_t app_harness_clock(void*) {
  return g_now;
}

namespace {

// The Japanese input question left unanswered, as closing it would: a test
// that means to see it sets its own answer, or null for the real dialog.
int no_answer(HWND, const wchar_t*, const wchar_t*, const wchar_t* const*) {
  return -1;
}

}  // namespace

AppHarness::AppHarness() {
  options.clock = app_harness_clock;
  options.show_command = SW_HIDE;
  options.ask_input = no_answer;
}

AppHarness::~AppHarness() {
  close();
}

void AppHarness::use_folders(const std::string& data_root, const std::string& exe_folder) {
  const UiWideString wide = ui_utf16_from_utf8(data_root.c_str());
  data_root_ = wide ? wide.get() : L"";
  exe_folder_ = exe_folder;
  // The options hold bare pointers, so the strings they point to are kept in members.
  options.data_root = data_root_.c_str();
  options.exe_folder = exe_folder_.c_str();
}

bool AppHarness::start(const wchar_t* command_line) {
  options.command_line = command_line;
  app_ = app_startup(GetModuleHandleW(nullptr), options);
  return app_ != nullptr;
}

void AppHarness::close() {
  // SendMessageW returns only after WM_CLOSE is handled, so messages posted meanwhile are already
  // queued for the loop below.
  if (HWND main = hwnd(); main && IsWindow(main)) SendMessageW(main, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageW(&msg);
  }
  app_.reset();
}

int count_sessions(const std::string& db_path) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sessions", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return count;
}
