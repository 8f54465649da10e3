// Rendering of the TCKeyboard view: finger or level colours per key, Latin
// captions with the kana legends beside them, per-key counts, the hint line.
#include "widgets/keyboard_view_paint.h"

#include <algorithm>
#include <cwchar>

#include "messages/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"

namespace {

constexpr COLORREF kLevelColors[4] = {
    RGB(230, 230, 230),  // 0 not enough data
    RGB(143, 209, 143),  // 1 strong
    RGB(250, 214, 102),  // 2 needs practice
    RGB(240, 120, 110),  // 3 weak
};
constexpr MessageId kLevelMessages[4] = {MsgWeakLevelNotEnoughData, MsgWeakLevelStrong,
                                         MsgWeakLevelNeedsPractice, MsgWeakLevelWeak};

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
constexpr COLORREF kCountText = RGB(20, 20, 20);
constexpr COLORREF kSwatchFrame = RGB(128, 128, 128);
constexpr COLORREF kUnmarkedFill = RGB(238, 238, 238);  // a key not yet in the lessons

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
  if (st->has_marks && character && !st->key_marked[index] && !lit) {
    return {kUnmarkedFill, kOutline, 1, kTextDimmed};
  }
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

enum FontKind {
  FontLarge,
  FontLargeBold,
  FontMedium,
  FontMediumBold,
  FontSmall,
  FontSmallBold,
  FontCount,  // per-key counts in level mode
  FontKana,
  FontKanaBold,
  FontKanaSmall,     // shifted (small) kana
  FontCountRegular,  // a count too wide for its key in bold
  FontCountSmall,    // and too wide even then ("100%")
};
static_assert(FontCountSmall + 1 == kKeyboardViewFontKinds);

// The caption fonts of the current scale, made when a key drawn first needs
// them and kept until the scale changes: a rendering while typing redoes two
// or three keys, and realising a font costs more than drawing them.
HFONT font_of(KeyboardViewState* st, float scale, FontKind kind) {
  static constexpr double kFactor[kKeyboardViewFontKinds] = {0.36, 0.36, 0.28, 0.28, 0.26, 0.26,
                                                             0.40, 0.31, 0.31, 0.25, 0.40, 0.30};
  if (st->font_scale != scale) {
    keyboard_view_free_fonts(st);
    st->font_scale = scale;
  }
  if (st->fonts[kind] == nullptr) {
    const bool bold = kind == FontLargeBold || kind == FontMediumBold || kind == FontSmallBold ||
                      kind == FontCount || kind == FontKanaBold || kind == FontCountSmall;
    const bool kana = kind == FontKana || kind == FontKanaBold || kind == FontKanaSmall;
    int height = static_cast<int>(scale * kFactor[kind]);
    // Counts are read at a glance after a run: never smaller than the UI
    // font, unless the text would not fit its key otherwise.
    if (kind == FontCount || kind == FontCountRegular) height = std::max(height, ui_scale(14));
    const wchar_t* face = kana ? ui_choose_face(ui_faces_japanese_ui) : L"Segoe UI";
    st->fonts[kind] = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  CLEARTYPE_QUALITY, 0, face);
  }
  return st->fonts[kind];
}

void draw_text(HDC dc, const wchar_t* text, RECT rect, HFONT font, UINT align) {
  if (text == nullptr || text[0] == L'\0') return;
  SelectGuard select(dc, font);
  DrawTextW(dc, text, -1, &rect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

// Captions are at most 11 bytes of UTF-8.
void draw_caption(HDC dc, const char* utf8, RECT rect, HFONT font, UINT align = DT_CENTER) {
  if (utf8[0] == '\0') return;
  wchar_t text[kLayoutLabelSize + 1];
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, kLayoutLabelSize + 1);
  if (n <= 1) return;
  draw_text(dc, text, rect, font, align);
}

RECT key_rect(const LayoutKey& key, const KeyboardViewGeometry& g) {
  const float s = g.scale;
  return RECT{g.left + static_cast<int>(key.x * s) + 2, static_cast<int>(key.row * s) + 3,
              g.left + static_cast<int>((key.x + key.width) * s) - 2,
              static_cast<int>((key.row + 1) * s) - 1};
}

// Everything a key paints: its rectangle plus what its outline reaches
// outside it (a lit key's outline is wider). Keys are apart by more than
// that, so redoing a lit key does not redo its neighbours.
RECT key_paint_area(const LayoutKey& key, const KeyboardViewGeometry& g, bool lit) {
  RECT r = key_rect(key, g);
  const int margin = lit ? (ui_scale(2) + 1) / 2 + 1 : 1;
  InflateRect(&r, margin, margin);
  return r;
}

bool is_lit(const KeyboardViewState* st, int i) {
  return !st->levels_mode && (i == st->highlight_key || i == st->shift_key);
}

RECT hint_band(const KeyboardLayout* layout, const KeyboardViewGeometry& g, int width, int height) {
  return RECT{0, static_cast<int>(g.scale * layout->height), width, height};
}

// The Latin captions of a key inside `area`: the shifted one above the main
// one where the key has both.
void draw_latin(HDC dc, KeyboardViewState* st, const LayoutKey& key, RECT area, bool lit, float s,
                UINT align) {
  if (key.shifted_label[0] != '\0') {
    const int middle = (area.top + area.bottom) / 2;
    HFONT font = font_of(st, s, lit ? FontMediumBold : FontMedium);
    draw_caption(dc, key.shifted_label, RECT{area.left, area.top, area.right, middle}, font, align);
    draw_caption(dc, key.label, RECT{area.left, middle, area.right, area.bottom}, font, align);
  } else if (key.label[0] != '\0') {
    const bool character = key.kind == KeyKindCharacter;
    const FontKind kind =
        character ? (lit ? FontLargeBold : FontLarge) : (lit ? FontSmallBold : FontSmall);
    draw_caption(dc, key.label, area, font_of(st, s, kind), align);
  }
}

// The kana legends inside `area`: the shifted (small) kana above the
// unshifted one, as JIS keycaps print them on the right.
void draw_kana(HDC dc, KeyboardViewState* st, int i, RECT area, bool lit, float s) {
  const wchar_t* plain = st->kana_legends[i];
  const wchar_t* shifted = st->kana_shifted_legends[i];
  HFONT font = font_of(st, s, lit ? FontKanaBold : FontKana);
  if (shifted == nullptr || shifted[0] == L'\0') {
    draw_text(dc, plain, area, font, DT_CENTER);
    return;
  }
  const int middle = (area.top + area.bottom) / 2;
  draw_text(dc, shifted, RECT{area.left, area.top, area.right, middle},
            font_of(st, s, FontKanaSmall), DT_CENTER);
  draw_text(dc, plain, RECT{area.left, middle, area.right, area.bottom}, font, DT_CENTER);
}

// The largest count font in which `text` fits inside the key `r`: bold at
// the interface font's size, regular, then smaller.
HFONT count_font(HDC dc, KeyboardViewState* st, float s, const wchar_t* text, const RECT& r) {
  const int room = r.right - r.left - 2;
  const int length = static_cast<int>(std::wcslen(text));
  for (FontKind kind : {FontCount, FontCountRegular}) {
    HFONT font = font_of(st, s, kind);
    SelectGuard select(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    if (size.cx <= room) return font;
  }
  return font_of(st, s, FontCountSmall);
}

bool has_kana(const KeyboardViewState* st, int i) {
  return st->show_kana &&
         (st->kana_legends[i] != nullptr || st->kana_shifted_legends[i] != nullptr);
}

void draw_key(HDC dc, KeyboardViewState* st, int i, const KeyboardViewGeometry& g) {
  const LayoutKey& key = st->layout->keys[i];
  const float s = g.scale;
  const bool lit = is_lit(st, i);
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
  const bool count = st->levels_mode && st->key_texts[i] != nullptr;
  const bool kana = has_kana(st, i);
  // With a count the captions move to the upper part and the count takes the
  // lower part, in a font at least as large as the interface's.
  RECT captions = r;
  if (count) captions.bottom = r.top + (r.bottom - r.top) * 9 / 20;
  if (kana) {
    const int middle = (r.left + r.right) / 2;
    const int inset = std::max(1, static_cast<int>(s * 0.08f));
    RECT latin{r.left + inset, captions.top, middle, captions.bottom};
    RECT kana_area{middle, captions.top, r.right - inset, captions.bottom};
    if (count) {
      // Only the main caption and the unshifted kana fit above a count.
      draw_caption(dc, key.label, latin, font_of(st, s, FontMedium));
      draw_text(dc, st->kana_legends[i], kana_area, font_of(st, s, FontKana), DT_CENTER);
    } else {
      draw_latin(dc, st, key, latin, lit, s, DT_CENTER);
      draw_kana(dc, st, i, kana_area, lit, s);
    }
  } else if (count) {
    draw_caption(dc, key.label, captions, font_of(st, s, FontMedium));
  } else {
    draw_latin(dc, st, key, r, lit, s, DT_CENTER);
  }
  if (key.home_mark && !count) {
    const int centre = (r.left + r.right) / 2;
    const int half = static_cast<int>(s * 0.12f);
    const int top = r.bottom - static_cast<int>(s * 0.14f);
    SolidBrush ink(colors.text);
    const RECT bar{centre - half, top, centre + half, top + ui_scale(2)};
    FillRect(dc, &bar, ink.get());
  }
  if (count) {
    SetTextColor(dc, kCountText);
    const RECT lower{r.left, captions.bottom, r.right, r.bottom - 1};
    draw_text(dc, st->key_texts[i], lower, count_font(dc, st, s, st->key_texts[i], r), DT_CENTER);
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

// The rectangles of `clip` (at most a handful: lit keys and the hint band),
// to test keys against without asking the DC for each of them.
struct ClipRects {
  RECT rects[16];
  int count = 0;
  bool all = true;  // no clip, or too many rectangles to list
  bool touches(const RECT& r) const {
    if (all) return true;
    RECT overlap{};
    for (int i = 0; i < count; ++i) {
      if (IntersectRect(&overlap, &rects[i], &r)) return true;
    }
    return false;
  }
};

ClipRects clip_rects(HRGN clip) {
  ClipRects out;
  if (clip == nullptr) return out;
  alignas(RGNDATA) char buffer[sizeof(RGNDATAHEADER) + sizeof(RECT) * 16];
  const DWORD needed = GetRegionData(clip, 0, nullptr);
  if (needed == 0 || needed > sizeof buffer) return out;
  auto* data = reinterpret_cast<RGNDATA*>(buffer);
  if (GetRegionData(clip, sizeof buffer, data) == 0) return out;
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  out.count = static_cast<int>(std::min<DWORD>(data->rdh.nCount, 16));
  std::copy(rects, rects + out.count, out.rects);
  out.all = false;
  return out;
}

}  // namespace

void keyboard_view_render(HDC dc, KeyboardViewState* st, int width, int height,
                          HRGN clip) noexcept {
  if (clip != nullptr) SelectClipRgn(dc, clip);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const KeyboardLayout* layout = st->layout;
  if (layout != nullptr) {
    const KeyboardViewGeometry g = keyboard_view_geometry(layout, width);
    const ClipRects redo = clip_rects(clip);
    SetBkMode(dc, TRANSPARENT);
    const int count = std::min<int>(layout->key_count, kKeyboardViewMaxKeys);
    for (int i = 0; i < count; ++i) {
      if (!redo.touches(key_paint_area(layout->keys[i], g, is_lit(st, i)))) continue;
      draw_key(dc, st, i, g);
    }
    const RECT band = hint_band(layout, g, width, height);
    if (redo.touches(band)) draw_hint_and_legend(dc, st, g);
  }
  if (clip != nullptr) SelectClipRgn(dc, nullptr);
  if (clip == nullptr) ++st->full_renders;
  st->rendered_highlight_key = st->highlight_key;
  st->rendered_shift_key = st->shift_key;
  st->full_render = 0;
}

HRGN keyboard_view_changed_region(const KeyboardViewState* st, int width, int height) noexcept {
  const KeyboardLayout* layout = st->layout;
  const KeyboardViewGeometry g = keyboard_view_geometry(layout, width);
  const RECT band = hint_band(layout, g, width, height);
  HRGN region = CreateRectRgnIndirect(&band);
  if (region == nullptr) return nullptr;
  const int keys[4] = {st->rendered_highlight_key, st->rendered_shift_key, st->highlight_key,
                       st->shift_key};
  for (int k : keys) {
    if (k < 0 || k >= layout->key_count || k >= kKeyboardViewMaxKeys) continue;
    const RECT area = key_paint_area(layout->keys[k], g, true);  // lit before or now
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

void keyboard_view_free_fonts(KeyboardViewState* st) noexcept {
  for (HFONT& font : st->fonts) {
    if (font != nullptr) DeleteObject(font);
    font = nullptr;
  }
}
