// The session review window: its class, the replay of the run in a rich edit
// control, the list view of exercises and notes, and the rebuild at every
// review command.
#include "app/review_window.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "app/app_context.h"
#include "app/practice_flow.h"
#include "app/results_replay.h"
#include "messages/message_count.h"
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
  HWND replay = nullptr;  // shown for a run with errors
  HWND list = nullptr;    // shown when the run completed exercises with notes
};

ReviewWindow* state_of(HWND hwnd) {
  return ui_window_state<ReviewWindow>(hwnd);
}

// The rich edit control's library, loaded on first use and kept: the
// window is created once and lives as long as the program.
bool load_rich_edit() {
  static HMODULE library = LoadLibraryW(L"riched20.dll");
  return library != nullptr;
}

void create_controls(ReviewWindow& w) {
  const char* titles[2] = {message_text(MsgColumnExercise), message_text(MsgColumnNote)};
  static constexpr int kWidths[2] = {300, 420};
  w.list = ui_create_list_view(w.hwnd, w.app->fonts[FlowFontNote], 0, 0, 10, 10, titles, kWidths,
                               nullptr, 2);
  if (!load_rich_edit()) return;
  w.replay = CreateWindowExW(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"",
                             WS_CHILD | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                                 ES_AUTOVSCROLL | ES_DISABLENOSCROLL,
                             0, 0, 10, 10, w.hwnd, nullptr, w.app->instance, nullptr);
  if (!w.replay) return;
  SendMessageW(w.replay, WM_SETFONT, reinterpret_cast<WPARAM>(w.app->fonts[FlowFontNote]), FALSE);
  SendMessageW(w.replay, EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
}

// The replay above the list when both are shown, else the one shown fills
// the window.
void place_controls(const ReviewWindow& w, int width, int height) {
  const bool replay = w.replay && IsWindowVisible(w.replay);
  const bool list = w.list && IsWindowVisible(w.list);
  const int split = replay && list ? height * 3 / 5 : replay ? height : 0;
  if (w.replay) MoveWindow(w.replay, 0, 0, width, split, TRUE);
  if (w.list) MoveWindow(w.list, 0, split, width, height - split, TRUE);
}

// A style of the replay panel as a rich edit character format.
CHARFORMAT2W char_format(const AppContext& app, const FlowTextStyle& style) {
  CHARFORMAT2W f{};
  f.cbSize = sizeof f;
  LOGFONTW font{};
  GetObjectW(app.fonts[style.font], sizeof font, &font);
  f.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_UNDERLINE | CFM_BACKCOLOR;
  const int dpi = ui_scale(96);
  f.yHeight = std::abs(font.lfHeight) * 1440 / (dpi > 0 ? dpi : 96);
  lstrcpynW(f.szFaceName, font.lfFaceName, LF_FACESIZE);
  f.crTextColor = app.scheme[style.text_color];
  f.crBackColor = app.scheme[style.fill_back ? style.back_color : ColorInputBack];
  f.dwEffects = (style.underline ? CFE_UNDERLINE : 0) | (style.fill_back ? CFE_BOLD : 0);
  return f;
}

// The replay panel into the rich edit control: its text with paragraph
// marks, then each run of one style formatted.
void show_replay(const ReviewWindow& w, const FlowPanel& panel) {
  // In the colours in force when it is shown.
  SendMessageW(w.replay, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(w.app->scheme[ColorInputBack]));
  std::wstring text;
  std::vector<std::pair<int, std::uint8_t>> runs;  // start (UTF-16 unit) of each style run
  for (std::size_t i = 0; i < panel.code_points.size(); ++i) {
    const std::uint32_t cp = panel.code_points[i];
    const std::uint8_t style = panel.style_index[i];
    if (runs.empty() || runs.back().second != style)
      runs.emplace_back(static_cast<int>(text.size()), style);
    if (cp == '\n') {
      text.push_back(L'\r');
    } else if (cp >= 0x10000) {
      text.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<wchar_t>(cp));
    }
  }
  SendMessageW(w.replay, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(w.replay, text.c_str());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const int end = r + 1 < runs.size() ? runs[r + 1].first : static_cast<int>(text.size());
    if (runs[r].second >= panel.styles.size()) continue;
    CHARFORMAT2W format = char_format(*w.app, panel.styles[runs[r].second]);
    SendMessageW(w.replay, EM_SETSEL, static_cast<WPARAM>(runs[r].first), end);
    SendMessageW(w.replay, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  SendMessageW(w.replay, EM_SETSEL, 0, 0);
  SendMessageW(w.replay, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(w.replay, nullptr, TRUE);
}

void rebuild(ReviewWindow& w, const ReviewList& review, const PracticeReplay& replay,
             const char* category_label) {
  const bool show_replay_part = w.replay && replay.misses > 0;
  // The exercises the window shows: those of the replay, else those noted.
  const auto exercises =
      static_cast<long long>(show_replay_part ? replay.exercises.size() : review.review_count);
  ui_set_text_utf8(
      w.hwnd, message_format(MsgReviewTitleCounted, category_label ? category_label : "",
                             message_count(MsgCountExercise, MsgCountExercises, exercises).c_str())
                  .c_str());
  if (w.replay) {
    FlowPanel panel;
    if (show_replay_part) results_replay_panel(replay, display_language(), panel);
    show_replay(w, panel);
    ShowWindow(w.replay, show_replay_part ? SW_SHOWNA : SW_HIDE);
  }
  if (!w.list) return;
  SendMessageW(w.list, LVM_DELETEALLITEMS, 0, 0);
  const std::size_t count = std::min<std::size_t>(
      review.review_count, std::min(review.review_texts.size(), review.review_notes.size()));
  for (std::size_t i = 0; i < count; ++i) {
    ui_list_view_set_cell(w.list, static_cast<int>(i), 0, review.review_texts[i].c_str());
    ui_list_view_set_cell(w.list, static_cast<int>(i), 1, review.review_notes[i].c_str());
  }
  ShowWindow(w.list, count > 0 || !show_replay_part ? SW_SHOWNA : SW_HIDE);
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
  // With a work area of 0 to 1920, a width of 760 and a gap of 8, a main window ending at 1000
  // gives 1008; one ending at 1500 gives 1160, which overlaps it. The outer max keeps the left
  // edge visible when the window is wider than the area.
  const int left =
      std::max<int>(area.left, std::min<int>(mr.right + ui_scale(kGap), area.right - width));
  // std::clamp needs an upper bound no lower than its lower one; the inner max ensures that when
  // the window is taller than the work area.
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
      ui_bind_state(hwnd, std::move(state));
      break;
    }
    case WM_NCDESTROY:
      if (w && w->app && w->app->review_window == hwnd) w->app->review_window = nullptr;
      ui_free_state<ReviewWindow>(hwnd);
      break;
    case WM_CREATE:
      if (w) create_controls(*w);
      return 0;
    case WM_SIZE:
      if (w) place_controls(*w, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_NOTIFY: {
      // Esc hides the window from the list and from the replay alike.
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lparam);
      const auto* filter = reinterpret_cast<const MSGFILTER*>(lparam);
      if ((header->code == LVN_KEYDOWN && key->wVKey == VK_ESCAPE) ||
          (header->code == EN_MSGFILTER && filter->msg == WM_KEYDOWN &&
           filter->wParam == VK_ESCAPE))
        ShowWindow(hwnd, SW_HIDE);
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

void review_window_show(AppContext& app, const ReviewList& review, const PracticeReplay& replay,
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
    rebuild(*w, review, replay, category_label);
  } catch (const std::bad_alloc&) {
    // The window then shows what it had; the next review command tries again.
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  place_controls(*w, client.right, client.bottom);
  if (!IsWindowVisible(hwnd)) place_beside(hwnd, app.main_window);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  const bool replay_shown = w->replay && IsWindowVisible(w->replay);
  if (replay_shown) {
    SetFocus(w->replay);
  } else if (w->list) {
    SetFocus(w->list);
  }
}

namespace {

const ReviewWindow* review_of(HWND window) noexcept {
  return ui_window_state_of_class<ReviewWindow>(window, kReviewWindowClass);
}

}  // namespace

HWND review_window_list(HWND window) noexcept {
  const ReviewWindow* w = review_of(window);
  return w ? w->list : nullptr;
}

HWND review_window_replay(HWND window) noexcept {
  const ReviewWindow* w = review_of(window);
  return w ? w->replay : nullptr;
}
