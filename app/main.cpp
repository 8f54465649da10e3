// Entry point of Tapwise.exe.
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  AppOptions options;
  // The whole command line, so that "--lang=" is found wherever it stands.
  options.command_line = GetCommandLineW();
  options.show_command = show_command;
  std::unique_ptr<AppContext> app = app_startup(instance, options);
  if (!app) return 1;
  return app_message_loop(*app);
}
