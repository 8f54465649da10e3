// The session review window: its class, the list view of exercises and notes
// and the rebuild at every review command.
#include "app/review_window.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>

#include "app/app_shell.h"
#include "app/messages.h"
#include "app/practice_run.h"
#include "app/wide_text.h"
#include "widgets/ui.h"

namespace {

struct ReviewWindow {
  HWND hwnd = nullptr;
  HWND list = nullptr;
};

ReviewWindow* g_review_window = nullptr;
bool g_class_registered = false;

void add_column(HWND list, int index, const char* title, int width) {
  const std::wstring text = wide_from_utf8(title);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<wchar_t*>(text.c_str());
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&column));
}

void create_list(ReviewWindow* w) {
  RECT client{};
  GetClientRect(w->hwnd, &client);
  w->list = CreateWindowExW(
      0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER, 0, 0,
      client.right, client.bottom, w->hwnd, nullptr, g_shell.instance, nullptr);
  if (!w->list) return;
  const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP;
  SendMessageW(w->list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  if (g_shell.fonts.note_font)
    SendMessageW(w->list, WM_SETFONT, reinterpret_cast<WPARAM>(g_shell.fonts.note_font), TRUE);
  add_column(w->list, 0, message_text(156), ui_scale(300));
  add_column(w->list, 1, message_text(158), ui_scale(420));
}

void set_cell(HWND list, int row, int column, const std::string& utf8) {
  const std::wstring text = wide_from_utf8(utf8.c_str());
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  if (column == 0) {
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

void rebuild(ReviewWindow* w) {
  const auto& entries = g_shell.catalog.entries;
  const int category = g_run.run_category;
  const char* label = category >= 0 && category < static_cast<int>(entries.size())
                          ? entries[static_cast<std::size_t>(category)].category_label.c_str()
                          : "";
  set_window_text_utf8(w->hwnd, message_format(215, label, g_review.review_count).c_str());
  if (!w->list) return;
  SendMessageW(w->list, LVM_DELETEALLITEMS, 0, 0);
  const std::size_t count = std::min<std::size_t>(
      g_review.review_count, std::min(g_review.review_texts.size(), g_review.review_notes.size()));
  for (std::size_t i = 0; i < count; ++i) {
    set_cell(w->list, static_cast<int>(i), 0, g_review.review_texts[i]);
    set_cell(w->list, static_cast<int>(i), 1, g_review.review_notes[i]);
  }
}

LRESULT CALLBACK review_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = reinterpret_cast<ReviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* state = new (std::nothrow) ReviewWindow;
      if (!state) return FALSE;
      state->hwnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      break;
    }
    case WM_NCDESTROY:
      if (w) {
        if (g_review_window == w) g_review_window = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete w;
      }
      break;
    case WM_SIZE:
      if (w && w->list) MoveWindow(w->list, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool register_class() {
  if (g_class_registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = review_window_proc;
  wc.hInstance = g_shell.instance;
  wc.hIcon = static_cast<HICON>(
      LoadImageW(g_shell.instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kReviewWindowClass;
  g_class_registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return g_class_registered;
}

ReviewWindow* create_window() {
  if (!register_class()) return nullptr;
  HWND hwnd = CreateWindowExW(0, kReviewWindowClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, ui_scale(760), ui_scale(500), g_shell.main_window,
                              nullptr, g_shell.instance, nullptr);
  if (!hwnd) return nullptr;
  auto* w = reinterpret_cast<ReviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return nullptr;
  create_list(w);
  return w;
}

}  // namespace

void review_window_show() noexcept {
  if (!g_review_window) g_review_window = create_window();
  ReviewWindow* w = g_review_window;
  if (!w) return;
  try {
    rebuild(w);
  } catch (const std::bad_alloc&) {
    // The window then shows what it had; the next review command tries again.
  }
  ShowWindow(w->hwnd, SW_SHOW);
  SetForegroundWindow(w->hwnd);
}

ReviewWindowControls review_window_controls() noexcept {
  if (!g_review_window) return {nullptr, nullptr};
  return {g_review_window->hwnd, g_review_window->list};
}
