// The Weak Spots tool window: its controls, the refresh that runs the
// weak-spot analysis and shows it, and the window procedure.
#include "tools/weak_window.h"

#include <commctrl.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "app/messages.h"
#include "tools/weak_window_logic.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

constexpr COLORREF kGreyText = RGB(110, 110, 110);

// Lives for the whole process: the window is only ever hidden.
struct WeakWindowState {
  HINSTANCE instance = nullptr;
  HWND owner = nullptr;
  HistoryStore* store = nullptr;
  HFONT ui_font = nullptr;
  HFONT small_font = nullptr;
  const KeyboardLayout* layout = nullptr;
  std::vector<std::string> set_ids;
  std::vector<std::string> names;
  WeakAnalysis analysis{};
  std::vector<std::uint32_t> order;
  int days = kWeakWindowDefaultDays;
  WeakWindowControls controls{};

  WeakWindowState() = default;
  WeakWindowState(const WeakWindowState&) = delete;
  WeakWindowState& operator=(const WeakWindowState&) = delete;
  ~WeakWindowState() { weak_analysis_free(&analysis); }
};

WeakWindowState g_weak;

LRESULT CALLBACK weak_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void add_combo_item(HWND combo, const char* text_utf8) noexcept {
  const UiWideString wide = ui_utf16_from_utf8(text_utf8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide ? wide.get() : L""));
}

// Fills the category list and selects the entry of `set_id` (null or absent:
// "All categories").
void fill_category_combo(const std::string* set_id) noexcept {
  const HWND combo = g_weak.controls.category;
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  add_combo_item(combo, message_text(145));
  int select = 0;
  for (std::size_t i = 0; i < g_weak.names.size(); ++i) {
    add_combo_item(combo, g_weak.names[i].c_str());
    if (select == 0 && set_id != nullptr && g_weak.set_ids[i] == *set_id)
      select = static_cast<int>(i) + 1;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void update_keyboard_label() noexcept {
  if (!g_weak.controls.keyboard_label) return;
  ui_set_text_utf8(g_weak.controls.keyboard_label,
                   message_format(160, g_weak.layout ? g_weak.layout->name : "").c_str());
}

void show_heat_map() noexcept {
  if (!g_weak.controls.keyboard || !g_weak.layout) return;
  WeakHeatMap map;
  try {
    map = weak_window_heat_map(g_weak.analysis, *g_weak.layout);
  } catch (...) {
    return;  // no memory for the key texts: the heat map stays as it was
  }
  std::array<const char*, kWeakHeatMapKeys> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = map.texts[i].empty() ? nullptr : map.texts[i].c_str();
  }
  keyboard_view_show_levels(g_weak.controls.keyboard, map.levels.data(), texts.data(), 1);
  keyboard_view_set_hint(g_weak.controls.keyboard, message_text(161));
}

void begin_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

void end_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void fill_lists() noexcept {
  const HWND chars = g_weak.controls.chars;
  const HWND exercises = g_weak.controls.exercises;
  begin_fill(chars);
  try {
    int row = 0;
    for (std::uint32_t index : g_weak.order) {
      const auto cells = weak_window_char_cells(g_weak.analysis.chars[index], g_weak.days);
      for (int col = 0; col < 5; ++col) {
        ui_list_view_set_cell(chars, row, col, cells[static_cast<std::size_t>(col)].c_str());
      }
      ++row;
    }
  } catch (...) {
    SendMessageW(chars, LVM_DELETEALLITEMS, 0, 0);
  }
  end_fill(chars);
  begin_fill(exercises);
  try {
    for (std::uint32_t i = 0; i < g_weak.analysis.exercise_count; ++i) {
      const auto cells = weak_window_exercise_cells(g_weak.analysis.exercises[i]);
      const int row = static_cast<int>(i);
      for (int col = 0; col < 4; ++col) {
        ui_list_view_set_cell(exercises, row, col, cells[static_cast<std::size_t>(col)].c_str());
      }
    }
  } catch (...) {
    SendMessageW(exercises, LVM_DELETEALLITEMS, 0, 0);
  }
  end_fill(exercises);
}

void weak_window_refresh() noexcept {
  const WeakWindowControls& c = g_weak.controls;
  if (!c.window) return;
  const int category = static_cast<int>(SendMessageW(c.category, CB_GETCURSEL, 0, 0));
  const int period = static_cast<int>(SendMessageW(c.period, CB_GETCURSEL, 0, 0));
  weak_analysis_free(&g_weak.analysis);
  g_weak.order.clear();
  g_weak.days = weak_window_period_days(period);

  if (!g_weak.store) {
    ui_set_text_utf8(c.summary, message_text(162));
    fill_lists();
    return;
  }
  const char* set_id = nullptr;
  if (category > 0 && static_cast<std::size_t>(category) <= g_weak.set_ids.size())
    set_id = g_weak.set_ids[static_cast<std::size_t>(category) - 1].c_str();
  const Status s =
      weak_analysis_run(g_weak.store, set_id, g_weak.days,
                        static_cast<std::int64_t>(std::time(nullptr)), &g_weak.analysis);
  try {
    g_weak.order = weak_window_display_order(g_weak.analysis);
  } catch (...) {
    g_weak.order.clear();  // the character list stays empty this time
  }
  std::string summary;
  try {
    summary = s == StatusOk ? weak_window_summary(g_weak.analysis, g_weak.days)
                            : message_format(163, status_text(s));
  } catch (...) {
    summary.clear();
  }
  ui_set_text_utf8(c.summary, summary.c_str());
  show_heat_map();
  fill_lists();
}

bool create_weak_window() noexcept {
  WeakWindowControls c{};
  c.window = ui_create_tool_window(g_weak.instance, kWeakWindowClassName, weak_window_proc,
                                   g_weak.owner, message_text(144), 860, 660);
  if (!c.window) return false;
  const HFONT ui = g_weak.ui_font;
  const HFONT small = g_weak.small_font;
  ui_create_control(c.window, L"STATIC", message_text(41), 0, 0, ui, 20, 20, 64, 20);
  c.category =
      ui_create_control(c.window, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                        WeakCmdCategory, ui, 84, 16, 260, 300);
  ui_create_control(c.window, L"STATIC", message_text(102), 0, 0, ui, 360, 20, 40, 20);
  c.period = ui_create_control(c.window, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_TABSTOP,
                               WeakCmdPeriod, ui, 400, 16, 150, 200);
  for (MessageId id : {146, 147, 148}) add_combo_item(c.period, message_text(id));
  SendMessageW(c.period, CB_SETCURSEL, 1, 0);
  c.keyboard_label =
      ui_create_control(c.window, L"STATIC", nullptr, SS_NOPREFIX, 0, small, 566, 22, 284, 18);
  c.keyboard =
      CreateWindowExW(0, kKeyboardViewClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(20), ui_scale(54),
                      ui_scale(580), ui_scale(206), c.window, nullptr, g_weak.instance, nullptr);
  if (c.keyboard) keyboard_view_set_layout(c.keyboard, g_weak.layout);
  c.summary =
      ui_create_control(c.window, L"STATIC", nullptr, SS_NOPREFIX, 0, ui, 616, 54, 230, 230);
  ui_create_control(c.window, L"STATIC", message_text(149), 0, 0, ui, 20, 290, 400, 20);
  {
    const char* titles[] = {message_text(151), message_text(152), message_text(153),
                            message_text(154), message_text(155)};
    const int widths[] = {76, 66, 50, 92, 94};
    const int right[] = {0, 1, 1, 0, 0};
    c.chars = ui_create_list_view(c.window, ui, 20, 312, 400, 288, titles, widths, right, 5);
  }
  ui_create_control(c.window, L"STATIC", message_text(150), 0, 0, ui, 440, 290, 400, 20);
  {
    const char* titles[] = {message_text(156), message_text(152), message_text(153),
                            message_text(157)};
    const int widths[] = {208, 66, 52, 52};
    const int right[] = {0, 1, 1, 1};
    c.exercises = ui_create_list_view(c.window, ui, 440, 312, 400, 288, titles, widths, right, 4);
  }
  c.note = ui_create_control(c.window, L"STATIC",
                             message_format(159, static_cast<int>(kWeakMinTries)).c_str(),
                             SS_NOPREFIX, 0, small, 20, 610, 820, 44);
  g_weak.controls = c;
  update_keyboard_label();
  fill_category_combo(nullptr);
  return true;
}

LRESULT on_ctlcolor_static(HDC dc, HWND control) noexcept {
  SetBkMode(dc, TRANSPARENT);
  const bool grey = control == g_weak.controls.keyboard_label || control == g_weak.controls.note;
  SetTextColor(dc, grey ? kGreyText : GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK weak_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if ((id == WeakCmdCategory || id == WeakCmdPeriod) && code == CBN_SELCHANGE) {
        weak_window_refresh();
        return 0;
      }
      if (id == IDCANCEL) {
        ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_CTLCOLORSTATIC:
      return on_ctlcolor_static(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_NCDESTROY:
      // Destroyed with its owner at the end: forget the handles.
      if (window == g_weak.controls.window) g_weak.controls = WeakWindowControls{};
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void weak_window_init(HINSTANCE instance, HWND owner, HistoryStore* store, HFONT ui_font,
                      HFONT small_ui_font) noexcept {
  g_weak.instance = instance;
  g_weak.owner = owner;
  g_weak.store = store;
  g_weak.ui_font = ui_font;
  g_weak.small_font = small_ui_font;
  g_weak.days = kWeakWindowDefaultDays;
}

void weak_window_set_layout(const KeyboardLayout* layout) noexcept {
  g_weak.layout = layout;
  const WeakWindowControls& c = g_weak.controls;
  if (!c.window) return;
  if (c.keyboard) keyboard_view_set_layout(c.keyboard, layout);
  update_keyboard_label();
  if (IsWindowVisible(c.window)) show_heat_map();
}

void weak_window_set_categories(const char* const* set_ids, const char* const* names,
                                int count) noexcept {
  std::string kept;
  bool have_kept = false;
  try {
    const WeakWindowControls& c = g_weak.controls;
    if (c.category) {
      const int selection = static_cast<int>(SendMessageW(c.category, CB_GETCURSEL, 0, 0));
      if (selection > 0 && static_cast<std::size_t>(selection) <= g_weak.set_ids.size()) {
        kept = g_weak.set_ids[static_cast<std::size_t>(selection) - 1];
        have_kept = true;
      }
    }
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (int i = 0; set_ids && names && i < count; ++i) {
      ids.emplace_back(set_ids[i] ? set_ids[i] : "");
      labels.emplace_back(names[i] ? names[i] : "");
    }
    g_weak.set_ids = std::move(ids);
    g_weak.names = std::move(labels);
  } catch (...) {
    g_weak.set_ids.clear();
    g_weak.names.clear();
  }
  if (!g_weak.controls.window) return;
  fill_category_combo(have_kept ? &kept : nullptr);
  if (IsWindowVisible(g_weak.controls.window)) weak_window_refresh();
}

void weak_window_open(const char* set_id) noexcept {
  if (!g_weak.controls.window && !create_weak_window()) return;
  const HWND window = g_weak.controls.window;
  if (!IsWindowVisible(window)) {
    try {
      const std::string wanted = set_id ? set_id : "";
      fill_category_combo(set_id ? &wanted : nullptr);
    } catch (...) {
      fill_category_combo(nullptr);
    }
    ui_place_tool_window(window, g_weak.owner);
  }
  weak_window_refresh();
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window);
}

void weak_window_refresh_if_visible() noexcept {
  if (g_weak.controls.window && IsWindowVisible(g_weak.controls.window)) weak_window_refresh();
}

WeakWindowControls weak_window_controls() noexcept {
  return g_weak.controls;
}
