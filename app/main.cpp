// Entry point of Tapwise.exe.
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  // The whole command line, so that "--lang=" is found wherever it stands.
  if (!app_startup(instance, GetCommandLineW(), show_command)) return 1;
  const int code = app_message_loop();
  app_shutdown();
  return code;
}
