// Start-up and close of the real application for the main-window tests.
#include "tests/app/app_harness.h"

#include "app/startup.h"

std::uint64_t app_harness_now = 0;

std::uint64_t app_harness_clock(void*) {
  return app_harness_now;
}

AppHarness::AppHarness() {
  options.clock = app_harness_clock;
  options.show_command = SW_HIDE;
}

AppHarness::~AppHarness() {
  close();
}

bool AppHarness::start(const wchar_t* command_line) {
  options.command_line = command_line;
  app_ = app_startup(GetModuleHandleW(nullptr), options);
  return app_ != nullptr;
}

void AppHarness::close() {
  if (HWND main = hwnd(); main && IsWindow(main)) SendMessageW(main, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageW(&msg);
  }
  app_.reset();
}
