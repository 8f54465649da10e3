// The TCKeyboard window class: renders the keyboard into a cached bitmap that
// is redone only when what is shown or the width changes, and then, while
// typing, only around the keys whose light changed.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "app/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/keyboard_hint.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

constexpr int kRenderHeight = 206;  // at 96 DPI: keys plus the hint band
constexpr int kHintBand = 26;

constexpr COLORREF kLevelColors[4] = {
    RGB(230, 230, 230),  // 0 not enough data
    RGB(143, 209, 143),  // 1 strong
    RGB(250, 214, 102),  // 2 needs practice
    RGB(240, 120, 110),  // 3 weak
};
constexpr MessageId kLevelMessages[4] = {99, 96, 97, 98};

constexpr COLORREF kFingerColors[kFingerCount] = {
    RGB(245, 158, 158), RGB(250, 199, 128), RGB(247, 235, 133),
    RGB(163, 222, 148), RGB(209, 209, 209), RGB(140, 209, 245),
    RGB(179, 184, 250), RGB(219, 173, 242), RGB(245, 168, 219),
};
constexpr COLORREF kUnknownFingerColor = RGB(209, 209, 209);
constexpr COLORREF kLeftShiftLit = RGB(245, 158, 158);
constexpr COLORREF kRightShiftLit = RGB(245, 168, 219);
constexpr COLORREF kOutline = RGB(140, 140, 140);
constexpr COLORREF kOutlineLit = RGB(26, 26, 26);
constexpr COLORREF kText = RGB(38, 38, 38);
constexpr COLORREF kTextDimmed = RGB(115, 115, 115);
constexpr COLORREF kModifierLevelFill = RGB(204, 204, 204);
constexpr COLORREF kCornerText = RGB(51, 51, 51);
constexpr COLORREF kSwatchFrame = RGB(128, 128, 128);

KeyboardViewState* state_of(HWND window) {
  return reinterpret_cast<KeyboardViewState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void mark_dirty(HWND window, KeyboardViewState* st) {
  st->dirty = 1;
  InvalidateRect(window, nullptr, FALSE);
}

void free_key_texts(KeyboardViewState* st) {
  for (wchar_t*& text : st->key_texts) {
    std::free(text);
    text = nullptr;
  }
}

COLORREF toward_white(COLORREF c, double t) {
  auto channel = [t](int v) { return static_cast<BYTE>(v + (255 - v) * t); };
  return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

COLORREF finger_color(int finger) {
  return finger >= 0 && finger < kFingerCount ? kFingerColors[finger] : kUnknownFingerColor;
}

COLORREF level_color(int level) {
  return kLevelColors[level >= 0 && level < 4 ? level : 0];
}

struct KeyColors {
  COLORREF fill;
  COLORREF outline;
  int outline_width;
  COLORREF text;
};

KeyColors key_colors(const KeyboardViewState* st, int index, bool lit) {
  const LayoutKey& key = st->layout->keys[index];
  const bool character = key.kind == KeyKindCharacter;
  if (st->levels_mode) {
    const bool typing = character || key.kind == KeyKindSpace;
    const COLORREF fill =
        !typing ? kModifierLevelFill : level_color(st->has_levels ? st->key_levels[index] : 0);
    return {fill, kOutline, 1, kText};
  }
  const COLORREF base = finger_color(key.finger);
  if (st->highlight_key < 0 && st->shift_key < 0) {
    return {toward_white(base, character ? 0.45 : 0.75), kOutline, 1, kText};
  }
  if (lit) {
    COLORREF fill = base;
    if (key.kind == KeyKindLeftShift) fill = kLeftShiftLit;
    if (key.kind == KeyKindRightShift) fill = kRightShiftLit;
    return {fill, kOutlineLit, ui_scale(2) + 1, kText};
  }
  return {toward_white(base, character ? 0.7 : 0.85), kOutline, 1, kTextDimmed};
}

HFONT caption_font(float scale, double factor, bool bold) {
  return CreateFontW(-static_cast<int>(scale * factor), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     CLEARTYPE_QUALITY, 0, L"Segoe UI");
}

// The caption fonts of one rendering, sized from its scale and created only
// when a key drawn needs them (a partial rendering needs few).
class RenderFonts {
 public:
  enum Kind { Large, LargeBold, Medium, MediumBold, Small, SmallBold, Corner, kKinds };
  explicit RenderFonts(float scale) : scale_(scale) {}
  RenderFonts(const RenderFonts&) = delete;
  RenderFonts& operator=(const RenderFonts&) = delete;
  ~RenderFonts() {
    for (HFONT f : fonts_) {
      if (f != nullptr) DeleteObject(f);
    }
  }
  HFONT get(Kind kind) {
    static constexpr double kFactor[kKinds] = {0.36, 0.36, 0.28, 0.28, 0.26, 0.26, 0.22};
    if (fonts_[kind] == nullptr) {
      fonts_[kind] = caption_font(scale_, kFactor[kind],
                                  kind == LargeBold || kind == MediumBold || kind == SmallBold);
    }
    return fonts_[kind];
  }

 private:
  float scale_;
  HFONT fonts_[kKinds] = {};
};

// Captions are at most 11 bytes of UTF-8.
void draw_caption(HDC dc, const char* utf8, RECT rect, HFONT font) {
  if (utf8[0] == '\0') return;
  wchar_t text[kLayoutLabelSize + 1];
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, kLayoutLabelSize + 1);
  if (n <= 1) return;
  SelectGuard select(dc, font);
  DrawTextW(dc, text, n - 1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

RECT key_rect(const LayoutKey& key, const KeyboardViewGeometry& g) {
  const float s = g.scale;
  return RECT{g.left + static_cast<int>(key.x * s) + 2, static_cast<int>(key.row * s) + 3,
              g.left + static_cast<int>((key.x + key.width) * s) - 2,
              static_cast<int>((key.row + 1) * s) - 1};
}

// Everything a key can paint: its rectangle plus half the widest outline.
RECT key_paint_area(const LayoutKey& key, const KeyboardViewGeometry& g) {
  RECT r = key_rect(key, g);
  const int margin = ui_scale(2) + 2;
  InflateRect(&r, margin, margin);
  return r;
}

RECT hint_band(const KeyboardLayout* layout, const KeyboardViewGeometry& g, int width, int height) {
  return RECT{0, static_cast<int>(g.scale * layout->height), width, height};
}

void draw_key(HDC dc, const KeyboardViewState* st, int i, const KeyboardViewGeometry& g,
              RenderFonts& fonts) {
  const LayoutKey& key = st->layout->keys[i];
  const float s = g.scale;
  const bool lit = !st->levels_mode && (i == st->highlight_key || i == st->shift_key);
  const RECT r = key_rect(key, g);
  const KeyColors colors = key_colors(st, i, lit);
  {
    const int corner_radius = static_cast<int>(s * 0.24f);
    SolidBrush fill(colors.fill);
    SolidPen outline(colors.outline_width, colors.outline);
    SelectGuard select_brush(dc, fill.handle);
    SelectGuard select_pen(dc, outline.handle);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner_radius, corner_radius);
  }
  SetTextColor(dc, colors.text);
  if (key.shifted_label[0] != '\0') {
    const int middle = (r.top + r.bottom) / 2;
    HFONT font = fonts.get(lit ? RenderFonts::MediumBold : RenderFonts::Medium);
    draw_caption(dc, key.shifted_label, RECT{r.left, r.top, r.right, middle}, font);
    draw_caption(dc, key.label, RECT{r.left, middle, r.right, r.bottom}, font);
  } else if (key.label[0] != '\0') {
    const bool character = key.kind == KeyKindCharacter;
    const RenderFonts::Kind kind = character ? (lit ? RenderFonts::LargeBold : RenderFonts::Large)
                                             : (lit ? RenderFonts::SmallBold : RenderFonts::Small);
    draw_caption(dc, key.label, r, fonts.get(kind));
  }
  if (key.home_mark) {
    const int centre = (r.left + r.right) / 2;
    const int half = static_cast<int>(s * 0.12f);
    const int top = r.bottom - static_cast<int>(s * 0.14f);
    SolidBrush ink(colors.text);
    const RECT bar{centre - half, top, centre + half, top + ui_scale(2)};
    FillRect(dc, &bar, ink.get());
  }
  if (st->levels_mode && st->key_texts[i] != nullptr) {
    SelectGuard select(dc, fonts.get(RenderFonts::Corner));
    SetTextColor(dc, kCornerText);
    RECT text_rect{r.left, static_cast<int>(key.row * s) + 4, r.right - 3, r.bottom};
    DrawTextW(dc, st->key_texts[i], -1, &text_rect,
              DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void draw_hint_and_legend(HDC dc, KeyboardViewState* st, const KeyboardViewGeometry& g) {
  const KeyboardLayout* layout = st->layout;
  const float s = g.scale;
  if (st->hint_font == nullptr) st->hint_font = ui_create_font(ui_faces_japanese_ui, 13, 0);
  SelectGuard select_hint(dc, st->hint_font);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const int hint_y = static_cast<int>(s * layout->height) + ui_scale(6) + 1;
  if (st->hint_text != nullptr) {
    TextOutW(dc, g.left + 2, hint_y, st->hint_text, static_cast<int>(std::wcslen(st->hint_text)));
  }
  if (!st->levels_mode || !st->show_legend) return;
  const int order[4] = {1, 2, 3, 0};
  UiWideString texts[4];
  int text_widths[4] = {};
  const int swatch = ui_scale(12);
  const int gap = ui_scale(4);
  const int spacing = ui_scale(14);
  int total = 0;
  for (int e = 0; e < 4; ++e) {
    texts[e] = ui_utf16_from_utf8(message_text(kLevelMessages[order[e]]));
    SIZE size{};
    if (texts[e]) {
      GetTextExtentPoint32W(dc, texts[e].get(), static_cast<int>(std::wcslen(texts[e].get())),
                            &size);
    }
    text_widths[e] = size.cx;
    total += swatch + gap + size.cx + (e > 0 ? spacing : 0);
  }
  int x = g.left + static_cast<int>(s * layout->width) - total;
  SolidBrush frame(kSwatchFrame);
  for (int e = 0; e < 4; ++e) {
    const RECT box{x, hint_y + ui_scale(3), x + swatch, hint_y + ui_scale(3) + swatch};
    SolidBrush fill(kLevelColors[order[e]]);
    FillRect(dc, &box, fill.get());
    FrameRect(dc, &box, frame.get());
    x += swatch + gap;
    if (texts[e]) {
      TextOutW(dc, x, hint_y, texts[e].get(), static_cast<int>(std::wcslen(texts[e].get())));
    }
    x += text_widths[e] + spacing;
  }
}

// Renders the view into `dc`. With a clip region only what lies in it is
// redone: the background there and every key whose paint area touches it, in
// key order, so the pixels come out as in a full rendering.
void render(HDC dc, KeyboardViewState* st, int width, int height, HRGN clip) {
  if (clip != nullptr) SelectClipRgn(dc, clip);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const KeyboardLayout* layout = st->layout;
  if (layout != nullptr) {
    const KeyboardViewGeometry g = keyboard_view_geometry(layout, width);
    RenderFonts fonts(g.scale);
    SetBkMode(dc, TRANSPARENT);
    const int count = std::min<int>(layout->key_count, kKeyboardViewMaxKeys);
    for (int i = 0; i < count; ++i) {
      const RECT area = key_paint_area(layout->keys[i], g);
      if (clip != nullptr && !RectVisible(dc, &area)) continue;
      draw_key(dc, st, i, g, fonts);
    }
    const RECT band = hint_band(layout, g, width, height);
    if (clip == nullptr || RectVisible(dc, &band)) draw_hint_and_legend(dc, st, g);
  }
  if (clip != nullptr) SelectClipRgn(dc, nullptr);
  st->rendered_highlight_key = st->highlight_key;
  st->rendered_shift_key = st->shift_key;
  st->full_render = 0;
}

// While typing only the next key, its Shift key and the hint change: the
// region to redo is the old and new lit keys plus the hint band.
HRGN changed_region(const KeyboardViewState* st, int width, int height) {
  const KeyboardLayout* layout = st->layout;
  const KeyboardViewGeometry g = keyboard_view_geometry(layout, width);
  const RECT band = hint_band(layout, g, width, height);
  HRGN region = CreateRectRgnIndirect(&band);
  if (region == nullptr) return nullptr;
  const int keys[4] = {st->rendered_highlight_key, st->rendered_shift_key, st->highlight_key,
                       st->shift_key};
  for (int k : keys) {
    if (k < 0 || k >= layout->key_count || k >= kKeyboardViewMaxKeys) continue;
    const RECT area = key_paint_area(layout->keys[k], g);
    HRGN key_region = CreateRectRgnIndirect(&area);
    if (key_region == nullptr) {
      DeleteObject(region);
      return nullptr;
    }
    CombineRgn(region, region, key_region, RGN_OR);
    DeleteObject(key_region);
  }
  return region;
}

void paint(HWND window, KeyboardViewState* st) {
  PaintGuard painting(window);
  RECT client{};
  GetClientRect(window, &client);
  const int width = std::max<int>(1, client.right);
  const int height = ui_scale(kRenderHeight);
  MemoryDc buffer(painting.dc);
  if (buffer.dc == nullptr) return;
  if (st->cache_bitmap == nullptr || st->cache_width != width) {
    if (st->cache_bitmap != nullptr) DeleteObject(st->cache_bitmap);
    st->cache_bitmap = CreateCompatibleBitmap(painting.dc, width, height);
    if (st->cache_bitmap == nullptr) return;
    st->cache_width = width;
    st->full_render = 1;
    st->dirty = 1;
  }
  SelectGuard select(buffer.dc, st->cache_bitmap);
  if (st->dirty) {
    HRGN clip =
        (st->full_render || st->layout == nullptr) ? nullptr : changed_region(st, width, height);
    render(buffer.dc, st, width, height, clip);
    if (clip != nullptr) DeleteObject(clip);
    st->dirty = 0;
  }
  BitBlt(painting.dc, 0, 0, width, std::min<int>(client.bottom, height), buffer.dc, 0, 0, SRCCOPY);
  if (client.bottom > height) {
    const RECT below{0, height, client.right, client.bottom};
    FillRect(painting.dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  }
}

LRESULT CALLBACK keyboard_view_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  KeyboardViewState* st = state_of(window);
  switch (msg) {
    case WM_NCCREATE: {
      auto* state = static_cast<KeyboardViewState*>(std::calloc(1, sizeof(KeyboardViewState)));
      if (state == nullptr) return FALSE;
      state->layout = keyboard_layout_get(LayoutJis);
      state->highlight_key = -1;
      state->shift_key = -1;
      state->dirty = 1;
      state->full_render = 1;
      state->rendered_highlight_key = -1;
      state->rendered_shift_key = -1;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      return DefWindowProcW(window, msg, wp, lp);
    }
    case WM_NCDESTROY:
      if (st != nullptr) {
        free_key_texts(st);
        std::free(st->hint_text);
        if (st->cache_bitmap != nullptr) DeleteObject(st->cache_bitmap);
        if (st->hint_font != nullptr) DeleteObject(st->hint_font);
        std::free(st);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      }
      return DefWindowProcW(window, msg, wp, lp);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (st == nullptr) break;
      paint(window, st);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace

bool keyboard_view_register_class(HINSTANCE instance) noexcept {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = keyboard_view_procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kKeyboardViewClass;
  return RegisterClassExW(&wc) != 0;
}

KeyboardViewGeometry keyboard_view_geometry(const KeyboardLayout* layout,
                                            int client_width) noexcept {
  if (layout == nullptr || layout->width <= 0 || layout->height <= 0) return {0.0f, 0};
  const float w = static_cast<float>(client_width);
  const float h = static_cast<float>(ui_scale(kRenderHeight));
  const float s = std::min((w - 2) / layout->width,
                           (h - static_cast<float>(ui_scale(kHintBand)) - 2) / layout->height);
  return {s, static_cast<int>((w - s * layout->width) * 0.5f)};
}

void keyboard_view_set_layout(HWND window, const KeyboardLayout* layout) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || layout == nullptr || layout == st->layout) return;
  st->layout = layout;
  st->levels_mode = 0;
  st->has_levels = 0;
  st->highlight_key = -1;
  st->shift_key = -1;
  free_key_texts(st);
  st->full_render = 1;
  mark_dirty(window, st);
}

void keyboard_view_set_hint(HWND window, const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  UiWideString hint = ui_utf16_from_utf8(hint_utf8);
  if (!hint) return;  // left out when it cannot be converted
  const wchar_t* current = st->hint_text != nullptr ? st->hint_text : L"";
  if (std::wcscmp(current, hint.get()) == 0) return;
  std::free(st->hint_text);
  st->hint_text = hint.release();
  mark_dirty(window, st);
}

void keyboard_view_show_next_key(HWND window, std::uint32_t code_point) noexcept {
  keyboard_view_show_next_key_with_hint(window, code_point, nullptr);
}

void keyboard_view_show_next_key_with_hint(HWND window, std::uint32_t code_point,
                                           const char* hint_utf8) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr) return;
  const KeyboardNextKey next = keyboard_next_key(st->layout, code_point);
  if (st->levels_mode || next.highlight_key != st->highlight_key ||
      next.shift_key != st->shift_key) {
    // Lighting the first key or the last one off changes every key's colour.
    const bool was_lit = st->highlight_key >= 0 || st->shift_key >= 0;
    const bool lit = next.highlight_key >= 0 || next.shift_key >= 0;
    if (st->levels_mode || was_lit != lit) st->full_render = 1;
    st->levels_mode = 0;
    st->highlight_key = next.highlight_key;
    st->shift_key = next.shift_key;
    mark_dirty(window, st);
  }
  // Setting the key's own hint first and the caller's after it would change
  // the hint twice and repaint a view that ends up as it was.
  keyboard_view_set_hint(window, hint_utf8 != nullptr ? hint_utf8 : next.hint.c_str());
}

void keyboard_view_show_levels(HWND window, const std::uint8_t* levels, const char* const* texts,
                               int show_legend) noexcept {
  KeyboardViewState* st = state_of(window);
  if (st == nullptr || st->layout == nullptr) return;
  const int n = std::min<int>(st->layout->key_count, kKeyboardViewMaxKeys);
  st->has_levels = levels != nullptr;
  if (levels != nullptr) std::copy(levels, levels + n, st->key_levels);
  free_key_texts(st);
  if (texts != nullptr) {
    for (int i = 0; i < n; ++i) {
      if (texts[i] != nullptr) st->key_texts[i] = ui_utf16_from_utf8(texts[i]).release();
    }
  }
  st->levels_mode = 1;
  st->highlight_key = -1;
  st->shift_key = -1;
  st->show_legend = show_legend ? 1 : 0;
  st->full_render = 1;
  mark_dirty(window, st);
}
