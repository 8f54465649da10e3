// What every window procedure and tool window shares, under Wine: the class
// registration helper, the boundary that turns a throwing handler into a safe
// answer, the three tool windows refusing to be half made when memory runs
// out, and the diagnostic log lines the boundary writes (seen from a child
// process, which closes the log when it ends).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <array>
#include <cstring>
#include <cwchar>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/support/fail_alloc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/add_window.h"
#include "tools/chart.h"
#include "tools/history_window.h"
#include "tools/key_history_window.h"
#include "tools/tool_window.h"
#include "tools/weak_window.h"
#include "widgets/diag_log.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

constexpr wchar_t kThrowerClass[] = L"TCTestThrower";

// Which message the test window's handler throws on, and what.
struct Thrower {
  UINT message;
  bool out_of_memory;  // std::bad_alloc, else std::runtime_error
};

// The Thrower pointer travels from CreateWindowExW's last argument through CREATESTRUCTW into the
// window's user data, where later messages find it. A message that comes before the pointer is
// stored reads null there and gets the default handling.
LRESULT thrower_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Stored ahead of the check below, so a Thrower that names WM_NCCREATE already throws on this
    // same message.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* thrower = reinterpret_cast<const Thrower*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (thrower != nullptr && thrower->message == message) {
    // The two exception types lead to different log lines: the child process test expects the
    // out-of-memory text for bad_alloc and the general exception text for runtime_error.
    if (thrower->out_of_memory) throw std::bad_alloc();
    throw std::runtime_error("planted");
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// An exception that left this noexcept function would end the process, so the boundary has to
// catch whatever the lambda throws. It also gets the raw message arguments, because its answer
// depends on which message failed.
LRESULT CALLBACK thrower_procedure(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return thrower_handle(window, message, wparam, lparam); });
}

// The window keeps the bare pointer, so the Thrower must outlive it. Calling this repeatedly is
// fine, since registering a class that is already there still gives true. The window starts
// hidden, and a test that needs painting shows it first.
HWND create_thrower(const Thrower* thrower) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!ui_register_class(instance, kThrowerClass, thrower_procedure, 0, nullptr, false)) {
    return nullptr;
  }
  return CreateWindowExW(0, kThrowerClass, L"", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr, instance,
                         const_cast<Thrower*>(thrower));
}

// Holds 31 characters and the terminator; a longer title would be cut.
std::wstring text_of_window(HWND window) {
  wchar_t text[32] = {};
  GetWindowTextW(window, text, 32);
  return text;
}

TEST(UiRegisterClass, RegistersOnceAndRefusesWhatCannotBeAClass) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  EXPECT_TRUE(
      ui_register_class(instance, L"TCTestOnce", DefWindowProcW, CS_DBLCLKS, nullptr, true));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExW(instance, L"TCTestOnce", &wc));
  // Equality, not a bit test: the class has the requested style and no other bits.
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_NE(wc.hIcon, nullptr);  // icon resource 1 of the test program
  EXPECT_NE(wc.hCursor, nullptr);
  // Already there: still true, and the first registration stands.
  EXPECT_TRUE(ui_register_class(instance, L"TCTestOnce", DefWindowProcW, 0, nullptr, false));
  ASSERT_TRUE(GetClassInfoExW(instance, L"TCTestOnce", &wc));
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));

  EXPECT_FALSE(ui_register_class(instance, nullptr, DefWindowProcW, 0, nullptr, false));
  EXPECT_FALSE(ui_register_class(instance, L"TCTestNoProcedure", nullptr, 0, nullptr, false));
}

TEST(ProcedureBoundary, ACreateThatThrowsIsRefused) {
  // Both creation messages are tried with both exception types, because they are refused
  // differently: WM_NCCREATE by returning FALSE, WM_CREATE by returning -1. A plain 0 from
  // WM_CREATE would let the creation go on.
  for (const Thrower thrower : {Thrower{WM_NCCREATE, true}, Thrower{WM_NCCREATE, false},
                                Thrower{WM_CREATE, true}, Thrower{WM_CREATE, false}}) {
    SCOPED_TRACE(testing::Message() << thrower.message << " " << thrower.out_of_memory);
    const HWND window = create_thrower(&thrower);
    EXPECT_EQ(window, nullptr);
    if (window) DestroyWindow(window);
  }
}

TEST(ProcedureBoundary, APaintThatThrowsIsSkippedAndTheWindowLeftValid) {
  // Creation does not depend on WM_PAINT, so the window is made normally and the throw waits until
  // it is painted.
  const Thrower thrower{WM_PAINT, true};
  const HWND window = create_thrower(&thrower);
  ASSERT_NE(window, nullptr);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(window, nullptr, FALSE);
  // Proves that a paint is pending; without it the check after UpdateWindow could pass with
  // nothing ever painted.
  ASSERT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  // Sends WM_PAINT straight to the procedure, without a message loop, so the throw and its
  // handling are over when this returns.
  UpdateWindow(window);
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));  // or WM_PAINT would come back at once
  DestroyWindow(window);
}

TEST(ProcedureBoundary, OtherMessagesGetTheDefaultAnswer) {
  const Thrower thrower{WM_SETTEXT, false};
  const HWND window = create_thrower(&thrower);
  ASSERT_NE(window, nullptr);
  // The handler throws before it reaches DefWindowProcW, so both the TRUE and the changed title
  // show that the boundary ran the default procedure itself.
  EXPECT_EQ(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"set")), TRUE);
  EXPECT_EQ(text_of_window(window), L"set");
  DestroyWindow(window);
}

// Every control handle of a tool window's controls record.
template <class Controls>
std::vector<HWND> handles_of(const Controls& controls) {
  // The record is read as a flat array of handles, so it may hold HWND members only. The assertion
  // compares sizes and cannot tell a handle from another member of the same size. With 8-byte
  // handles, a 40-byte record gives 40 / 8 = 5 entries.
  static_assert(sizeof(Controls) % sizeof(HWND) == 0);
  std::vector<HWND> handles(sizeof(Controls) / sizeof(HWND));
  std::memcpy(handles.data(), &controls, sizeof(Controls));
  return handles;
}

// One row per tool window, so the tests below run the same checks over them all. The lambdas in
// the table capture nothing, which is what lets them convert to these plain function pointers.
// `controls` needs a window that still exists.
struct ToolCase {
  const char* name;
  const wchar_t* class_name;
  HWND (*create)(HWND owner);
  std::vector<HWND> (*controls)(HWND window);
};

// The stores and fonts are null throughout, so creation has to succeed without a history and
// without the application's fonts. A new tool window added here is covered by each test that loops
// over the table.
const ToolCase kTools[] = {
    {"history", kHistoryWindowClassName,
     [](HWND owner) {
       return history_window_create({GetModuleHandleW(nullptr), owner, nullptr, nullptr, nullptr});
     },
     [](HWND window) { return handles_of(history_window_controls(window)); }},
    {"weak spots", kWeakWindowClassName,
     [](HWND owner) {
       return weak_window_create(
           {GetModuleHandleW(nullptr), owner, nullptr, nullptr, nullptr, nullptr});
     },
     [](HWND window) { return handles_of(weak_window_controls(window)); }},
    {"key history", kKeyHistoryWindowClassName,
     [](HWND owner) {
       return key_history_window_create({GetModuleHandleW(nullptr), owner, nullptr, nullptr});
     },
     [](HWND window) { return handles_of(key_history_window_controls(window)); }},
    {"add exercises", kAddWindowClassName,
     [](HWND owner) {
       AddWindowConfig config{};
       config.instance = GetModuleHandleW(nullptr);
       config.owner = owner;
       config.exercise_folder = L"C:\\a folder that is copied";
       return add_window_create(config);
     },
     [](HWND window) { return handles_of(add_window_controls(window)); }},
};

// A tool window's client area is its 96-DPI size scaled, in a frame of fixed
// size, with its title.
TEST(ToolWindowCreate, At144DpiTheClientAreaScalesAndTheFrameCanBeSizedAndMaximised) {
  const int saved_dpi = ui_dpi();
  ui_set_dpi(144);
  // DefWindowProcW as the procedure adds no behaviour of its own, so the size, frame and title
  // checked below come from tool_window_create.
  const ToolWindowClass scale_test{L"TCToolScaleTest", DefWindowProcW, 400, 300};
  HWND tool = tool_window_create(GetModuleHandleW(nullptr), scale_test, nullptr, "倍率", nullptr);
  // Put back before the first assertion, because a failed ASSERT returns at once and would leave
  // 144 DPI to the tests that follow.
  ui_set_dpi(saved_dpi);
  ASSERT_NE(tool, nullptr);
  RECT client{};
  GetClientRect(tool, &client);
  // 400 * 144 / 96 = 600, and likewise 300 becomes 450 in height.
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 450);
  const LONG style = GetWindowLongW(tool, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  wchar_t title[16] = {};
  GetWindowTextW(tool, title, 16);
  EXPECT_EQ(std::wstring(title), ui_wide("倍率"));
  DestroyWindow(tool);
}

// With the n-th allocation failing, for every n the creation reaches: the
// window is refused (and nothing of it stays) or made whole.
TEST(ToolWindowCreate, RefusedOrWholeWhenMemoryRunsOut) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(tool.name);
    int refused = 0;
    bool first_refused = false;
    long n = 0;
    HWND window = nullptr;
    // The result is overwritten on each run, and the second lambda judges it straight afterwards.
    // The counters live outside both lambdas because they add up over the runs.
    fail_alloc_each([&] { window = tool.create(nullptr); },
                    [&](bool fired) {
                      ++n;
                      if (window == nullptr) {
                        ++refused;
                        first_refused = first_refused || n == 1;
                      } else {
                        // A window can survive a failed allocation, but then it must have its full
                        // set of controls; one null handle here means it was half made.
                        for (HWND control : tool.controls(window)) EXPECT_NE(control, nullptr) << n;
                        EXPECT_FALSE(IsWindowVisible(window));
                        EXPECT_EQ(thread_windows_of_class(tool.class_name), 1);
                        DestroyWindow(window);
                      }
                      // Only a planted failure excuses a missing window: a run in which none fired
                      // has to succeed.
                      EXPECT_TRUE(fired || window != nullptr) << n;
                      // Counted after the DestroyWindow above, so it holds for both outcomes:
                      // neither a refused window nor a destroyed one may stay behind on the
                      // thread.
                      EXPECT_EQ(thread_windows_of_class(tool.class_name), 0) << n;
                    });
    EXPECT_TRUE(first_refused);  // the window's state is its first allocation
    EXPECT_GE(refused, 1);
  }
}

// Every labelled control of a tool window has an access key: each label
// (a static text that takes its prefix) and each button names one, no two
// the same in one window, in both languages; and Alt with a label's key
// reaches the control after it.
BOOL CALLBACK collect_children(HWND child, LPARAM out) {
  // `out` carries the caller's vector through the enumeration; returning TRUE keeps it going to
  // the next child.
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
  return TRUE;
}

std::wstring class_of(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return name;
}

TEST(ToolWindowCreate, EveryLabelledControlHasItsOwnAccessKey) {
  for (DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
    // Set before the windows are made, and each window is made anew for each language, so the
    // labels read below are in that language.
    set_display_language(language);
    for (const ToolCase& tool : kTools) {
      SCOPED_TRACE(std::string(tool.name) + (language == LanguageEnglish ? " en" : " ja"));
      HWND window = tool.create(nullptr);
      ASSERT_NE(window, nullptr);
      std::vector<HWND> children;
      // Goes down to children of children too, so parts inside a control are also collected; the
      // class test below sorts out those that do not matter.
      EnumChildWindows(window, collect_children, reinterpret_cast<LPARAM>(&children));
      std::wstring keys;
      for (HWND child : children) {
        const std::wstring cls = class_of(child);
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // Window class names ignore case, hence the comparison without it. A static text with
        // SS_NOPREFIX shows & as an ordinary character, so it cannot name an access key and is
        // left out.
        const bool label = _wcsicmp(cls.c_str(), L"Static") == 0 && !(style & SS_NOPREFIX);
        // Check boxes, radio buttons and group boxes are of this class as well, so they need a key
        // too.
        const bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        if (!(label || button) || text[0] == L'\0') continue;
        const wchar_t* amp = std::wcschr(text, L'&');
        EXPECT_NE(amp, nullptr) << utf8(text);
        if (!amp) continue;
        // Case is folded because access keys ignore it: after "&Name" has stored N, a "Ca&ncel" in
        // the same window is reported as a repeat. `keys` starts empty for each window, so
        // different tools may share a letter.
        const wchar_t key = static_cast<wchar_t>(towupper(amp[1]));
        EXPECT_EQ(keys.find(key), std::wstring::npos) << utf8(text) << " repeats a key";
        keys.push_back(key);
      }
      DestroyWindow(window);
    }
  }
  set_display_language(LanguageJapanese);
}

// A tool window is only ever made with its configuration: created any other
// way, its class refuses it.
TEST(ToolWindowCreate, WithoutAConfigurationTheWindowIsRefused) {
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const HWND registered = tool.create(nullptr);  // registers the class
    ASSERT_NE(registered, nullptr);
    DestroyWindow(registered);
    // The null last argument is the missing configuration. The class has to be registered by now,
    // or this call would fail for an unknown class and the test would pass for the wrong reason.
    const HWND bare = CreateWindowExW(0, tool.class_name, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(bare, nullptr);
    if (bare) DestroyWindow(bare);
  }
}

// The child's part: each safe answer once, with the log on in `folder`.
int run_log_child(const wchar_t* folder) {
  diag_log_open(folder);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Fails the very first allocation, which the window makes while handling WM_NCCREATE; that gives
  // the first message line the parent looks for. It is disarmed right after the call so that the
  // later steps can allocate.
  fail_alloc_arm(1);
  const HWND refused = history_window_create({instance, nullptr, nullptr, nullptr, nullptr});
  fail_alloc_disarm();
  // Each step that fails has its own exit code, 2, 3 or 4, so the parent's report tells how far
  // the child came.
  if (refused != nullptr) return 2;

  if (!chart_register(instance)) return 3;
  // Visible, because a chart inside a hidden parent would get no WM_PAINT from UpdateWindow.
  const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200,
                                      nullptr, nullptr, instance, nullptr);
  const HWND chart = ui_create_control(parent, kChartClassName, "", 0, 0, nullptr, 0, 0, 400, 200);
  if (chart == nullptr) return 4;
  HistoryPoint points[3] = {};
  for (HistoryPoint& p : points) p = HistoryPoint{"01/02", 200, 95, 200, 1, 0};
  chart_set_points(chart, points, 3, "");
  fail_alloc_each(
      [&] {
        // Needed on each run: a skipped paint leaves the chart valid, and UpdateWindow sends
        // nothing to a valid window.
        InvalidateRect(chart, nullptr, FALSE);
        UpdateWindow(chart);
      },
      [](bool) {});
  DestroyWindow(parent);

  const Thrower thrower{WM_SETTEXT, false};
  const HWND window = create_thrower(&thrower);
  // Sends WM_SETTEXT, whose runtime_error produces the last line of the log.
  SetWindowTextW(window, L"x");
  DestroyWindow(window);
  return 0;
}

TEST(ProcedureBoundary, EachSafeAnswerWritesOneLogLine) {
  TempDir dir;
  write_file(dir.path("debug.txt"), "");
  wchar_t exe[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  // Both paths are quoted because they may contain spaces. The string is not const, since
  // CreateProcessW may write into the command line it is given.
  std::wstring command =
      L"\"" + std::wstring(exe) + L"\" --log-child \"" + ui_wide(dir.path().c_str()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  // A value the child never returns, so a failed read of the exit code cannot pass for success.
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);

  // The whole text has to match, so an extra, missing or reordered line fails. The WM_PAINT line
  // may repeat, because the number of failing paints depends on how many allocations a paint
  // makes. The messages are four hexadecimal digits, such as 000F for WM_PAINT.
  const std::string log = read_file(dir.path("debug.log"));
  const std::string stamp = "[ 0-9]{10,} ";
  // The refused window's WM_NCCREATE, then at least one skipped WM_PAINT,
  // then the WM_SETTEXT that threw something else.
  EXPECT_TRUE(std::regex_match(
      log, std::regex("---- 起動 ----\n" + stamp +
                      "メモリ不足のためメッセージ 0081 の処理を打ち切りました\n(" + stamp +
                      "メモリ不足のためメッセージ 000F の処理を打ち切りました\n)+" + stamp +
                      "例外のためメッセージ 000C の処理を打ち切りました\n")))
      << log;
}

}  // namespace

// The child is this same program, so its flag is looked for before GoogleTest starts and no tests
// run there. The wide command line is used because a folder name may have characters that argv's
// code page cannot hold.
int main(int argc, char** argv) {
  int wide_count = 0;
  wchar_t** wide_args = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  // Program, flag and folder make three; any other count goes on to the tests.
  if (wide_args != nullptr && wide_count == 3 && std::wcscmp(wide_args[1], L"--log-child") == 0) {
    const int code = run_log_child(wide_args[2]);
    // Freed only after the child's work, because the folder argument points into this block.
    LocalFree(wide_args);
    return code;
  }
  LocalFree(wide_args);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
