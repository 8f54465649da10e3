// The Key History window: its controls, the figures it keeps per selection
// of sessions, and its procedure.
#include "tools/key_history_window.h"

#include <algorithm>
#include <new>

#include "messages/messages.h"
#include "tools/chart.h"
#include "tools/key_history_plot.h"
#include "tools/tool_layout.h"
#include "tools/tool_window.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// Shows one key's history as a chart or a table, in a window that owns its state from WM_NCCREATE
// to WM_NCDESTROY. The public functions send messages rather than post them, so a request need
// only live for the call. Showing and following both end in show_item, which sums the sessions
// only when their selection has changed and otherwise takes the new item from the kept buckets; a
// refresh drops those. Closing merely hides the window, so the buckets and the choice of chart or
// table last until it is destroyed.
constexpr int kClientWidth = 660;
constexpr int kClientHeight = 420;

enum : UINT {
  kMessageShow = WM_APP + 1,    // lparam: const KeyHistoryRequest*
  kMessageFollow = WM_APP + 2,  // lparam: const KeyHistoryRequest*
  kMessageRefresh = WM_APP + 3,
};

struct KeyHistoryWindowState {
  explicit KeyHistoryWindowState(const KeyHistoryWindowConfig& c) noexcept : config(c) {}
  KeyHistoryWindowConfig config;
  KeyHistoryWindowControls controls{};
  // The figures of the last selection of sessions, and which one it was.
  bool has_buckets = false;
  // The request the buckets were summed for, meaningful only while has_buckets is true. Its item
  // may differ from the one on show, as only the selection is compared.
  KeyHistoryRequest kept;
  KeyHistoryBuckets buckets;
  KeyHistoryRequest shown;
  std::string text;  // the shown picture's text alternative
};

// Checks the window's class before reading its state, so that the public functions do nothing for
// a window of another class.
KeyHistoryWindowState* state_of(HWND window) noexcept {
  return ui_window_state_of_class<KeyHistoryWindowState>(window, kKeyHistoryWindowClassName);
}

int S(int value) noexcept {
  return ui_scale(value);
}

// The same sessions: the same set, input method and period (a period that
// ends now moved on by less than ten minutes).
bool same_selection(const KeyHistoryRequest& a, const KeyHistoryRequest& b) noexcept {
  // Taken as larger minus smaller, so a clock set back counts too. For a period of 7 days a move
  // of 599 seconds keeps the figures and 600 sums them afresh; for all time (0 days) the clock
  // does not matter.
  const std::int64_t moved = a.now > b.now ? a.now - b.now : b.now - a.now;
  return a.every_set == b.every_set && a.set_id == b.set_id && a.every_input == b.every_input &&
         a.input_method == b.input_method && a.days == b.days && (a.days == 0 || moved < 600);
}

// The positions given here are placeholders until layout runs. On false, WM_CREATE returns -1 and
// the creation of the window fails; the children made so far are destroyed with it.
bool create_controls(HWND w, KeyHistoryWindowState& s) noexcept {
  KeyHistoryWindowControls& c = s.controls;
  const HFONT font = s.config.ui_font;
  c.window = w;
  c.heading =
      ui_create_control(w, L"STATIC", "", SS_NOPREFIX | SS_ENDELLIPSIS, 0, font, 0, 0, 10, 10);
  c.as_table = ui_create_control(w, L"BUTTON", message_text(MsgPictureAsTable),
                                 BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, KeyHistoryCmdAsTable,
                                 font, 0, 0, 10, 10);
  c.chart = ui_create_control(w, kChartClassName, "", 0, 0, nullptr, 0, 0, 10, 10);
  c.table = ui_create_control(
      w, L"EDIT", "",
      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, font,
      0, 0, 10, 10);
  for (HWND control : {c.heading, c.as_table, c.chart, c.table}) {
    if (control == nullptr) return false;
  }
  // A count of 1 repeats this one distance, in dialog units, across the whole line, so the
  // tab-separated cells line up.
  const int stop = 56;  // the table's columns at tab stops
  SendMessageW(c.table, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  // The chart comes first, in keeping with the button's unchecked start.
  ShowWindow(c.table, SW_HIDE);
  return true;
}

void layout(HWND w, const KeyHistoryWindowState& s) noexcept {
  const KeyHistoryWindowControls& c = s.controls;
  const int width = S(kClientWidth);
  const int height = S(kClientHeight);
  tool_set_client_size(w, width, height);
  // The button is fitted first because the heading gets what it leaves. Unscaled, a button 90 wide
  // starts at 554 and the heading runs from 16 to 542, with 12 between them.
  const int toggle = tool_fit_button(c.as_table, s.config.ui_font, 90);
  tool_place(c.as_table, width - S(16) - toggle, S(8), toggle, S(26));
  tool_place(c.heading, S(16), S(12), width - S(16) - toggle - S(28), S(20));
  // Chart and table share one rectangle, as only one of them is visible at a time.
  for (HWND picture : {c.chart, c.table}) {
    tool_place(picture, S(16), S(42), width - S(32), height - S(42) - S(14));
  }
}

// The button's check is the only record of the view. show_item fills both controls every time, so
// switching needs no new figures.
void show_table(const KeyHistoryWindowState& s) noexcept {
  const bool table = SendMessageW(s.controls.as_table, BM_GETCHECK, 0, 0) == BST_CHECKED;
  ShowWindow(s.controls.chart, table ? SW_HIDE : SW_SHOWNA);
  ShowWindow(s.controls.table, table ? SW_SHOWNA : SW_HIDE);
}

// Sums the request's sessions unless they are the kept ones, then draws its
// item.
void show_item(KeyHistoryWindowState& s, const KeyHistoryRequest& request) {
  const KeyHistoryBucket bucket = key_history_bucket_for(request.days);
  if (!s.has_buckets || !same_selection(s.kept, request)) {
    // Cleared before the buckets are written, so that a collection that fails or throws leaves
    // nothing to be taken for kept figures; the next request sums again.
    s.has_buckets = false;
    WeakQuery query;
    // Null stands for every set or input method. The pointers borrow the request's strings, which
    // outlive the query.
    query.set_id = request.every_set ? nullptr : request.set_id.c_str();
    query.input_method = request.every_input ? nullptr : request.input_method.c_str();
    query.days = request.days;
    query.now = request.now;
    if (s.config.store != nullptr &&
        key_history_collect(s.config.store, &query, bucket, &s.buckets) == StatusOk) {
      // Set only after a new sum, not on a match, so the ten minutes count from the summing and
      // small steps cannot stretch them.
      s.kept = request;
      s.has_buckets = true;
    }
  }
  s.shown = request;
  const std::vector<KeyHistoryPoint> points =
      s.has_buckets ? key_history_series(s.buckets, request.item) : std::vector<KeyHistoryPoint>{};
  Plot plot = key_history_plot(points, bucket, request.item_text, request.typed_as_text);
  // With nothing chosen, the hint to choose replaces the no-data text; it shows as long as the
  // plot has no panels.
  if (request.item.item.empty()) plot.empty_text = message_text(MsgKeyHistoryChoose);
  chart_set_plot(s.controls.chart, plot);
  ui_set_text_utf8(s.controls.heading, key_history_heading(request.item_text, bucket).c_str());
  s.text = plot.text_alternative;
  ui_set_text_utf8(s.controls.table, s.text.c_str());
}

LRESULT key_history_handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    if (!ui_bind_state_from_config<KeyHistoryWindowState, KeyHistoryWindowConfig>(window, lparam)) {
      return FALSE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    ui_free_state<KeyHistoryWindowState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE has bound the state;
  // they find null here and get the default handling.
  KeyHistoryWindowState* s = ui_window_state<KeyHistoryWindowState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      if (!create_controls(window, *s)) return -1;
      layout(window, *s);
      return 0;
    case kMessageShow: {
      show_item(*s, *reinterpret_cast<const KeyHistoryRequest*>(lparam));
      // Read before the window is presented, which changes it. The focus moves to the button only
      // on opening, so a later request does not pull it out of the table.
      const bool was_visible = IsWindowVisible(window) != 0;
      tool_window_present(window, s->config.owner);
      if (!was_visible) SetFocus(s->controls.as_table);
      return 0;
    }
    case kMessageFollow:
      // A hidden window skips the summing; the next show brings its own request.
      if (IsWindowVisible(window))
        show_item(*s, *reinterpret_cast<const KeyHistoryRequest*>(lparam));
      return 0;
    case kMessageRefresh:
      s->has_buckets = false;
      // The flag alone forces a new sum; the empty buckets also release what the old ones held.
      // The picture on show stays until the next item.
      s->buckets = KeyHistoryBuckets{};
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == KeyHistoryCmdAsTable && HIWORD(wparam) == BN_CLICKED) {
        show_table(*s);
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      tool_window_on_minmax_info(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_CLOSE:
      // DefWindowProcW would destroy the window on WM_CLOSE, and the kept figures with it.
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// No exception may pass into Windows, and show_item can throw when memory runs out, so the handler
// runs inside the boundary.
LRESULT CALLBACK key_history_procedure(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return key_history_handle(window, message, wparam, lparam); });
}

}  // namespace

HWND key_history_window_create(const KeyHistoryWindowConfig& config) noexcept {
  // The chart's class must exist before the window does, because WM_CREATE already creates a chart
  // control.
  if (!chart_register(config.instance)) return nullptr;
  const ToolWindowClass window_class{kKeyHistoryWindowClassName, key_history_procedure,
                                     kClientWidth, kClientHeight};
  return tool_window_create(config.instance, window_class, config.owner,
                            message_text(MsgKeyHistoryTitle), &config);
}

void key_history_window_show(HWND window, const KeyHistoryRequest& request) noexcept {
  if (state_of(window) != nullptr) {
    SendMessageW(window, kMessageShow, 0, reinterpret_cast<LPARAM>(&request));
  }
}

void key_history_window_follow(HWND window, const KeyHistoryRequest& request) noexcept {
  if (state_of(window) != nullptr) {
    SendMessageW(window, kMessageFollow, 0, reinterpret_cast<LPARAM>(&request));
  }
}

void key_history_window_refresh(HWND window) noexcept {
  if (state_of(window) != nullptr) SendMessageW(window, kMessageRefresh, 0, 0);
}

KeyHistoryWindowControls key_history_window_controls(HWND window) noexcept {
  const KeyHistoryWindowState* s = state_of(window);
  return s != nullptr ? s->controls : KeyHistoryWindowControls{};
}
