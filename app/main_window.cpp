// The main window "TCMainWindow": creation of its controls, the layout that
// follows the chosen category, the keyboard slide, control states and the
// window procedure.
#include "app/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "app/app_clock.h"
#include "app/app_shell.h"
#include "app/finish_practice.h"
#include "app/menus.h"
#include "app/messages.h"
#include "app/panel_content.h"
#include "app/practice_run.h"
#include "app/startup.h"
#include "app/wide_text.h"
#include "core/exercise_set.h"
#include "history/history_goals.h"
#include "tools/add_window.h"
#include "widgets/diag_log.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

MainWindow* g_main = nullptr;

constexpr int kClientWidth = 800;
constexpr int kMenuShowKeyboard = 202;
constexpr int kMenuJisLayout = 203;
constexpr int kMenuUsLayout = 204;

int S(int value) {
  return ui_scale(value);
}

HWND make_control(HWND parent, const wchar_t* cls, const char* text, DWORD style, int id,
                  void* param, bool standard) {
  const std::wstring wide = wide_from_utf8(text);
  HWND control =
      CreateWindowExW(0, cls, wide.c_str(), WS_CHILD | style, 0, 0, 10, 10, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_shell.instance, param);
  if (control && standard && g_shell.fonts.ui_font)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_shell.fonts.ui_font), TRUE);
  return control;
}

void add_combo_item(HWND combo, const char* utf8) {
  const std::wstring text = wide_from_utf8(utf8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void create_controls(MainWindow* w) {
  HWND p = w->hwnd;
  constexpr DWORD V = WS_VISIBLE;
  void* display_panel = nullptr;
  void* input_box = reinterpret_cast<void*>(1);
  w->category_label = make_control(p, L"STATIC", message_text(41), V, 0, nullptr, true);
  w->category_list =
      make_control(p, L"ComboBox", "", V | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                   IdCategoryList, nullptr, true);
  w->mode_label = make_control(p, L"STATIC", message_text(42), V, 0, nullptr, true);
  w->mode_list = make_control(p, L"ComboBox", "", V | CBS_DROPDOWNLIST | WS_TABSTOP, IdModeList,
                              nullptr, true);
  w->judge_label = make_control(p, L"STATIC", message_text(46), V, 0, nullptr, true);
  w->judge_list = make_control(p, L"ComboBox", "", V | CBS_DROPDOWNLIST | WS_TABSTOP, IdJudgeList,
                               nullptr, true);
  w->start = make_control(p, L"BUTTON", message_text(49), V | WS_TABSTOP, IdStart, nullptr, true);
  w->stop = make_control(p, L"BUTTON", message_text(50), V | WS_TABSTOP, IdStop, nullptr, true);
  w->exercise_panel = make_control(p, L"TCTextPanel", "", V, 0, display_panel, false);
  w->input_box = make_control(p, L"TCInputBox", "", V | WS_TABSTOP, 0, input_box, false);
  w->previous_panel = make_control(p, L"TCTextPanel", "", V, 0, display_panel, false);
  w->status_line = make_control(p, L"STATIC", "", V | SS_NOPREFIX, 0, nullptr, true);
  w->keyboard_toggle =
      make_control(p, L"BUTTON", message_text(56), V, IdKeyboardToggle, nullptr, true);
  w->keyboard_view = make_control(p, L"TCKeyboard", "", 0, 0, nullptr, false);
  if (w->keyboard_view) keyboard_view_set_layout(w->keyboard_view, g_shell.layout);
  w->result_area = make_control(p, L"STATIC", "", V | SS_NOPREFIX, 0, nullptr, true);
  w->review_button =
      make_control(p, L"BUTTON", message_text(52), V | WS_DISABLED, IdReview, nullptr, true);
  w->history_button = make_control(p, L"BUTTON", message_text(53), V, IdHistory, nullptr, true);
  w->weak_button = make_control(p, L"BUTTON", message_text(54), V, IdWeakSpots, nullptr, true);

  add_combo_item(w->mode_list, message_text(43));
  add_combo_item(w->mode_list, message_text(44));
  add_combo_item(w->mode_list, message_text(45));
  SendMessageW(w->mode_list, CB_SETCURSEL, 0, 0);
  add_combo_item(w->judge_list, message_text(47));
  add_combo_item(w->judge_list, message_text(48));
  SendMessageW(w->judge_list, CB_SETCURSEL, 0, 0);
  main_window_fill_category_list(-1);
}

// Height of `text` wrapped to `width` in one font, as the panels would draw it.
int measure_text(HDC dc, const std::uint32_t* code_points, std::uint32_t count, HFONT font,
                 int width) {
  const std::wstring text = wide_from_code_points(code_points, count);
  const std::vector<unsigned char> indices(text.size() + 1, 0);
  TextStyle style{};
  style.font = font;
  style.text_color = GetSysColor(COLOR_WINDOWTEXT);
  return styled_text_draw(dc, text.c_str(), indices.data(), static_cast<int>(text.size()), &style,
                          1, 0, 0, width, 0, nullptr, nullptr);
}

// A wrapped text in one font grows with its length, so only the longest
// texts of each font decide the panel height. Measuring every line of a file
// of a million lines froze the window for many seconds; files up to this
// many texts per font are still measured in full.
constexpr std::size_t kMeasuredPerFont = 1024;

std::size_t utf8_length(const char* s) {
  std::size_t n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

// Keeps the kMeasuredPerFont indices with the largest lengths.
void keep_longest(std::vector<std::uint32_t>& indices, const std::vector<std::size_t>& lengths) {
  if (indices.size() <= kMeasuredPerFont) return;
  std::nth_element(
      indices.begin(), indices.begin() + (kMeasuredPerFont - 1), indices.end(),
      [&lengths](std::uint32_t a, std::uint32_t b) { return lengths[a] > lengths[b]; });
  indices.resize(kMeasuredPerFont);
}

void place(HWND control, int x, int y, int width, int height) {
  if (!control) return;
  SetWindowPos(control, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void show_without_activation(HWND control, bool show) {
  if (control) ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

void on_keyboard_timer(MainWindow* w) {
  const int target = g_shell.keyboard_shown ? kKeyboardFullHeight : 0;
  const std::uint64_t now = app_now_ms();
  double t = static_cast<double>(now - w->animation_start_ms) / 200.0;
  if (t > 1.0) t = 1.0;
  if (t >= 1.0) {
    w->keyboard_height = target;
    KillTimer(w->hwnd, kKeyboardTimer);
  } else {
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    const double sign = w->animation_start_height < target ? 0.5 : -0.5;
    w->keyboard_height = w->animation_start_height +
                         static_cast<int>(eased * (target - w->animation_start_height) + sign);
  }
  layout_main_window();
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void on_command(MainWindow* w, int id, int code) {
  switch (id) {
    case IdCategoryList:
      if (code == CBN_SELCHANGE && !practice_in_progress()) on_category_changed();
      // Arrow keys in the open list report changes that closing the list with
      // Esc or a click elsewhere takes back without another CBN_SELCHANGE.
      if (code == CBN_CLOSEUP && !practice_in_progress() &&
          SendMessageW(w->category_list, CB_GETCURSEL, 0, 0) != w->measured_index)
        on_category_changed();
      break;
    case IdStart:
      start_practice();
      break;
    case IdStop:
      stop_practice();
      break;
    case IdKeyboardToggle:
    case kMenuShowKeyboard:
      toggle_keyboard();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* state = new (std::nothrow) MainWindow;
      if (!state) return FALSE;
      state->hwnd = hwnd;
      state->keyboard_height = g_shell.keyboard_shown ? kKeyboardFullHeight : 0;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      g_main = state;
      break;
    }
    case WM_NCDESTROY:
      if (w) {
        if (g_main == w) g_main = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete w;
      }
      panel_content_forget_all();
      break;
    case WM_CREATE:
      if (w) create_controls(w);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kPracticeTimer);
      KillTimer(hwnd, kKeyboardTimer);
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        if (practice_in_progress()) {
          if (w && w->input_box) SetFocus(w->input_box);
          return 0;
        }
        refresh_exercise_catalog(1);
      }
      break;
    case WM_CLOSE:
      if (practice_in_progress()) {
        KillTimer(hwnd, kPracticeTimer);
        finish_practice();
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (w && (id == IdCategoryList || id == IdStart || id == IdStop || id == IdKeyboardToggle ||
                id == kMenuShowKeyboard)) {
        on_command(w, id, HIWORD(wparam));
        return 0;
      }
      if (w && menus_command(id, HIWORD(wparam))) return 0;
      break;
    }
    case WM_TIMER:
      if (wparam == kPracticeTimer) {
        practice_tick();
      } else if (wparam == kKeyboardTimer && w) {
        on_keyboard_timer(w);
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

MainWindow* main_window() noexcept {
  return g_main;
}

void main_window_register_class(HINSTANCE instance) noexcept {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = main_window_proc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainWindowClass;
  RegisterClassExW(&wc);
}

void main_window_fill_category_list(int select) noexcept {
  MainWindow* w = g_main;
  if (!w || !w->category_list) return;
  SendMessageW(w->category_list, CB_RESETCONTENT, 0, 0);
  if (g_shell.catalog.entries.empty()) {
    add_combo_item(w->category_list, message_text(40));
    SendMessageW(w->category_list, CB_SETCURSEL, 0, 0);
    return;
  }
  for (const ExerciseCatalogEntry& entry : g_shell.catalog.entries)
    add_combo_item(w->category_list, entry.category_label.c_str());
  const int count = static_cast<int>(g_shell.catalog.entries.size());
  SendMessageW(w->category_list, CB_SETCURSEL, (select >= 0 && select < count) ? select : 0, 0);
}

HWND main_window_create(HINSTANCE instance) noexcept {
  HWND hwnd = CreateWindowExW(
      0, kMainWindowClass, L"Tapwise", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
      CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, g_shell.menu, instance, nullptr);
  MainWindow* w = g_main;
  if (!hwnd || !w) return hwnd;
  g_shell.main_window = hwnd;
  if (w->input_box)
    styled_text_set_callbacks(w->input_box, practice_on_text, practice_on_backspace, nullptr);
  clear_previous_panel();
  refresh_input_box();
  set_practice_controls(0);
  show_panel_message(message_text(g_shell.catalog.entries.empty() ? 216 : 51));
  if (g_shell.has_history_notice && w->result_area)
    set_window_text_utf8(w->result_area, g_shell.history_notice.c_str());
  if (w->keyboard_view) {
    keyboard_view_show_next_key(w->keyboard_view, 0);
    keyboard_view_set_hint(w->keyboard_view, message_text(65));
  }
  update_keyboard_toggle();
  measure_category(0);
  layout_main_window();
  return hwnd;
}

int measure_category(int index) noexcept {
  MainWindow* w = g_main;
  if (!w) return 0;
  const int width = S(760);
  auto& entries = g_shell.catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    w->panel_height = S(40);
    w->has_notes = 0;
    w->measured_index = index;
    return 0;
  }
  ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(index)];
  if (!entry.measured) {
    int h = S(28);
    int n = 0;
    int notes = 0;
    ExerciseSet set;
    HDC dc = GetDC(w->hwnd);
    if (exercise_set_load(&set, entry.path.c_str()) == StatusOk && set.count > 0 && dc) {
      const int ascii = exercise_set_ascii_only(set);
      try {
        std::vector<std::uint32_t> small, large, noted;
        std::vector<std::size_t> text_lengths(set.count), note_lengths(set.count);
        for (std::uint32_t i = 0; i < set.count; ++i) {
          const Exercise& ex = set.items[i];
          text_lengths[i] = ex.length;
          (!ascii && ex.length > 60 ? small : large).push_back(i);
          if (ex.note) {
            note_lengths[i] = utf8_length(ex.note);
            noted.push_back(i);
          }
        }
        keep_longest(small, text_lengths);
        keep_longest(large, text_lengths);
        keep_longest(noted, note_lengths);
        for (const std::vector<std::uint32_t>* group : {&small, &large}) {
          for (const std::uint32_t i : *group) {
            const Exercise& ex = set.items[i];
            HFONT font = ascii            ? g_shell.fonts.exercise_font_mono
                         : ex.length > 60 ? g_shell.fonts.exercise_font_small
                                          : g_shell.fonts.exercise_font_large;
            const int th = measure_text(dc, ex.code_points, ex.length, font, width);
            if (th > h) h = th;
          }
        }
        for (const std::uint32_t i : noted) {
          const std::vector<std::uint32_t> note = text_code_points(set.items[i].note);
          const int nh = measure_text(dc, note.data(), static_cast<std::uint32_t>(note.size()),
                                      g_shell.fonts.note_font, width);
          notes = 1;
          if (nh > n) n = nh;
        }
      } catch (const std::bad_alloc&) {
        // Measured so far is kept; the panel may be a little short.
      }
    }
    exercise_set_free(&set);
    if (h > S(136)) h = S(136);
    if (dc) {
      HGDIOBJ old = SelectObject(dc, g_shell.fonts.note_font);
      TEXTMETRICW tm{};
      if (GetTextMetricsW(dc, &tm) && n > 2 * tm.tmHeight) n = 2 * tm.tmHeight;
      SelectObject(dc, old);
      ReleaseDC(w->hwnd, dc);
    }
    if (notes) h = h + n + S(4);
    h = h + S(4);
    entry.panel_height = h;
    entry.has_notes = notes;
    entry.measured = 1;
  }
  w->panel_height = entry.panel_height;
  w->has_notes = entry.has_notes;
  w->measured_index = index;
  return entry.has_notes;
}

void layout_main_window() noexcept {
  MainWindow* w = g_main;
  if (!w) return;
  const int K = w->keyboard_height;
  const int N = w->has_notes;
  const int F = (N ? 348 : 312) + K;
  RECT wr{};
  RECT cr{};
  RECT area{};
  GetWindowRect(w->hwnd, &wr);
  GetClientRect(w->hwnd, &cr);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int frame_height = (wr.bottom - wr.top) - cr.bottom;
  const int area_height = area.bottom - area.top;
  int P = w->panel_height;
  if (S(F) + P + frame_height > area_height) {
    P = area_height - frame_height - S(F);
    if (P < S(60)) P = S(60);
    w->panel_height = P;
  }
  const int H = S(F) + P;
  if (cr.bottom != H || cr.right != S(kClientWidth)) {
    const int window_height = frame_height + H;
    int top = wr.top;
    if (top + window_height > area.bottom) top = area.bottom - window_height;
    if (top < area.top) top = area.top;
    const int window_width = S(kClientWidth) + ((wr.right - wr.left) - cr.right);
    SetWindowPos(w->hwnd, nullptr, wr.left, top, window_width, window_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  place(w->category_label, S(20), S(19), S(60), S(20));
  place(w->category_list, S(80), S(14), S(184), S(400));
  place(w->mode_label, S(276), S(19), S(36), S(20));
  place(w->mode_list, S(312), S(14), S(134), S(200));
  place(w->judge_label, S(458), S(19), S(36), S(20));
  place(w->judge_list, S(494), S(14), S(154), S(200));
  place(w->start, S(658), S(12), S(64), S(30));
  place(w->stop, S(726), S(12), S(64), S(30));
  place(w->exercise_panel, S(20), S(58), S(760), P);
  place(w->input_box, S(20), P + S(68), S(760), S(84));
  show_without_activation(w->previous_panel, N == 1);
  place(w->previous_panel, S(20), P + S(68) + S(90), S(760), S(36));
  const int Y = P + S(68) + S(90) + (N ? S(36) : 0);
  place(w->status_line, S(20), Y + S(5), S(628), S(22));
  place(w->keyboard_toggle, S(656), Y + S(1), S(124), S(26));
  place(w->keyboard_view, S(20), Y + S(30), S(760), S(K));
  show_without_activation(w->keyboard_view, K >= 1);
  place(w->result_area, S(20), H - S(124) + S(4), S(760), S(74));
  show_without_activation(w->review_button, N == 1);
  place(w->review_button, S(14), H - S(42), S(180), S(32));
  place(w->history_button, S(536), H - S(42), S(120), S(32));
  place(w->weak_button, S(662), H - S(42), S(126), S(32));

  RECT after{};
  RECT client{};
  RECT button{};
  GetWindowRect(w->hwnd, &after);
  GetClientRect(w->hwnd, &client);
  if (w->weak_button) {
    GetWindowRect(w->weak_button, &button);
    MapWindowPoints(nullptr, w->hwnd, reinterpret_cast<POINT*>(&button), 2);
  }
  diag_log(
      "配置 kb=%d 作業領域=%ld-%ld 枠=%d R=%d H=%d 窓=%ld-%ld 中身=%ldx%ld ボタン=%ld-%ld 表示=%d",
      K, static_cast<long>(area.top), static_cast<long>(area.bottom), frame_height, P, H,
      static_cast<long>(after.top), static_cast<long>(after.bottom),
      static_cast<long>(client.right), static_cast<long>(client.bottom),
      static_cast<long>(button.top), static_cast<long>(button.bottom),
      w->weak_button && IsWindowVisible(w->weak_button) ? 1 : 0);
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void set_practice_controls(int practising) noexcept {
  MainWindow* w = g_main;
  if (!w) return;
  const BOOL idle = practising ? FALSE : TRUE;
  EnableWindow(w->category_list, idle);
  EnableWindow(w->mode_list, idle);
  EnableWindow(w->judge_list, idle);
  EnableWindow(w->start, practising ? FALSE : !g_shell.catalog.entries.empty());
  EnableWindow(w->stop, practising ? TRUE : FALSE);
  if (w->input_box) styled_text_enable_input(w->input_box, practising ? 1 : 0);
  if (g_shell.menu)
    EnableMenuItem(g_shell.menu, IdMenuAddExercises,
                   MF_BYCOMMAND | (practising ? MF_GRAYED : MF_ENABLED));
  if (HWND add = add_window_handle(); practising && add && IsWindowVisible(add))
    ShowWindow(add, SW_HIDE);
}

void show_panel_message(const char* utf8) noexcept {
  MainWindow* w = g_main;
  if (!w || !w->exercise_panel) return;
  const std::wstring text = wide_from_utf8(utf8);
  const std::vector<unsigned char> indices(text.size() + 1, 0);
  TextStyle style{};
  style.font = g_shell.fonts.exercise_font_small;
  style.text_color = GetSysColor(COLOR_WINDOWTEXT);
  set_panel_content(w->exercise_panel, text.c_str(), indices.data(), static_cast<int>(text.size()),
                    &style, 1);
}

void clear_previous_panel() noexcept {
  MainWindow* w = g_main;
  if (!w || !w->previous_panel) return;
  TextStyle style{};
  style.font = g_shell.fonts.ui_font;
  style.text_color = 0;
  const unsigned char none = 0;
  set_panel_content(w->previous_panel, L"", &none, 0, &style, 1);
}

void on_category_changed() noexcept {
  MainWindow* w = g_main;
  if (!w || practice_in_progress()) return;
  measure_category(static_cast<int>(SendMessageW(w->category_list, CB_GETCURSEL, 0, 0)));
  clear_previous_panel();
  clear_review_list();
  layout_main_window();
}

void start_keyboard_animation() noexcept {
  MainWindow* w = g_main;
  if (!w) return;
  w->animation_start_height = w->keyboard_height;
  w->animation_start_ms = app_now_ms();
  SetTimer(w->hwnd, kKeyboardTimer, 10, nullptr);
}

void update_keyboard_toggle() noexcept {
  MainWindow* w = g_main;
  if (w && w->keyboard_toggle)
    set_window_text_utf8(w->keyboard_toggle, message_text(g_shell.keyboard_shown ? 56 : 57));
  if (g_shell.menu) {
    CheckMenuItem(g_shell.menu, kMenuShowKeyboard,
                  MF_BYCOMMAND | (g_shell.keyboard_shown ? MF_CHECKED : MF_UNCHECKED));
    const bool jis = g_shell.layout == keyboard_layout_get(LayoutJis);
    const bool us = g_shell.layout == keyboard_layout_get(LayoutUs);
    CheckMenuItem(g_shell.menu, kMenuJisLayout, MF_BYCOMMAND | (jis ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(g_shell.menu, kMenuUsLayout, MF_BYCOMMAND | (us ? MF_CHECKED : MF_UNCHECKED));
  }
}

void toggle_keyboard() noexcept {
  g_shell.keyboard_shown = !g_shell.keyboard_shown;
  if (g_shell.history)
    (void)history_set_setting(g_shell.history, "show_keyboard", g_shell.keyboard_shown ? "1" : "0");
  update_keyboard_toggle();
  start_keyboard_animation();
  MainWindow* w = g_main;
  if (w && practice_in_progress() && w->input_box) SetFocus(w->input_box);
}
