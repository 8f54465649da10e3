// The smallest program the start-up benchmark compares Tapwise.exe with: one
// window of the main window's size, painted once, closed by its close box.
// With --controls it also makes as many standard controls as the main window
// has (common controls 6, three drop-down lists, buttons, labels, three empty
// panels), to show what creating them costs under Wine.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

namespace {

LRESULT CALLBACK baseline_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      static const wchar_t kText[] = L"Tapwise start-up baseline";
      TextOutW(dc, 20, 20, kText, static_cast<int>(sizeof kText / sizeof kText[0]) - 1);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

void create_controls(HWND parent, HINSTANCE instance) {
  // Loaded here rather than imported, so the plain baseline stays without it.
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (HMODULE comctl = LoadLibraryW(L"comctl32.dll")) {
    if (auto init = reinterpret_cast<InitFn>(
            reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")))) {
      INITCOMMONCONTROLSEX icc{};
      icc.dwSize = sizeof icc;
      icc.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
      init(&icc);
    }
  }
  auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w,
                  int h) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           instance, nullptr);
  };
  for (int i = 0; i < 3; ++i) {
    make(L"STATIC", L"Label", 0, 10 + 250 * i, 12, 60, 20);
    HWND combo = make(L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70 + 250 * i,
                      10, 170, 200);
    for (int k = 0; k < 5; ++k) SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"Item");
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  for (int i = 0; i < 7; ++i)
    make(L"BUTTON", L"Button", BS_PUSHBUTTON | WS_TABSTOP, 10 + 110 * i, 520, 100, 28);
  make(L"STATIC", L"Status", 0, 10, 490, 600, 20);
  make(L"STATIC", L"Result", 0, 10, 560, 600, 20);
  for (int i = 0; i < 3; ++i) make(L"STATIC", L"", SS_WHITERECT, 10, 50 + 140 * i, 760, 120);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show_command) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = baseline_procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"TCStartupBaseline";
  if (!RegisterClassExW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Tapwise baseline",
                              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                              CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  if (command_line && std::wcsstr(command_line, L"--controls")) create_controls(hwnd, instance);
  ShowWindow(hwnd, show_command);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
