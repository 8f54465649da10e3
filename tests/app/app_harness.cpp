// Start-up and close of the real application for the main-window tests.
#include "tests/app/app_harness.h"

#include "app/startup.h"

HWND app_harness_start_hidden(const wchar_t* command_line) {
  return app_startup(GetModuleHandleW(nullptr), command_line, SW_HIDE);
}

void app_harness_close(HWND main) {
  if (main && IsWindow(main)) SendMessageW(main, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageW(&msg);
  }
  if (main) app_shutdown();
}

std::uint64_t app_harness_now = 0;

std::uint64_t app_harness_clock() {
  return app_harness_now;
}
