// The TCKeySetRow window class: cells of keys with confidence bars, painted
// through a memory bitmap so that a new lesson's figures never flicker.
#include "widgets/key_set_row.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "widgets/gdi_guard.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// At 96 DPI: a cell, the caption's part of it, the bar.
constexpr int kCellWidth = 26;
// These sizes are in 96 DPI units and pass through ui_scale where they are used.
// key_set_row_height and paint both use kCellHeight, so the height a caller reserves matches what
// is drawn.
constexpr int kCellHeight = 34;
constexpr int kCaptionHeight = 22;
constexpr int kBarHeight = 5;
constexpr int kFontHeight = 16;

constexpr COLORREF kIncludedFill = RGB(255, 255, 255);
constexpr COLORREF kLockedFill = RGB(232, 232, 232);
constexpr COLORREF kFocusFill = RGB(255, 230, 102);  // the exercise's current-character colour
constexpr COLORREF kOutline = RGB(150, 150, 150);
constexpr COLORREF kFocusOutline = RGB(26, 26, 26);
constexpr COLORREF kText = RGB(26, 26, 26);
constexpr COLORREF kLockedText = RGB(150, 150, 150);
constexpr COLORREF kBarTrack = RGB(215, 215, 215);
constexpr COLORREF kBarLearned = RGB(60, 160, 80);
constexpr COLORREF kBarLearning = RGB(235, 150, 40);

// One window's state, made on WM_NCCREATE and freed on WM_NCDESTROY. The first count entries of
// keys are the ones shown, and font stays null until the first paint creates it.
struct RowState {
  KeySetRowKey keys[kKeySetRowMaxKeys];
  int count = 0;
  HFONT font = nullptr;
};

RowState* state_of(HWND window) {
  return ui_window_state<RowState>(window);
}

// A window narrower than a cell still gets one cell per line, which also keeps the divisions by
// this result in paint and key_set_row_height away from zero.
int cells_per_line(int width) {
  return std::max(1, width / ui_scale(kCellWidth));
}

void fill(HDC dc, const RECT& r, COLORREF color) {
  SolidBrush brush(color);
  FillRect(dc, &r, brush.get());
}

// FrameRect draws a border one pixel wide, so a thicker outline is built from nested rectangles,
// each a pixel further in.
void frame(HDC dc, const RECT& r, COLORREF color, int thickness) {
  for (int i = 0; i < thickness; ++i) {
    const RECT inner{r.left + i, r.top + i, r.right - i, r.bottom - i};
    SolidBrush brush(color);
    FrameRect(dc, &inner, brush.get());
  }
}

void draw_cell(HDC dc, const RowState& st, const KeySetRowKey& k, RECT cell) {
  const int pad = ui_scale(2);
  RECT box{cell.left + pad, cell.top + pad, cell.right - pad, cell.bottom - pad};
  // Being locked wins over focus for the fill, while the outline on the next line looks at focus
  // alone: a locked focus key is grey inside the thick dark frame.
  fill(dc, box, !k.included ? kLockedFill : k.focus ? kFocusFill : kIncludedFill);
  frame(dc, box, k.focus ? kFocusOutline : kOutline, k.focus ? ui_scale(2) : 1);
  wchar_t caption[3] = {};
  // Characters above U+FFFF need a UTF-16 surrogate pair. U+1F600 leaves 0xF600 after the
  // subtraction, which gives 0xD83D and 0xDE00. The third element of caption stays zero as the
  // terminator DrawTextW needs for length -1.
  if (k.key >= 0x10000) {
    caption[0] = static_cast<wchar_t>(0xD800 + ((k.key - 0x10000) >> 10));
    caption[1] = static_cast<wchar_t>(0xDC00 + ((k.key - 0x10000) & 0x3FF));
  } else {
    // A space would leave the caption blank, so the open box symbol U+2423 stands for it.
    caption[0] = static_cast<wchar_t>(k.key == ' ' ? 0x2423 : k.key);
  }
  RECT text{box.left, box.top, box.right, box.top + ui_scale(kCaptionHeight)};
  SetTextColor(dc, k.included ? kText : kLockedText);
  SetBkMode(dc, TRANSPARENT);
  SelectGuard select(dc, st.font);
  // Without DT_NOPREFIX an ampersand key would be taken as an underline mark and vanish from its
  // caption.
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!k.included) return;
  const int margin = ui_scale(4);
  RECT track{box.left + margin, box.bottom - margin - ui_scale(kBarHeight), box.right - margin,
             box.bottom - margin};
  fill(dc, track, kBarTrack);
  // Confidence may go past 1, so it is clamped to keep the bar inside its track. At 96 DPI the
  // track is 26 - 4 - 8 = 14 pixels wide, and a confidence of 0.5 fills 7 of them. A share that
  // rounds down to no pixels draws no bar.
  const float share = std::clamp(k.confidence, 0.0f, 1.0f);
  RECT bar = track;
  bar.right = track.left + static_cast<int>(static_cast<float>(track.right - track.left) * share);
  if (bar.right > bar.left) fill(dc, bar, k.learned ? kBarLearned : kBarLearning);
}

void paint(HWND window, RowState& st) {
  PaintGuard painting(window);
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  MemoryDc memory(painting.dc);
  GdiObject bitmap(CreateCompatibleBitmap(painting.dc, client.right, client.bottom));
  if (memory.dc == nullptr || bitmap.handle == nullptr) return;
  // Declared after the bitmap, so it is destroyed first: GDI does not delete a bitmap that is
  // still selected into a DC.
  SelectGuard select(memory.dc, bitmap.handle);
  FillRect(memory.dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (st.font == nullptr) st.font = ui_create_font(ui_faces_japanese_ui, ui_scale(kFontHeight), 0);
  const int per_line = cells_per_line(client.right);
  const int w = ui_scale(kCellWidth), h = ui_scale(kCellHeight);
  for (int i = 0; i < st.count; ++i) {
    // Cells run left to right, then down. With 7 per line, index 9 lands in column 2 of the second
    // line, at x = 52 and y = 34 at 96 DPI.
    const int x = (i % per_line) * w, y = (i / per_line) * h;
    draw_cell(memory.dc, st, st.keys[i], RECT{x, y, x + w, y + h});
  }
  BitBlt(painting.dc, 0, 0, client.right, client.bottom, memory.dc, 0, 0, SRCCOPY);
}

LRESULT handle(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  RowState* st = state_of(window);
  switch (msg) {
    case WM_NCCREATE: {
      ui_bind_state(window, std::make_unique<RowState>());
      break;
    }
    case WM_NCDESTROY:
      if (st != nullptr) {
        if (st->font != nullptr) DeleteObject(st->font);
        ui_free_state<RowState>(window);
      }
      break;
    case WM_ERASEBKGND:
      // Claims the background as erased; paint fills the whole client area itself, and a separate
      // erase would show as flicker.
      return 1;
    case WM_SIZE:
      // The width decides where cells wrap, so a resize can move every cell and not just uncover
      // new ones.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      if (st == nullptr) break;
      paint(window, *st);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

// Windows calls this directly and it is noexcept, so an exception from handle, such as a failed
// allocation on WM_NCCREATE, has to be dealt with inside the boundary.
LRESULT CALLBACK key_set_row_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return ui_procedure_boundary(window, msg, wp, lp, [&] { return handle(window, msg, wp, lp); });
}

// Compares field by field, since memcmp would also look at the padding bytes of the struct.
// Confidence must match exactly, so the smallest change counts as a new list.
bool same_keys(const RowState& st, const KeySetRowKey* keys, int count) {
  if (count != st.count) return false;
  for (int i = 0; i < count; ++i) {
    const KeySetRowKey& a = st.keys[i];
    const KeySetRowKey& b = keys[i];
    if (a.key != b.key || a.confidence != b.confidence || a.included != b.included ||
        a.learned != b.learned || a.focus != b.focus)
      return false;
  }
  return true;
}

}  // namespace

bool key_set_row_register_class(HINSTANCE instance) noexcept {
  return ui_register_class(instance, kKeySetRowClass, key_set_row_procedure, 0, nullptr, false);
}

void key_set_row_set_keys(HWND window, const KeySetRowKey* keys, int count) noexcept {
  RowState* st = state_of(window);
  if (st == nullptr) return;
  // A null list becomes an empty one, and the clamp keeps the copy below within the fixed array.
  count = keys == nullptr ? 0 : std::clamp(count, 0, kKeySetRowMaxKeys);
  if (same_keys(*st, keys, count)) return;
  std::copy(keys, keys + count, st->keys);
  st->count = count;
  InvalidateRect(window, nullptr, FALSE);
}

int key_set_row_keys(HWND window, KeySetRowKey* out, int capacity) noexcept {
  const RowState* st = state_of(window);
  if (st == nullptr) return 0;
  // The return value is the full count even when capacity cut the copy short, so a caller can tell
  // that some keys were left out.
  if (out != nullptr) std::copy(st->keys, st->keys + std::min(capacity, st->count), out);
  return st->count;
}

int key_set_row_height(int count, int width) noexcept {
  if (count <= 0) return 0;
  const int per_line = cells_per_line(width);
  // Rounds up to whole lines: 10 keys in 200 pixels at 96 DPI fit 7 per line, so (10 + 6) / 7 = 2
  // lines, 68 pixels.
  return ((count + per_line - 1) / per_line) * ui_scale(kCellHeight);
}
