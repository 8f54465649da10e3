// The Weak Spots tool window: the refresh that runs the weak-spot analysis
// for the chosen category, period and input method and shows it, the
// heat-map switch, and the window procedure.
#include "tools/weak_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "history/history_query.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tools/tool_window.h"
#include "tools/weak_window_logic.h"
#include "tools/weak_window_state.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// The class is registered with the window's size, which the layout changes.
constexpr int kCreatedWidth = 860;
constexpr int kCreatedHeight = 660;

// The public functions reach the window through these, so that their work
// runs inside the window procedure's boundary.
enum : UINT {
  // These messages carry pointers the caller only lends, so they must be sent and never posted:
  // SendMessageW returns after the handler has finished with them.
  kMessageSetLayout = WM_APP + 1,      // lparam: const KeyboardLayout*
  kMessageSetCategories = WM_APP + 2,  // lparam: const CategoryList*
  kMessageOpen = WM_APP + 3,           // lparam: const char* set id, may be null
  kMessageRefreshIfVisible = WM_APP + 4,
};

// Two parallel arrays borrowed for the length of one kMessageSetCategories; set_categories copies
// the strings.
struct CategoryList {
  const char* const* set_ids;
  const char* const* names;
  int count;
};

WeakWindowState* state_of(HWND window) noexcept {
  return ui_window_state_of_class<WeakWindowState>(window, kWeakWindowClassName);
}

void add_combo_item(HWND combo, const char* text_utf8) noexcept {
  // If the conversion fails, a blank entry is added all the same, so that list positions keep
  // matching s.set_ids and s.input_items.
  const UiWideString wide = ui_utf16_from_utf8(text_utf8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide ? wide.get() : L""));
}

// Fills the category list and selects the entry of `set_id` (null or absent:
// "All categories").
void fill_category_combo(WeakWindowState& s, const char* set_id) noexcept {
  const HWND combo = s.controls.category;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  add_combo_item(combo, message_text(MsgWeakAllCategories));
  int select = 0;
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    add_combo_item(combo, s.names[i].c_str());
    // Entry 0 is "All categories", so a match at index 2 selects entry 3. Testing `select` for 0
    // makes the first of several equal ids win.
    if (select == 0 && set_id != nullptr && s.set_ids[i] == set_id) {
      select = static_cast<int>(i) + 1;
    }
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the list starts no analysis; callers refresh
  // where they need to.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Kana legends where kana keys are on the map.
bool shows_kana(const WeakWindowState& s) noexcept {
  const KeyboardLayout* layout = weak_window_shown_layout(s);
  // Layouts are compared by address, so only the object keyboard_layout_get returns counts as JIS.
  // With all input methods chosen, the legends appear only if the history holds kana runs.
  return layout != nullptr && layout == keyboard_layout_get(LayoutJis) &&
         (s.input == WeakInputKana || (s.input == WeakInputAll && s.has_kana_runs));
}

// Runs before show_heat_map wherever both are called, so that the levels go onto the layout chosen
// here.
void update_keyboard(const WeakWindowState& s) noexcept {
  const KeyboardLayout* layout = weak_window_shown_layout(s);
  keyboard_view_set_layout(s.controls.keyboard, layout);
  if (shows_kana(s)) {
    const WeakKanaLegends legends = weak_window_kana_legends();
    keyboard_view_set_kana_legends(s.controls.keyboard, legends.plain.data(),
                                   legends.shifted.data());
  } else {
    keyboard_view_set_kana_legends(s.controls.keyboard, nullptr, nullptr);
  }
  ui_set_text_utf8(s.controls.keyboard_label,
                   message_format(MsgWeakKeyboard, layout ? layout->name : "").c_str());
}

void show_heat_map(const WeakWindowState& s) noexcept {
  const KeyboardLayout* layout = weak_window_shown_layout(s);
  if (layout == nullptr) return;
  WeakHeatMap map;
  try {
    map = weak_window_heat_map(s.analysis, *layout, s.heat_mode);
  } catch (...) {
    return;  // no memory for the key texts: the heat map stays as it was
  }
  // These pointers borrow from map.texts, so `map` has to live until the view has been given them.
  // A key without text is passed as null.
  std::array<const char*, kWeakHeatMapKeys> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = map.texts[i].empty() ? nullptr : map.texts[i].c_str();
  }
  keyboard_view_show_levels(s.controls.keyboard, map.levels.data(), texts.data(), 1);
  keyboard_view_set_hint(
      s.controls.keyboard,
      message_text(s.heat_mode == WeakHeatSpeed ? MsgWeakSpeedByKey : MsgWeakHeatMapTitle));
}

// Stops painting while the rows are replaced, which would flicker. Each call needs its end_fill,
// also after a failure, or the list stays unpainted.
void begin_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

void end_fill(HWND list) noexcept {
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redrawing was off, so the whole list has to be marked for painting
  // now.
  InvalidateRect(list, nullptr, TRUE);
}

// Row i of the character list is written from s.rows[i], and row i of the other from
// s.analysis.exercises[i]. Each list has its own try block, so a failure in the first does not
// keep the second from being filled.
void fill_lists(const WeakWindowState& s) noexcept {
  const HWND chars = s.controls.chars;
  const HWND exercises = s.controls.exercises;
  begin_fill(chars);
  try {
    int row = 0;
    for (const WeakRow& r : s.rows) {
      const WeakCharCells cells = weak_window_row_cells(s.analysis, r, s.days);
      for (int col = 0; col < kWeakCharColumns; ++col) {
        ui_list_view_set_cell(chars, row, col, cells[static_cast<std::size_t>(col)].c_str());
      }
      ++row;
    }
  } catch (...) {
    // A list that broke off halfway is emptied, so that it cannot pass for a complete result.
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

// The input methods the history holds runs of, in the list's order.
std::vector<WeakInputChoice> recorded_input_methods(HistoryStore* store) {
  std::vector<WeakInputChoice> found;
  HistoryCondition* conditions = nullptr;
  std::size_t count = 0;
  // A failed read gives an empty result, which update_input_choices treats like a history without
  // runs: the choice is hidden.
  if (history_list_conditions(store, &conditions, &count) != StatusOk) return found;
  // Several conditions can share one input method, and the flags merge them. Romaji, kana, romaji
  // comes out as romaji, kana.
  bool seen[kWeakInputChoices] = {};
  for (std::size_t i = 0; i < count; ++i)
    seen[weak_input_choice_of(conditions[i].input_method)] = true;
  // Freed before the first push_back, which can throw and would otherwise leak the array.
  history_free(conditions);
  for (WeakInputChoice c : {WeakInputText, WeakInputRomaji, WeakInputKana}) {
    if (seen[c]) found.push_back(c);
  }
  return found;
}

// Indexed by WeakInputChoice, so the order must follow that enumeration.
const MessageId kInputNames[kWeakInputChoices] = {MsgWeakAllInput, MsgInputSystem, MsgInputRomaji,
                                                  MsgInputKana};

// Offers the input choice while the history holds runs of more than one
// method, keeping the chosen one while it is there.
void update_input_choices(WeakWindowState& s) {
  const std::vector<WeakInputChoice> methods = recorded_input_methods(s.config.store);
  // Set even when no choice is offered, because shows_kana needs it when all input methods are
  // shown together.
  s.has_kana_runs = std::find(methods.begin(), methods.end(), WeakInputKana) != methods.end();
  std::vector<WeakInputChoice> items;
  // Romaji runs alone leave `items` empty and the list hidden. Romaji and kana runs give three
  // entries: all, romaji, kana.
  if (methods.size() >= 2) {
    items.push_back(WeakInputAll);
    items.insert(items.end(), methods.begin(), methods.end());
  }
  const HWND combo = s.controls.input;
  // input_items mirrors the list's entries position by position, and the WM_COMMAND handler relies
  // on that to turn a selection into a method. The entries are rebuilt only when the methods have
  // changed.
  if (items != s.input_items) {
    s.input_items = items;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (WeakInputChoice c : items) add_combo_item(combo, message_text(kInputNames[c]));
  }
  // With all, romaji and kana offered, a chosen kana selects entry 2. A method no longer offered
  // falls back to all input methods, at entry 0.
  const auto kept = std::find(items.begin(), items.end(), s.input);
  if (kept == items.end()) s.input = WeakInputAll;
  SendMessageW(combo, CB_SETCURSEL, kept == items.end() ? 0 : kept - items.begin(), 0);
  // The label is hidden together with its list, which also stops find_labelled from answering to
  // its access key.
  const int show = items.empty() ? SW_HIDE : SW_SHOWNA;
  ShowWindow(combo, show);
  ShowWindow(s.labels.input, show);
}

// Drops the old result, settles the input method, queries, and then updates summary, keyboard,
// heat map, lists and layout. The input choices must come before the query because they can reset
// s.input. The category and period are read from their lists each time, so callers only have to
// set the selection.
void weak_window_refresh(WeakWindowState& s) noexcept {
  const WeakWindowControls& c = s.controls;
  const int category = static_cast<int>(SendMessageW(c.category, CB_GETCURSEL, 0, 0));
  const int period = static_cast<int>(SendMessageW(c.period, CB_GETCURSEL, 0, 0));
  // The rows are worked out from the analysis and shown together with it, so both are emptied
  // before anything new is read.
  weak_analysis_free(&s.analysis);
  s.rows.clear();
  s.days = weak_window_period_days(period);

  // Without a history the lists are emptied and the summary says so; the keyboard and the layout
  // stay as they were.
  if (!s.config.store) {
    weak_window_set_summary(s, message_text(MsgWeakNotOpen));
    fill_lists(s);
    return;
  }
  try {
    update_input_choices(s);
  } catch (const std::bad_alloc&) {
    s.input = WeakInputAll;  // the list stays as it was
  }
  WeakQuery query;
  // Entry 0 and no selection (-1) both leave set_id alone, which means every set. Entry 3 stands
  // for s.set_ids[2].
  if (category > 0 && static_cast<std::size_t>(category) <= s.set_ids.size()) {
    // The query borrows this string, so s.set_ids must not change before weak_analysis_query
    // returns.
    query.set_id = s.set_ids[static_cast<std::size_t>(category) - 1].c_str();
  }
  query.input_method = weak_input_filter(s.input);
  query.days = s.days;
  query.now = static_cast<std::int64_t>(std::time(nullptr));
  // The set and time asked for are kept beside the result, so that the state tells what it was
  // made from even after the lists change.
  s.query_every_set = query.set_id == nullptr;
  try {
    // This copy is only the record: the query uses its own pointer into s.set_ids, so a failure
    // here does not change what is analysed.
    s.query_set = query.set_id != nullptr ? query.set_id : "";
  } catch (const std::bad_alloc&) {
    s.query_every_set = true;
  }
  s.query_now = query.now;
  const Status status = weak_analysis_query(s.config.store, &query, &s.analysis);
  try {
    s.rows = weak_window_rows(s.analysis);
  } catch (...) {
    s.rows.clear();  // the character list stays empty this time
  }
  std::string summary;
  try {
    summary = status == StatusOk ? weak_window_summary(s.analysis, s.days)
                                 : message_format(MsgWeakFailed, status_text(status));
  } catch (...) {
    summary.clear();
  }
  // If there was no memory for the text, an empty summary replaces the old one, which would
  // describe figures no longer shown.
  weak_window_set_summary(s, summary.c_str());
  update_keyboard(s);
  show_heat_map(s);
  fill_lists(s);
  // The columns take the width the new rows need, the summary its lines.
  weak_window_layout(s.controls.window, s);
  // The lists lost their selection: the button waits for a new one.
  EnableWindow(s.controls.key_history_button, FALSE);
  // Comes last, when the rows, the query fields and the layout are all those of the new result.
  weak_window_keys_refreshed(s);
}

void set_layout(HWND window, WeakWindowState& s, const KeyboardLayout* layout) noexcept {
  // Only the pointer is kept, so the layout must live as long as the window may use it.
  s.config.layout = layout;
  update_keyboard(s);
  // A hidden window needs no heat map yet: open() refreshes before it shows the window.
  if (IsWindowVisible(window)) show_heat_map(s);
}

// Replaces the categories and keeps the selection by id, not by position. If the second of a, b
// was chosen and the new list is c, a, b, the third category is selected. An id that is gone falls
// back to "All categories".
void set_categories(HWND window, WeakWindowState& s, const CategoryList& list) {
  std::string kept;
  bool have_kept = false;
  const int selection = static_cast<int>(SendMessageW(s.controls.category, CB_GETCURSEL, 0, 0));
  if (selection > 0 && static_cast<std::size_t>(selection) <= s.set_ids.size()) {
    // Copied, because the vector it comes from is replaced below.
    kept = s.set_ids[static_cast<std::size_t>(selection) - 1];
    have_kept = true;
  }
  try {
    // Built aside and moved in together, so that running out of memory halfway cannot leave ids
    // and names of different lengths.
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (int i = 0; list.set_ids && list.names && i < list.count; ++i) {
      // A null id or name becomes an empty string instead of being skipped, which keeps the two
      // vectors in step.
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
  if (IsWindowVisible(window)) weak_window_refresh(s);
}

void open(HWND window, WeakWindowState& s, const char* set_id) noexcept {
  // While the window is visible, set_id is ignored and the category chosen there stays.
  if (!IsWindowVisible(window)) fill_category_combo(s, set_id);
  // Refreshing first means the window appears with current results, and its layout has run before
  // tool_window_present reads the least size.
  weak_window_refresh(s);
  tool_window_present(window, s.config.owner, s.frame);
}

}  // namespace

// Kana input is shown on the JIS layout whatever layout is configured. For other input the result
// is null when none is configured, and callers have to check for that.
const KeyboardLayout* weak_window_shown_layout(const WeakWindowState& s) noexcept {
  return s.input == WeakInputKana ? keyboard_layout_get(LayoutJis) : s.config.layout;
}

namespace {

// The character list's selection is the character chosen for its history;
// a double click opens it.
void on_list_notify(WeakWindowState& s, const NMHDR& header) noexcept {
  if (header.hwndFrom != s.controls.chars) return;
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // The notification also comes for rows losing their selection and for other state changes;
    // only a row that is now selected goes on.
    if ((change.uNewState & LVIS_SELECTED) == 0) return;
    EnableWindow(s.controls.key_history_button, TRUE);
    weak_window_key_chosen_in_list(s, false);
  } else if (header.code == NM_DBLCLK) {
    weak_window_key_chosen_in_list(s, true);
  }
}

LRESULT on_ctlcolor_static(WeakWindowState& s, HDC dc, HWND control) noexcept {
  const bool dim = control == s.controls.keyboard_label || control == s.controls.note;
  return tool_window_static_color(s.frame, dc, dim ? ColorDimText : ColorWindowText);
}

LRESULT weak_window_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // FALSE makes CreateWindowExW fail, so weak_window_create returns null when the state could
    // not be bound.
    if (!ui_bind_state_from_config<WeakWindowState, WeakWindowConfig>(window, lparam)) return FALSE;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets, so nothing can ask for the state after this.
    ui_free_state<WeakWindowState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  WeakWindowState* s = ui_window_state<WeakWindowState>(window);
  // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE, when there is no
  // state yet.
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT framed = 0;
  if (tool_window_frame_message(window, s->frame, message, wparam, lparam, &framed)) return framed;
  switch (message) {
    case WM_SIZE:
      // A minimised window has no client area to lay out, and a null note control means the
      // controls have not been created.
      if (wparam != SIZE_MINIMIZED && s->controls.note) weak_window_layout(window, *s);
      return 0;
    case WM_CREATE:
      // With -1 the system destroys the window again and CreateWindowExW returns null.
      if (!weak_window_create_controls(window, *s)) return -1;
      weak_window_layout(window, *s);
      update_keyboard(*s);
      fill_category_combo(*s, nullptr);
      // Laid out with every entry it can have, shown once the history has them.
      ShowWindow(s->controls.input, SW_HIDE);
      ShowWindow(s->labels.input, SW_HIDE);
      weak_window_attach_heat_map(*s);
      return 0;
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
      if (IsWindowVisible(window)) weak_window_refresh(*s);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      // The refresh reads these two lists itself, so nothing has to be stored here.
      if ((id == WeakCmdCategory || id == WeakCmdPeriod) && code == CBN_SELCHANGE) {
        weak_window_refresh(*s);
        return 0;
      }
      if (id == WeakCmdInput && code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageW(s->controls.input, CB_GETCURSEL, 0, 0);
        // The input list's entries vary with the history, so the position is translated through
        // input_items; with no selection the method stays as it is.
        if (item >= 0 && static_cast<std::size_t>(item) < s->input_items.size()) {
          s->input = s->input_items[static_cast<std::size_t>(item)];
        }
        weak_window_refresh(*s);
        return 0;
      }
      if (id == WeakCmdKeyHistory && code == BN_CLICKED) {
        weak_window_key_chosen_in_list(*s, true);
        return 0;
      }
      // Enter in the character list opens the chosen character's history.
      if (id == IDOK && GetFocus() == s->controls.chars) {
        weak_window_key_chosen_in_list(*s, true);
        return 0;
      }
      if ((id == WeakCmdByErrors || id == WeakCmdBySpeed) && code == BN_CLICKED) {
        // The new mode is drawn from the analysis already at hand, without another query.
        s->heat_mode = id == WeakCmdBySpeed ? WeakHeatSpeed : WeakHeatErrors;
        SendMessageW(s->controls.by_errors, BM_SETCHECK,
                     id == WeakCmdByErrors ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(s->controls.by_speed, BM_SETCHECK,
                     id == WeakCmdBySpeed ? BST_CHECKED : BST_UNCHECKED, 0);
        show_heat_map(*s);
        return 0;
      }
      if (id == IDCANCEL) {
        // Hiding keeps the state and the chosen settings for the next weak_window_open, and the
        // WM_SHOWWINDOW it causes lets the frame store the window's place. WM_CLOSE does the same.
        ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    }
    case WM_NOTIFY:
      on_list_notify(*s, *reinterpret_cast<const NMHDR*>(lparam));
      break;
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

// weak_window_handle may throw, for instance when set_categories copies the selected id.
// ui_procedure_boundary stands between it and the system, because an exception must not pass
// through the system's window code.
LRESULT CALLBACK weak_window_procedure(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return weak_window_handle(window, message, wparam, lparam); });
}

}  // namespace

HWND weak_window_create(const WeakWindowConfig& config) noexcept {
  // Has to come first: the keyboard view is created during WM_CREATE, while tool_window_create is
  // still running.
  if (!keyboard_view_register_class(config.instance)) return nullptr;
  const ToolWindowClass window_class{kWeakWindowClassName, weak_window_procedure, kCreatedWidth,
                                     kCreatedHeight};
  return tool_window_create(config.instance, window_class, config.owner, message_text(MsgWeakTitle),
                            &config);
}

void weak_window_set_layout(HWND window, const KeyboardLayout* layout) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageSetLayout, 0, reinterpret_cast<LPARAM>(layout));
}

void weak_window_set_categories(HWND window, const char* const* set_ids, const char* const* names,
                                int count) noexcept {
  if (state_of(window) == nullptr) return;
  // May live on the stack because SendMessageW does not return before the strings have been
  // copied.
  const CategoryList list{set_ids, names, count};
  SendMessageW(window, kMessageSetCategories, 0, reinterpret_cast<LPARAM>(&list));
}

// set_id is only compared with the known ids and not kept, so the caller may free it afterwards.
void weak_window_open(HWND window, const char* set_id) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageOpen, 0, reinterpret_cast<LPARAM>(set_id));
}

// A hidden window is left alone, since opening it runs the analysis anyway.
void weak_window_refresh_if_visible(HWND window) noexcept {
  if (state_of(window) == nullptr) return;
  SendMessageW(window, kMessageRefreshIfVisible, 0, 0);
}

HWND weak_window_key_history(HWND window) noexcept {
  const WeakWindowState* s = state_of(window);
  return s != nullptr ? s->key_history : nullptr;
}

// Returns a copy of the handles. The controls still belong to the window, so the handles are of no
// use once it is destroyed.
WeakWindowControls weak_window_controls(HWND window) noexcept {
  const WeakWindowState* s = state_of(window);
  return s != nullptr ? s->controls : WeakWindowControls{};
}
