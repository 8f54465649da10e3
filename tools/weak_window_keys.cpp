// Choosing a character of the Weak Spots window for its history: a row of
// the character list, or a key of the heat map by mouse or with the arrow
// keys, Enter and Space; and the Key History window the choice is shown in.
#include "tools/weak_window_state.h"

#include <commctrl.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/text.h"
#include "keyboard/keyboard_layout.h"
#include "tools/key_history_window.h"
#include "widgets/keyboard_view.h"

namespace {

// The id, together with the procedure, names the subclass, so attaching and removing must both use
// this value.
constexpr UINT_PTR kHeatMapSubclass = 1;

// Searching from -1 starts before the first row, so row 0 can be found. A row beyond s.rows counts
// as no selection, which lets callers index s.rows with any result that is not -1.
int selected_row(const WeakWindowState& s) noexcept {
  const int row = static_cast<int>(
      SendMessageW(s.controls.chars, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return row >= 0 && static_cast<std::size_t>(row) < s.rows.size() ? row : -1;
}

// The list allows one selected row, so selecting this one drops the previous. The list notifies
// its parent of the change before the call returns.
void select_row(const WeakWindowState& s, int row) noexcept {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(s.controls.chars, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
  SendMessageW(s.controls.chars, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// The sessions of the analysis shown.
KeyHistoryRequest request_of(const WeakWindowState& s) {
  // Only the filters are filled in here; each caller adds the character and its texts.
  KeyHistoryRequest r;
  r.every_set = s.query_every_set;
  r.set_id = s.query_set;
  // A null filter means every input method: the flag carries that, and the empty string keeps null
  // from being assigned.
  const char* input = weak_input_filter(s.input);
  r.every_input = input == nullptr;
  r.input_method = input != nullptr ? input : "";
  r.days = s.days;
  r.now = s.query_now;
  return r;
}

// A character (of typed text, or a romaji or kana key) with its usual
// wrong key.
void set_character(KeyHistoryRequest& r, KeyHistoryGroup group, std::uint32_t code_point,
                   std::uint32_t typed_as) {
  r.item.group = group;
  r.item.item = {code_point};
  r.item_text = character_display_text(code_point);
  // Zero means no usual wrong key. Both wrong-key fields are then left untouched, so `r` must come
  // fresh from request_of.
  if (typed_as != 0) {
    r.item.typed_as = {typed_as};
    r.typed_as_text = character_display_text(typed_as);
  }
}

// row.kana decides which array row.index belongs to, analysis.chars or analysis.kana; the same
// number means a different entry in each.
KeyHistoryRequest request_for_row(const WeakWindowState& s, const WeakRow& row) {
  KeyHistoryRequest r = request_of(s);
  if (!row.kana) {
    const CharStat& c = s.analysis.chars[row.index];
    set_character(r, KeyHistoryChars, c.code_point, c.typed_as);
    return r;
  }
  const KanaStat& k = s.analysis.kana[row.index];
  r.item.group = KeyHistoryKana;
  // A kana unit is text that may hold several code points, so it is split here instead of going
  // through set_character, which takes exactly one.
  r.item.item = text_code_points(k.unit);
  r.item_text = k.unit;
  if (k.typed_as[0] != '\0') {
    r.item.typed_as = text_code_points(k.typed_as);
    r.typed_as_text = k.typed_as;
  }
  return r;
}

// The choice is stored before any window is needed, so it is remembered even when none is open or
// creating one fails. With `open` false an existing window follows the choice, but none is
// created.
void present(WeakWindowState& s, const KeyHistoryRequest& request, bool open) {
  s.chosen = request;
  s.has_chosen = true;
  // A reference, so that a window created below is kept in the state for later choices.
  HWND& window = s.key_history;
  if (window == nullptr && open) {
    const KeyHistoryWindowConfig config{s.config.instance, s.controls.window, s.config.store,
                                        s.config.ui_font};
    window = key_history_window_create(config);
  }
  if (window == nullptr) return;
  if (open) {
    key_history_window_show(window, request);
  } else {
    key_history_window_follow(window, request);
  }
}

// The characters a key of the heat map stands for: what it types without
// and with Shift, and on the JIS keyboard its kana.
std::vector<std::uint32_t> key_characters(const WeakWindowState& s, int index) {
  const KeyboardLayout* layout = weak_window_shown_layout(s);
  std::vector<std::uint32_t> out;
  if (layout == nullptr || index < 0 || index >= layout->key_count) return out;
  const LayoutKey& key = layout->keys[index];
  // The order matters: request_for_key takes the first character that matches, so the unshifted
  // one is preferred.
  for (std::uint32_t c : {key.code_point, key.shifted_code_point}) {
    if (c != 0) out.push_back(c);
  }
  // The legends are indexed by key position on the JIS layout, so they are read only when that
  // very layout is shown.
  if (layout == keyboard_layout_get(LayoutJis)) {
    const WeakKanaLegends legends = weak_window_kana_legends();
    for (const char* legend : {legends.plain[static_cast<std::size_t>(index)],
                               legends.shifted[static_cast<std::size_t>(index)]}) {
      if (legend == nullptr || legend[0] == '\0') continue;
      const std::vector<std::uint32_t> cps = text_code_points(legend);
      if (!cps.empty()) out.push_back(cps[0]);
    }
  }
  return out;
}

// Key `index` as a row of the list (its first character that has one), or
// as a romaji or kana key of the analysis; false when it was not typed.
bool request_for_key(WeakWindowState& s, int index, KeyHistoryRequest* out) {
  // Two passes: every character of the key is tried against the list before any is looked up among
  // the analysis's keys. A shifted character with a row therefore wins over an unshifted one
  // without. `out` is written only when true is returned.
  const std::vector<std::uint32_t> characters = key_characters(s, index);
  for (std::uint32_t c : characters) {
    for (std::size_t row = 0; row < s.rows.size(); ++row) {
      const WeakRow& r = s.rows[row];
      // Kana rows must be skipped before the comparison, because their index does not refer to
      // analysis.chars.
      if (r.kana || s.analysis.chars[r.index].code_point != c) continue;
      // Keeps the list's selection in step with the heat map; a match in the second pass leaves
      // the selection alone.
      select_row(s, static_cast<int>(row));
      *out = request_for_row(s, r);
      return true;
    }
  }
  for (std::uint32_t c : characters) {
    if (const CharStat* key = weak_analysis_find_key(&s.analysis, c)) {
      *out = request_of(s);
      set_character(*out, KeyHistoryKeys, key->code_point, key->typed_as);
      return true;
    }
  }
  return false;
}

// The key next to `from` in a direction: the nearest centre among the keys
// that lie that way (a row up or down, or along the row).
int neighbour(const KeyboardLayout& layout, int from, int dx, int dy) noexcept {
  // With no valid starting key, any direction leads to key 0.
  if (from < 0 || from >= layout.key_count) return 0;
  const LayoutKey& k = layout.keys[from];
  const float x = k.x + k.width / 2;
  // Starting from the key itself means that at an edge, where nothing lies that way, the position
  // stays put.
  int best = from;
  float best_distance = 1e9f;
  for (int i = 0; i < layout.key_count; ++i) {
    const LayoutKey& c = layout.keys[i];
    const float cx = c.x + c.width / 2;
    // Along a row the product is positive only for centres on the side asked for, which also rules
    // out the key itself: with dx = -1, a centre 1.5 left gives -1.5 * -1 > 0.
    const bool that_way =
        dy != 0 ? c.row == k.row + static_cast<float>(dy) : c.row == k.row && (cx - x) * dx > 0;
    if (!that_way) continue;
    const float distance = std::fabs(cx - x);
    // Strictly less, so a tie keeps the lower index: from centre 2.0, centres 1.5 and 2.5 in the
    // next row are both 0.5 away and the earlier key wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// DrawFocusRect inverts pixels, and a second call over the same place erases the rectangle, so
// this runs once after the keyboard has painted itself.
void draw_focus(HWND view, const WeakWindowState& s) noexcept {
  RECT r{};
  if (GetFocus() != view || !keyboard_view_key_bounds(view, s.heat_key, &r)) return;
  InflateRect(&r, 2, 2);
  const HDC dc = GetDC(view);
  if (dc == nullptr) return;
  DrawFocusRect(dc, &r);
  ReleaseDC(view, dc);
}

// True means the key was used and goes no further. Enter and Space open the history window; arrows
// only move the position and let an open window follow, even when an edge stops the move.
bool on_heat_key(HWND view, WeakWindowState& s, WPARAM key) noexcept {
  const KeyboardLayout* layout = weak_window_shown_layout(s);
  if (layout == nullptr) return false;
  int to = s.heat_key;
  switch (key) {
    case VK_LEFT:
      to = neighbour(*layout, s.heat_key, -1, 0);
      break;
    case VK_RIGHT:
      to = neighbour(*layout, s.heat_key, 1, 0);
      break;
    case VK_UP:
      to = neighbour(*layout, s.heat_key, 0, -1);
      break;
    case VK_DOWN:
      to = neighbour(*layout, s.heat_key, 0, 1);
      break;
    case VK_RETURN:
    case VK_SPACE:
      weak_window_key_chosen_on_map(s, s.heat_key, true);
      return true;
    default:
      return false;
  }
  s.heat_key = to;
  InvalidateRect(view, nullptr, FALSE);
  weak_window_key_chosen_on_map(s, to, false);
  return true;
}

LRESULT CALLBACK heat_map_procedure(HWND view, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR data) noexcept {
  // The pointer given when the subclass was attached; the state must live as long as the view.
  auto& s = *reinterpret_cast<WeakWindowState*>(data);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The casts to short keep the sign of coordinates, which can be negative.
      const int key = keyboard_view_key_at(view, static_cast<short>(LOWORD(lparam)),
                                           static_cast<short>(HIWORD(lparam)));
      // Focus is taken even when the click misses every key. It comes before heat_key is set
      // because WM_SETFOCUS arrives during this call and may set heat_key to 0.
      SetFocus(view);
      if (key < 0) break;
      s.heat_key = key;
      InvalidateRect(view, nullptr, FALSE);
      weak_window_key_chosen_on_map(s, key, true);
      return 0;
    }
    case WM_GETDLGCODE: {
      // Without these codes dialog navigation would use the arrows to move between controls. Enter
      // is claimed only for its own key-down message, so Tab and Escape keep their dialog meaning.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const auto* msg = reinterpret_cast<const MSG*>(lparam);
      if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN:
      if (on_heat_key(view, s, wparam)) return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (message == WM_SETFOCUS && s.heat_key < 0) s.heat_key = 0;
      // Repainting on both gain and loss makes the focus rectangle appear and disappear.
      InvalidateRect(view, nullptr, FALSE);
      break;
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(view, message, wparam, lparam);
      draw_focus(view, s);
      return result;
    }
    case WM_NCDESTROY:
      // The subclass is removed at the window's last message, which is still passed on below.
      RemoveWindowSubclass(view, heat_map_procedure, kHeatMapSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(view, message, wparam, lparam);
}

}  // namespace

// Does nothing without a selected row, so the earlier choice stands. Building the request
// allocates, and the exception must be caught here because the function is noexcept.
void weak_window_key_chosen_in_list(WeakWindowState& s, bool open) noexcept {
  const int row = selected_row(s);
  if (row < 0) return;
  try {
    present(s, request_for_row(s, s.rows[static_cast<std::size_t>(row)]), open);
  } catch (const std::bad_alloc&) {
    // The Key History window keeps what it shows.
  }
}

void weak_window_key_chosen_on_map(WeakWindowState& s, int key_index, bool open) noexcept {
  try {
    KeyHistoryRequest request;
    // A key that was not typed leaves both the stored choice and the history window as they were.
    if (request_for_key(s, key_index, &request)) present(s, request, open);
  } catch (const std::bad_alloc&) {
    // The Key History window keeps what it shows.
  }
}

void weak_window_attach_heat_map(WeakWindowState& s) noexcept {
  HWND view = s.controls.keyboard;
  // The view is created without WS_TABSTOP; adding it lets Tab reach the heat map.
  SetWindowLongPtrW(view, GWL_STYLE, GetWindowLongPtrW(view, GWL_STYLE) | WS_TABSTOP);
  SetWindowSubclass(view, heat_map_procedure, kHeatMapSubclass, reinterpret_cast<DWORD_PTR>(&s));
}

// Keeps the chosen character while taking the filters and time from the current state. The wrong
// key is carried over from the choice, not looked up again in the new analysis.
void weak_window_keys_refreshed(WeakWindowState& s) noexcept {
  if (s.key_history == nullptr || !s.has_chosen) return;
  try {
    KeyHistoryRequest request = request_of(s);
    request.item = s.chosen.item;
    request.item_text = s.chosen.item_text;
    request.typed_as_text = s.chosen.typed_as_text;
    key_history_window_refresh(s.key_history);
    present(s, request, false);
  } catch (const std::bad_alloc&) {
    // The Key History window keeps what it shows.
  }
}
