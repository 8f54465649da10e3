// The TCKeyboard window class: keeps the rendering in a cached bitmap, redoes
// only the keys whose light changed, and shows a change at once.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "keyboard/keyboard_hint.h"
#include "widgets/accessible.h"
#include "widgets/gdi_guard.h"
#include "widgets/keyboard_view.h"
#include "widgets/keyboard_view_render.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

KeyboardViewState* state_of(HWND window) {
  return ui_window_state<KeyboardViewState>(window);
}

// Taking the array by reference keeps its length in the type, so the loop covers every entry. Each
// pointer is nulled after the free, so calling this again does no harm.
void free_texts(wchar_t* (&texts)[kKeyboardViewMaxKeys]) {
  for (wchar_t*& text : texts) {
    std::free(text);
    text = nullptr;
  }
}

void free_key_texts(KeyboardViewState* st) {
  free_texts(st->key_texts);
}

void free_finger_texts(KeyboardViewState* st) {
  for (wchar_t*& text : st->finger_texts) {
    std::free(text);
    text = nullptr;
  }
}

// Clears show_kana along with the strings, so the flag does not outlive the legends.
// keyboard_view_set_kana_legends reads the old flag before calling this.
void free_kana_legends(KeyboardViewState* st) {
  free_texts(st->kana_legends);
  free_texts(st->kana_shifted_legends);
  st->show_kana = 0;
}

struct ClientSize {
  int width;
  int height;
};

// The rendering covers the whole client area.
ClientSize client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // A minimised or collapsed window has an empty client area. At least one pixel each way keeps
  // the cache bitmap a real colour bitmap, as CreateCompatibleBitmap answers a zero size with a
  // monochrome one.
  return {std::max<int>(1, client.right), std::max<int>(1, client.bottom)};
}

// The DC's original bitmap goes back in first, because DeleteObject fails on a bitmap that is
// still selected. The DC itself stays for the next bitmap; WM_NCDESTROY deletes it.
void free_cache(KeyboardViewState* st) {
  if (st->cache_dc != nullptr && st->cache_dc_original != nullptr) {
    SelectObject(st->cache_dc, st->cache_dc_original);
  }
  st->cache_dc_original = nullptr;
  if (st->cache_bitmap != nullptr) DeleteObject(st->cache_bitmap);
  st->cache_bitmap = nullptr;
}

// The cache of the client size in its memory DC, made when missing or of
// another size (a new one has to be rendered whole). The DC is kept: making
// one for every keystroke costs more than the drawing.
bool ensure_cache(KeyboardViewState* st, HDC window_dc, ClientSize size) {
  if (st->cache_dc == nullptr) st->cache_dc = CreateCompatibleDC(nullptr);
  if (st->cache_dc == nullptr) return false;
  if (st->cache_bitmap != nullptr && st->cache_width == size.width &&
      st->cache_height == size.height)
    return true;
  free_cache(st);
  // Made from the window's DC and not from cache_dc: a new memory DC holds a monochrome bitmap,
  // and a bitmap compatible with it would be monochrome too.
  st->cache_bitmap = CreateCompatibleBitmap(window_dc, size.width, size.height);
  if (st->cache_bitmap == nullptr) return false;
  st->cache_dc_original = SelectObject(st->cache_dc, st->cache_bitmap);
  st->cache_width = size.width;
  st->cache_height = size.height;
  // The new bitmap has undefined contents, so a rendering limited to the changed keys would leave
  // the rest as garbage. Both flags are needed: dirty makes paint render, full_render makes it
  // cover everything.
  st->full_render = 1;
  st->dirty = 1;
  return true;
}

// Shows what changed since the last rendering. While the view is visible and
// its cache fits the window, the change is rendered into the cache (only
// around the keys whose light moved, unless everything changed) and copied to
// the window right away: a paint cycle costs far more under some systems than
// the drawing. Otherwise the window is invalidated and WM_PAINT renders.
void refresh(HWND window, KeyboardViewState* st) {
  if (!st->dirty) return;
  const ClientSize size = client_size(window);
  const int width = size.width;
  const int height = size.height;
  // There is no cache before the first WM_PAINT, and after a resize it has the wrong size. In
  // these cases dirty stays set, so the paint that follows does the rendering through
  // ensure_cache.
  if (st->cache_bitmap == nullptr || st->cache_width != width || st->cache_height != height ||
      !IsWindowVisible(window)) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  WindowDc screen(window);
  if (screen.dc == nullptr || st->cache_dc == nullptr) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  // A null clip means the whole view is rendered. Otherwise the region covers what moved since the
  // last rendering, and this function owns it and deletes it below.
  HRGN clip = (st->full_render || st->layout == nullptr)
                  ? nullptr
                  : keyboard_view_changed_region(st, width, height);
  keyboard_view_render(st->cache_dc, st, width, height, clip);
  st->dirty = 0;
  ++st->direct_updates;
  // The copy is narrowed to the bounding box of the region, cut to the client area. The clip
  // selected into the window DC then keeps pixels inside the box but outside the region untouched.
  RECT box{0, 0, width, height};
  if (clip != nullptr) {
    SelectClipRgn(screen.dc, clip);
    RECT region_box{};
    GetRgnBox(clip, &region_box);
    IntersectRect(&box, &box, &region_box);
  }
  BitBlt(screen.dc, box.left, box.top, box.right - box.left, box.bottom - box.top, st->cache_dc,
         box.left, box.top, SRCCOPY);
  if (clip != nullptr) {
    // SelectClipRgn works on a copy of the region, so the region can be deleted here. Passing null
    // takes the clip off the DC again.
    SelectClipRgn(screen.dc, nullptr);
    DeleteObject(clip);
  }
}

void mark_dirty(KeyboardViewState* st) {
  st->dirty = 1;
}

// Sets the hint line without showing it yet; false when it is unchanged. The
// hint (the next key and its finger) is also what screen readers read.
bool set_hint(HWND window, KeyboardViewState* st, const char* hint_utf8) {
  UiWideString hint = ui_utf16_from_utf8(hint_utf8);
  if (!hint) return false;  // left out when it cannot be converted
  // No hint and an empty hint count as the same text, so setting "" on a new window changes
  // nothing and repaints nothing.
  const wchar_t* current = st->hint_text != nullptr ? st->hint_text : L"";
  if (std::wcscmp(current, hint.get()) == 0) return false;
  std::free(st->hint_text);
  st->hint_text = hint.release();
  mark_dirty(st);
  // Announced after the new text is stored, because a screen reader that reacts reads the value
  // back through accessible_hint.
  accessible_value_changed(window);
  return true;
}

// Returns a copy of the text, so the result stays valid when set_hint later frees the stored
// string.
std::wstring accessible_hint(HWND window) {
  const KeyboardViewState* st = state_of(window);
  return st != nullptr && st->hint_text != nullptr ? std::wstring(st->hint_text) : std::wstring();
}

// Finger mode with `highlight` and `shift` (either -1) lit.
void light_keys(KeyboardViewState* st, int highlight, int shift) {
  // With nothing changed, dirty is left as it was, and the refresh that the callers make
  // afterwards can return at once.
  if (!st->levels_mode && highlight == st->highlight_key && shift == st->shift_key) return;
  // Lighting the first key or the last one off changes every key's colour.
  const bool was_lit = st->highlight_key >= 0 || st->shift_key >= 0;
  const bool lit = highlight >= 0 || shift >= 0;
  // Going from key 12 to key 13 keeps the view lit, so a partial rendering is enough. Going from
  // -1 to 12, or leaving level mode, changes the look of all the keys and needs a full one.
  if (st->levels_mode || was_lit != lit) st->full_render = 1;
  if (st->levels_mode) free_finger_texts(st);
  st->levels_mode = 0;
  st->highlight_key = highlight;
  st->shift_key = shift;
  mark_dirty(st);
}

void paint(HWND window, KeyboardViewState* st) {
  PaintGuard painting(window);
  const ClientSize size = client_size(window);
  const int width = size.width;
  const int height = size.height;
  // If the cache cannot be made, nothing is copied and dirty keeps its value, so a later paint can
  // still render the change.
  if (!ensure_cache(st, painting.dc, size)) return;
  // Rendering happens here only for changes that refresh could not show at once. A window that was
  // merely uncovered is served from the cache.
  if (st->dirty) {
    HRGN clip = (st->full_render || st->layout == nullptr)
                    ? nullptr
                    : keyboard_view_changed_region(st, width, height);
    keyboard_view_render(st->cache_dc, st, width, height, clip);
    if (clip != nullptr) DeleteObject(clip);
    st->dirty = 0;
  }
  // Only the invalid rectangle is copied; the cache has the client's size, so the same coordinates
  // serve for source and destination.
  const RECT& r = painting.ps.rcPaint;
  BitBlt(painting.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, st->cache_dc, r.left,
         r.top, SRCCOPY);
}

// Runs through the procedure's boundary like every window procedure: making
// the state on WM_NCCREATE can run out of memory, which refuses the window.
LRESULT keyboard_view_handle(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  KeyboardViewState* st = state_of(window);
  switch (msg) {
    case WM_NCCREATE: {
      // KeyboardViewState has no initialisers of its own. make_unique value-initialises it, so the
      // pointers start null and the flags and counts zero, which the free functions and the checks
      // for null rely on.
      auto state = std::make_unique<KeyboardViewState>();
      state->layout = keyboard_layout_get(LayoutJis);
      // Zero is a valid key index, so "no key" has to be set to -1 explicitly, here and for the
      // two rendered_ fields.
      state->highlight_key = -1;
      state->shift_key = -1;
      state->dirty = 1;
      state->full_render = 1;
      state->rendered_highlight_key = -1;
      state->rendered_shift_key = -1;
      ui_bind_state(window, std::move(state));
      // DefWindowProcW must handle this message too: its result tells Windows whether creation
      // goes on.
      return DefWindowProcW(window, msg, wp, lp);
    }
    case WM_NCDESTROY:
      if (st != nullptr) {
        free_key_texts(st);
        free_kana_legends(st);
        free_finger_texts(st);
        std::free(st->hint_text);
        // free_cache needs cache_dc to take the bitmap out, so it comes before DeleteDC. The state
        // itself goes last, after everything it owns.
        free_cache(st);
        if (st->cache_dc != nullptr) DeleteDC(st->cache_dc);
        if (st->hint_font != nullptr) DeleteObject(st->hint_font);
        keyboard_view_free_fonts(st);
        ui_free_state<KeyboardViewState>(window);
      }
      return DefWindowProcW(window, msg, wp, lp);
    case WM_ERASEBKGND:
      // The cache covers the whole client area, so erasing first would add nothing but a flash of
      // background.
      return 1;
    case WM_SIZE:
      if (st != nullptr) {
        st->full_render = 1;
        mark_dirty(st);
        // Invalidates instead of calling refresh: the cache no longer fits the new size, and
        // ensure_cache replaces it during the paint.
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT:
      if (st == nullptr) break;
      paint(window, st);
      return 0;
    case WM_GETOBJECT:
      // Screen readers meet the keyboard as one read-only graphic whose value is the hint line,
      // not as separate keys.
      return accessible_get_object(
          window, wp, lp, {ROLE_SYSTEM_GRAPHIC, STATE_SYSTEM_READONLY, accessible_hint, nullptr});
    default:
      break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

LRESULT CALLBACK keyboard_view_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return ui_procedure_boundary(window, msg, wp, lp,
                               [&] { return keyboard_view_handle(window, msg, wp, lp); });
}

}  // namespace

bool keyboard_view_register_class(HINSTANCE instance) noexcept {
  return ui_register_class(instance, kKeyboardViewClass, keyboard_view_procedure, 0, nullptr,
                           false);
}

// The smaller of the two scales wins, with 2 pixels kept free in each direction. For a layout of
// 15 by 5 units, a client of 802 by 226 and a band of 24, the width allows 53.3 and the height 200
// / 5 = 40. The scale is 40, the keys take 600 pixels, and left is (802 - 600) / 2 = 101. A client
// too small for the band gives scale 0, not a negative one.
KeyboardViewGeometry keyboard_view_geometry(const KeyboardLayout* layout, int client_width,
                                            int client_height, int hint_band) noexcept {
  if (layout == nullptr || layout->width <= 0 || layout->height <= 0) return {0.0f, 0};
  const float w = static_cast<float>(client_width);
  const float h = static_cast<float>(client_height);
  const float s = std::max(
      0.0f,
      std::min((w - 2) / layout->width, (h - static_cast<float>(hint_band) - 2) / layout->height));
  return {s, static_cast<int>((w - s * layout->width) * 0.5f)};
}

// The index is checked against both key_count and kKeyboardViewMaxKeys, since the per-key arrays
// of the state end at the latter. When this returns false, out is left untouched.
bool keyboard_view_key_bounds(HWND window, int index, RECT* out) noexcept {
  const KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr || out == nullptr || index < 0 ||
      index >= st->layout->key_count || index >= kKeyboardViewMaxKeys) {
    return false;
  }
  RECT client{};
  GetClientRect(window, &client);
  *out = keyboard_view_key_rect(st->layout->keys[index],
                                keyboard_view_state_geometry(st, client.right, client.bottom));
  return true;
}

// Tests the same rectangles that keyboard_view_key_bounds reports, so the two agree. PtInRect
// leaves out the right and bottom edges, and where rectangles overlap the lowest index wins.
int keyboard_view_key_at(HWND window, int x, int y) noexcept {
  const KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return -1;
  RECT client{};
  GetClientRect(window, &client);
  const KeyboardViewGeometry g = keyboard_view_state_geometry(st, client.right, client.bottom);
  const POINT p{x, y};
  for (int i = 0; i < st->layout->key_count && i < kKeyboardViewMaxKeys; ++i) {
    const RECT r = keyboard_view_key_rect(st->layout->keys[i], g);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

int keyboard_view_hint_band(int text_size) noexcept {
  const int percent = text_size > 0 ? text_size : 100;
  // The hint font's line is about 1.3 times its character height.
  const int line = ui_scale(kKeyboardViewHintFont * percent * 13 / 1000);
  // Small text sizes keep the usual band. A larger size grows it, which leaves less height for the
  // keys in keyboard_view_geometry.
  return std::max(ui_scale(kKeyboardViewHintBand), line + ui_scale(10));
}

void keyboard_view_set_scheme(HWND window, const ColorScheme* scheme) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  st->scheme = scheme;  // the same scheme may hold new colours: drawn again
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_set_text_size(HWND window, int percent) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->text_size == percent) return;
  st->text_size = percent;
  // The font was made for the old size. Dropping it lets the next rendering create one that fits,
  // and the null pointer prevents a second delete on WM_NCDESTROY.
  if (st->hint_font != nullptr) DeleteObject(st->hint_font);
  st->hint_font = nullptr;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

// Sizes from ui_scale depend on the DPI in force, so the new DPI has to be set before this call.
// Both the hint font and the caption fonts are dropped, as refresh may render straight away.
void keyboard_view_dpi_changed(HWND window) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  if (st->hint_font != nullptr) DeleteObject(st->hint_font);
  st->hint_font = nullptr;
  keyboard_view_free_fonts(st);
  st->font_scale = 0;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_set_layout(HWND window, const KeyboardLayout* layout) noexcept {
  KeyboardViewState* st = state_of(window);
  // Layouts are compared by address, and the pointer is kept without a copy, so the layout must
  // outlive its use here.
  if (st == nullptr || layout == nullptr || layout == st->layout) return;
  st->layout = layout;
  st->levels_mode = 0;
  // Levels, highlights, texts, legends and marks are all tied to the old layout: an index would
  // name a different key in the new one. They are cleared before refresh can draw with the new
  // layout.
  st->has_levels = 0;
  st->highlight_key = -1;
  st->shift_key = -1;
  free_key_texts(st);
  free_kana_legends(st);
  free_finger_texts(st);
  st->has_marks = 0;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_set_marked_keys(HWND window, const std::uint8_t* marked) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return;
  const int n = std::min<int>(st->layout->key_count, kKeyboardViewMaxKeys);
  // Starts all zero, so entries past the layout's last key are cleared when the array is stored.
  // The caller's array must hold at least n entries.
  std::uint8_t next[kKeyboardViewMaxKeys] = {};
  if (marked != nullptr) std::copy(marked, marked + n, next);
  // Null and an array of zeros differ: null turns the marks off and greys nothing, while all zeros
  // means no key is in use. That is why the flag is compared along with the marks.
  const int has = marked != nullptr ? 1 : 0;
  if (has == st->has_marks && std::equal(next, next + n, st->key_marked)) return;
  std::copy(next, next + kKeyboardViewMaxKeys, st->key_marked);
  st->has_marks = has;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_set_hint(HWND window, const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  if (set_hint(window, st, hint_utf8)) refresh(window, st);
}

void keyboard_view_show_next_key(HWND window, std::uint32_t code_point) noexcept {
  keyboard_view_show_next_key_with_hint(window, code_point, nullptr);
}

void keyboard_view_show_next_key_with_hint(HWND window, std::uint32_t code_point,
                                           const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  const KeyboardNextKey next = keyboard_next_key(st->layout, code_point);
  // Neither this nor set_hint draws; they mark the state dirty, and the single refresh below shows
  // the key and its hint together, or does nothing if both are unchanged.
  light_keys(st, next.highlight_key, next.shift_key);
  // The key and the caller's hint are shown in one go: setting the key's own
  // hint first would change the hint twice and redo a view that ends as it was.
  set_hint(window, st, hint_utf8 != nullptr ? hint_utf8 : next.hint.c_str());
  refresh(window, st);
}

void keyboard_view_show_key(HWND window, int key_index, int with_shift,
                            const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return;
  const KeyboardLayout* layout = st->layout;
  // An index out of range is treated as no key, so the view goes dark instead of keeping the
  // previous key lit. This also guards the layout->keys[key_index] accesses below.
  const bool valid =
      key_index >= 0 && key_index < std::min<int>(layout->key_count, kKeyboardViewMaxKeys);
  const int highlight = valid ? key_index : -1;
  // The Shift key is chosen by the finger that types the key, so that the other hand holds it.
  const int shift = valid && with_shift
                        ? keyboard_layout_shift_key_for(layout, layout->keys[key_index].finger)
                        : -1;
  light_keys(st, highlight, shift);
  if (hint_utf8 != nullptr) {
    set_hint(window, st, hint_utf8);
  } else {
    // The hint of the character the key types in that Shift state.
    const LayoutKey* key = valid ? &layout->keys[key_index] : nullptr;
    const std::uint32_t cp =
        key == nullptr ? 0 : (with_shift ? key->shifted_code_point : key->code_point);
    const KeyboardNextKey next = keyboard_next_key(layout, cp);
    // The lookup goes from the character back to a key, which need not be the key asked for. If it
    // finds another one, its hint would name the wrong key, so the line is left empty.
    set_hint(window, st, next.highlight_key == highlight ? next.hint.c_str() : "");
  }
  refresh(window, st);
}

const wchar_t* keyboard_view_hint_text(HWND window) noexcept {
  const KeyboardViewState* st = state_of(window);
  return st != nullptr && st->hint_text != nullptr ? st->hint_text : L"";
}

// The key is found by its label "BS", so a layout that labels it differently has no Backspace key
// as far as this view is concerned.
int keyboard_view_backspace_key(const KeyboardLayout* layout) noexcept {
  if (layout == nullptr) return -1;
  for (int i = 0; i < layout->key_count; ++i) {
    if (std::strcmp(layout->keys[i].label, "BS") == 0) return i;
  }
  return -1;
}

void keyboard_view_show_backspace(HWND window, const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  // Null becomes "" here because keyboard_view_show_key takes null as a request for the key's own
  // hint. A layout without the key gives -1, which lights nothing but still shows the hint.
  keyboard_view_show_key(window, keyboard_view_backspace_key(st->layout), 0,
                         hint_utf8 != nullptr ? hint_utf8 : "");
}

void keyboard_view_set_kana_legends(HWND window, const char* const* legends_utf8,
                                    const char* const* shifted_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return;
  // Read before the old legends are freed, since that resets show_kana. Turning legends off has to
  // redraw as well, and only this value tells that there were any.
  const bool was_shown = st->show_kana != 0;
  free_kana_legends(st);
  const int n = std::min<int>(st->layout->key_count, kKeyboardViewMaxKeys);
  for (int i = 0; i < n; ++i) {
    // Empty strings are stored as null, so a set of nothing but empty legends leaves show_kana at
    // 0 and counts as turned off.
    if (legends_utf8 != nullptr && legends_utf8[i] != nullptr && legends_utf8[i][0] != '\0') {
      st->kana_legends[i] = ui_utf16_from_utf8(legends_utf8[i]).release();
    }
    if (shifted_utf8 != nullptr && shifted_utf8[i] != nullptr && shifted_utf8[i][0] != '\0') {
      st->kana_shifted_legends[i] = ui_utf16_from_utf8(shifted_utf8[i]).release();
    }
    if (st->kana_legends[i] != nullptr || st->kana_shifted_legends[i] != nullptr) st->show_kana = 1;
  }
  // With no legends before or after, the picture is the same and the full rendering is skipped.
  if (!was_shown && !st->show_kana) return;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_set_finger_texts(HWND window, const char* const* texts) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  free_finger_texts(st);
  // A null array skips the loop, leaving the texts cleared above. Otherwise kFingerCount entries
  // are read, so the caller's array must be that long.
  for (int f = 0; texts != nullptr && f < kFingerCount; ++f) {
    if (texts[f] != nullptr && texts[f][0] != '\0')
      st->finger_texts[f] = ui_utf16_from_utf8(texts[f]).release();
  }
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}

void keyboard_view_show_levels(HWND window, const std::uint8_t* levels, const char* const* texts,
                               int show_legend) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return;
  const int n = std::min<int>(st->layout->key_count, kKeyboardViewMaxKeys);
  // With null levels the old values stay in key_levels, so has_levels must be checked before they
  // are used.
  st->has_levels = levels != nullptr;
  if (levels != nullptr) std::copy(levels, levels + n, st->key_levels);
  // The old counts are freed even when texts is null, so numbers from an earlier run do not stay
  // on the keys.
  free_key_texts(st);
  if (texts != nullptr) {
    for (int i = 0; i < n; ++i) {
      if (texts[i] != nullptr) st->key_texts[i] = ui_utf16_from_utf8(texts[i]).release();
    }
  }
  st->levels_mode = 1;
  // Level mode lights no key. Both indices are reset so that the state does not carry an old
  // highlight; light_keys renders everything on the way back to finger mode.
  st->highlight_key = -1;
  st->shift_key = -1;
  st->show_legend = show_legend ? 1 : 0;
  st->full_render = 1;
  mark_dirty(st);
  refresh(window, st);
}
