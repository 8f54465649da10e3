// The session review window: its class, the list view of exercises and notes
// and the rebuild at every review command.
#include "app/review_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "app/app_context.h"
#include "app/practice_flow.h"
#include "messages/messages.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

constexpr int kWindowWidth = 760;
constexpr int kWindowHeight = 500;
constexpr int kGap = 8;

struct ReviewWindow {
  AppContext* app = nullptr;
  HWND hwnd = nullptr;
  HWND list = nullptr;
};

ReviewWindow* state_of(HWND hwnd) {
  return reinterpret_cast<ReviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void create_list(ReviewWindow& w) {
  const char* titles[2] = {message_text(MsgColumnExercise), message_text(MsgColumnNote)};
  static constexpr int kWidths[2] = {300, 420};
  RECT client{};
  GetClientRect(w.hwnd, &client);
  w.list = ui_create_list_view(w.hwnd, w.app->fonts[FlowFontNote], 0, 0, 10, 10, titles, kWidths,
                               nullptr, 2);
  if (w.list) MoveWindow(w.list, 0, 0, client.right, client.bottom, FALSE);
}

void rebuild(ReviewWindow& w, const ReviewList& review, const char* category_label) {
  ui_set_text_utf8(w.hwnd, message_format(MsgReviewTitle, category_label ? category_label : "",
                                          review.review_count)
                               .c_str());
  if (!w.list) return;
  SendMessageW(w.list, LVM_DELETEALLITEMS, 0, 0);
  const std::size_t count = std::min<std::size_t>(
      review.review_count, std::min(review.review_texts.size(), review.review_notes.size()));
  for (std::size_t i = 0; i < count; ++i) {
    ui_list_view_set_cell(w.list, static_cast<int>(i), 0, review.review_texts[i].c_str());
    ui_list_view_set_cell(w.list, static_cast<int>(i), 1, review.review_notes[i].c_str());
  }
}

// To the right of the main window, as far as the work area allows (over it
// where the screen is too narrow), at its top.
void place_beside(HWND window, HWND main) {
  RECT area{};
  RECT mr{};
  RECT wr{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  if (!main || !GetWindowRect(main, &mr) || !GetWindowRect(window, &wr)) {
    ui_place_tool_window(window, main);
    return;
  }
  const int width = wr.right - wr.left;
  const int height = wr.bottom - wr.top;
  const int left =
      std::max<int>(area.left, std::min<int>(mr.right + ui_scale(kGap), area.right - width));
  const int top = std::clamp<int>(mr.top, area.top, std::max<int>(area.top, area.bottom - height));
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  ReviewWindow* w = state_of(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      auto state = std::make_unique<ReviewWindow>();
      state->app = static_cast<AppContext*>(create->lpCreateParams);
      state->hwnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
      break;
    }
    case WM_NCDESTROY:
      if (w) {
        if (w->app && w->app->review_window == hwnd) w->app->review_window = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete w;
      }
      break;
    case WM_CREATE:
      if (w) create_list(*w);
      return 0;
    case WM_SIZE:
      if (w && w->list) MoveWindow(w->list, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_NOTIFY: {
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lparam);
      if (key->hdr.code == LVN_KEYDOWN && key->wVKey == VK_ESCAPE) ShowWindow(hwnd, SW_HIDE);
      return 0;
    }
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK review_window_proc(HWND hwnd, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  return ui_procedure_boundary(hwnd, message, wparam, lparam,
                               [&] { return handle(hwnd, message, wparam, lparam); });
}

}  // namespace

void review_window_show(AppContext& app, const ReviewList& review,
                        const char* category_label) noexcept {
  if (!app.review_window) {
    if (!ui_register_class(app.instance, kReviewWindowClass, review_window_proc, 0,
                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), true))
      return;
    app.review_window =
        CreateWindowExW(0, kReviewWindowClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, ui_scale(kWindowWidth), ui_scale(kWindowHeight),
                        app.main_window, nullptr, app.instance, &app);
  }
  HWND hwnd = app.review_window;
  ReviewWindow* w = hwnd ? state_of(hwnd) : nullptr;
  if (!w) return;
  try {
    rebuild(*w, review, category_label);
  } catch (const std::bad_alloc&) {
    // The window then shows what it had; the next review command tries again.
  }
  if (!IsWindowVisible(hwnd)) place_beside(hwnd, app.main_window);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  if (w->list) SetFocus(w->list);
}

HWND review_window_list(HWND window) noexcept {
  if (!window) return nullptr;
  wchar_t name[32] = {};
  if (!GetClassNameW(window, name, 32) || std::wstring_view(name) != kReviewWindowClass)
    return nullptr;
  const ReviewWindow* w = state_of(window);
  return w ? w->list : nullptr;
}
