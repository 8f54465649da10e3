// The Weak Spots tool window: its state, its controls, the refresh that runs
// the weak-spot analysis and shows it, and the window procedure.
#include "tools/weak_window.h"

#include <commctrl.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "app/messages.h"
#include "tools/tool_window.h"
#include "tools/weak_window_logic.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

constexpr int kClientWidth = 860;
constexpr int kClientHeight = 660;
constexpr COLORREF kGreyText = RGB(110, 110, 110);

// The public functions reach the window through these, so that their work
// runs inside the window procedure's boundary.
enum : UINT {
  kMessageSetLayout = WM_APP + 1,      // lparam: const KeyboardLayout*
  kMessageSetCategories = WM_APP + 2,  // lparam: const CategoryList*
  kMessageOpen = WM_APP + 3,           // lparam: const char* set id, may be null
  kMessageRefreshIfVisible = WM_APP + 4,
};

struct CategoryList {
  const char* const* set_ids;
  const char* const* names;
  int count;
};

struct WeakWindowState {
  explicit WeakWindowState(const WeakWindowConfig& c) noexcept : config(c) {}
  WeakWindowState(const WeakWindowState&) = delete;
  WeakWindowState& operator=(const WeakWindowState&) = delete;
  ~WeakWindowState() { weak_analysis_free(&analysis); }

  WeakWindowConfig config;  // config.layout is the layout shown now
  std::vector<std::string> set_ids;
  std::vector<std::string> names;
  WeakAnalysis analysis{};
  std::vector<std::uint32_t> order;
  int days = kWeakWindowDefaultDays;
  WeakWindowControls controls{};
};

WeakWindowState* state_of(HWND window) noexcept {
  return tool_window_state_of_class<WeakWindowState>(window, kWeakWindowClassName);
}

void add_combo_item(HWND combo, const char* text_utf8) noexcept {
  const UiWideString wide = ui_utf16_from_utf8(text_utf8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide ? wide.get() : L""));
}

// Fills the category list and selects the entry of `set_id` (null or absent:
// "All categories").
void fill_category_combo(WeakWindowState& s, const char* set_id) noexcept {
  const HWND combo = s.controls.category;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  add_combo_item(combo, message_text(145));
  int select = 0;
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    add_combo_item(combo, s.names[i].c_str());
    if (select == 0 && set_id != nullptr && s.set_ids[i] == set_id) {
      select = static_cast<int>(i) + 1;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void update_keyboard_label(const WeakWindowState& s) noexcept {
  ui_set_text_utf8(s.controls.keyboard_label,
                   message_format(160, s.config.layout ? s.config.layout->name : "").c_str());
}

void show_heat_map(const WeakWindowState& s) noexcept {
  if (!s.config.layout) return;
  WeakHeatMap map;
  try {
    map = weak_window_heat_map(s.analysis, *s.config.layout);
  } catch (...) {
    return;  // no memory for the key texts: the heat map stays as it was
  }
  std::array<const char*, kWeakHeatMapKeys> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = map.texts[i].empty() ? nullptr : map.texts[i].c_str();
  }
  keyboard_view_show_levels(s.controls.keyboard, map.levels.data(), texts.data(), 1);
  keyboard_view_set_hint(s.controls.keyboard, message_text(161));
}

void begin_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

void end_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void fill_lists(const WeakWindowState& s) noexcept {
  const HWND chars = s.controls.chars;
  const HWND exercises = s.controls.exercises;
  begin_fill(chars);
  try {
    int row = 0;
    for (std::uint32_t index : s.order) {
      const auto cells = weak_window_char_cells(s.analysis.chars[index], s.days);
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
    for (std::uint32_t i = 0; i < s.analysis.exercise_count; ++i) {
      const auto cells = weak_window_exercise_cells(s.analysis.exercises[i]);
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

void refresh(WeakWindowState& s) noexcept {
  const WeakWindowControls& c = s.controls;
  const int category = static_cast<int>(SendMessageW(c.category, CB_GETCURSEL, 0, 0));
  const int period = static_cast<int>(SendMessageW(c.period, CB_GETCURSEL, 0, 0));
  weak_analysis_free(&s.analysis);
  s.order.clear();
  s.days = weak_window_period_days(period);

  if (!s.config.store) {
    ui_set_text_utf8(c.summary, message_text(162));
    fill_lists(s);
    return;
  }
  const char* set_id = nullptr;
  if (category > 0 && static_cast<std::size_t>(category) <= s.set_ids.size()) {
    set_id = s.set_ids[static_cast<std::size_t>(category) - 1].c_str();
  }
  const Status status = weak_analysis_run(
      s.config.store, set_id, s.days, static_cast<std::int64_t>(std::time(nullptr)), &s.analysis);
  try {
    s.order = weak_window_display_order(s.analysis);
  } catch (...) {
    s.order.clear();  // the character list stays empty this time
  }
  std::string summary;
  try {
    summary = status == StatusOk ? weak_window_summary(s.analysis, s.days)
                                 : message_format(163, status_text(status));
  } catch (...) {
    summary.clear();
  }
  ui_set_text_utf8(c.summary, summary.c_str());
  show_heat_map(s);
  fill_lists(s);
}

// False when a control could not be made: the window is then refused.
bool create_controls(HWND window, WeakWindowState& s) noexcept {
  WeakWindowControls& c = s.controls;
  c.window = window;
  const HFONT ui = s.config.ui_font;
  const HFONT small = s.config.small_ui_font;
  ui_create_control(window, L"STATIC", message_text(41), 0, 0, ui, 20, 20, 64, 20);
  c.category =
      ui_create_control(window, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                        WeakCmdCategory, ui, 84, 16, 260, 300);
  ui_create_control(window, L"STATIC", message_text(102), 0, 0, ui, 360, 20, 40, 20);
  c.period = ui_create_control(window, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_TABSTOP,
                               WeakCmdPeriod, ui, 400, 16, 150, 200);
  for (MessageId id : {146, 147, 148}) add_combo_item(c.period, message_text(id));
  SendMessageW(c.period, CB_SETCURSEL, 1, 0);
  c.keyboard_label =
      ui_create_control(window, L"STATIC", nullptr, SS_NOPREFIX, 0, small, 566, 22, 284, 18);
  c.keyboard =
      CreateWindowExW(0, kKeyboardViewClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(20), ui_scale(54),
                      ui_scale(580), ui_scale(206), window, nullptr, s.config.instance, nullptr);
  if (c.keyboard) keyboard_view_set_layout(c.keyboard, s.config.layout);
  c.summary = ui_create_control(window, L"STATIC", nullptr, SS_NOPREFIX, 0, ui, 616, 54, 230, 230);
  ui_create_control(window, L"STATIC", message_text(149), 0, 0, ui, 20, 290, 400, 20);
  {
    const char* titles[] = {message_text(151), message_text(152), message_text(153),
                            message_text(154), message_text(155)};
    const int widths[] = {76, 66, 50, 92, 94};
    const int right[] = {0, 1, 1, 0, 0};
    c.chars = ui_create_list_view(window, ui, 20, 312, 400, 288, titles, widths, right, 5);
  }
  ui_create_control(window, L"STATIC", message_text(150), 0, 0, ui, 440, 290, 400, 20);
  {
    const char* titles[] = {message_text(156), message_text(152), message_text(153),
                            message_text(157)};
    const int widths[] = {208, 66, 52, 52};
    const int right[] = {0, 1, 1, 1};
    c.exercises = ui_create_list_view(window, ui, 440, 312, 400, 288, titles, widths, right, 4);
  }
  c.note = ui_create_control(window, L"STATIC",
                             message_format(159, static_cast<int>(kWeakMinTries)).c_str(),
                             SS_NOPREFIX, 0, small, 20, 610, 820, 44);
  for (HWND control : {c.category, c.period, c.keyboard_label, c.keyboard, c.summary, c.chars,
                       c.exercises, c.note}) {
    if (control == nullptr) return false;
  }
  update_keyboard_label(s);
  fill_category_combo(s, nullptr);
  return true;
}

void set_layout(HWND window, WeakWindowState& s, const KeyboardLayout* layout) noexcept {
  s.config.layout = layout;
  keyboard_view_set_layout(s.controls.keyboard, layout);
  update_keyboard_label(s);
  if (IsWindowVisible(window)) show_heat_map(s);
}

void set_categories(HWND window, WeakWindowState& s, const CategoryList& list) {
  std::string kept;
  bool have_kept = false;
  const int selection = static_cast<int>(SendMessageW(s.controls.category, CB_GETCURSEL, 0, 0));
  if (selection > 0 && static_cast<std::size_t>(selection) <= s.set_ids.size()) {
    kept = s.set_ids[static_cast<std::size_t>(selection) - 1];
    have_kept = true;
  }
  try {
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (int i = 0; list.set_ids && list.names && i < list.count; ++i) {
      ids.emplace_back(list.set_ids[i] ? list.set_ids[i] : "");
      labels.emplace_back(list.names[i] ? list.names[i] : "");
    }
    s.set_ids = std::move(ids);
    s.names = std::move(labels);
  } catch (const std::bad_alloc&) {
    s.set_ids.clear();  // then only "All categories" is offered
    s.names.clear();
  }
  fill_category_combo(s, have_kept ? kept.c_str() : nullptr);
  if (IsWindowVisible(window)) refresh(s);
}

void open(HWND window, WeakWindowState& s, const char* set_id) noexcept {
  if (!IsWindowVisible(window)) fill_category_combo(s, set_id);
  refresh(s);
  tool_window_present(window, s.config.owner);
}

LRESULT on_ctlcolor_static(const WeakWindowState& s, HDC dc, HWND control) noexcept {
  SetBkMode(dc, TRANSPARENT);
  const bool grey = control == s.controls.keyboard_label || control == s.controls.note;
  SetTextColor(dc, grey ? kGreyText : GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT weak_window_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    if (!tool_window_bind_state<WeakWindowState, WeakWindowConfig>(window, lparam)) return FALSE;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    tool_window_free_state<WeakWindowState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  WeakWindowState* s = tool_window_state<WeakWindowState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      return create_controls(window, *s) ? 0 : -1;
    case kMessageSetLayout:
      set_layout(window, *s, reinterpret_cast<const KeyboardLayout*>(lparam));
      return 0;
    case kMessageSetCategories:
      set_categories(window, *s, *reinterpret_cast<const CategoryList*>(lparam));
      return 0;
    case kMessageOpen:
      open(window, *s, reinterpret_cast<const char*>(lparam));
      return 0;
    case kMessageRefreshIfVisible:
      if (IsWindowVisible(window)) refresh(*s);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if ((id == WeakCmdCategory || id == WeakCmdPeriod) && code == CBN_SELCHANGE) {
        refresh(*s);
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
      return on_ctlcolor_static(*s, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK weak_window_procedure(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return weak_window_handle(window, message, wparam, lparam); });
}

// keyboard_view_register_class answers false for a class already there, as
// it is from the second window on.
bool keyboard_view_class_ready(HINSTANCE instance) noexcept {
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  return GetClassInfoExW(instance, kKeyboardViewClass, &known) ||
         keyboard_view_register_class(instance);
}

}  // namespace

HWND weak_window_create(const WeakWindowConfig& config) noexcept {
  if (!keyboard_view_class_ready(config.instance)) return nullptr;
  const ToolWindowClass window_class{kWeakWindowClassName, weak_window_procedure, kClientWidth,
                                     kClientHeight};
  return tool_window_create(config.instance, window_class, config.owner, message_text(144),
                            &config);
}

void weak_window_set_layout(HWND window, const KeyboardLayout* layout) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageSetLayout, 0, reinterpret_cast<LPARAM>(layout));
}

void weak_window_set_categories(HWND window, const char* const* set_ids, const char* const* names,
                                int count) noexcept {
  if (state_of(window) == nullptr) return;
  const CategoryList list{set_ids, names, count};
  SendMessageW(window, kMessageSetCategories, 0, reinterpret_cast<LPARAM>(&list));
}

void weak_window_open(HWND window, const char* set_id) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageOpen, 0, reinterpret_cast<LPARAM>(set_id));
}

void weak_window_refresh_if_visible(HWND window) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageRefreshIfVisible, 0, 0);
}

WeakWindowControls weak_window_controls(HWND window) noexcept {
  const WeakWindowState* s = state_of(window);
  return s != nullptr ? s->controls : WeakWindowControls{};
}
