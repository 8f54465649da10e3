// Rendering of the TCKeyboard view: finger or level colours per key, Latin
// captions with the kana legends beside them, per-key counts, the hint line.
#include "widgets/keyboard_view_render.h"

#include <algorithm>
#include <cwchar>

#include "appearance/text_size.h"
#include "messages/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/ui.h"

namespace {

constexpr MessageId kLevelMessages[4] = {MsgWeakLevelNotEnoughData, MsgWeakLevelStrong,
                                         MsgWeakLevelNeedsPractice, MsgWeakLevelWeak};

struct KeyPaint {
  COLORREF fill;
  COLORREF outline;
  int outline_width;
  COLORREF text;
};

KeyPaint key_colors(const KeyboardViewState* st, int index, bool lit) {
  const ColorScheme& scheme = keyboard_view_scheme(st);
  const LayoutKey& key = st->layout->keys[index];
  const bool character = key.kind == KeyKindCharacter;
  KeyColors k{};
  if (st->levels_mode) {
    const bool typing = character || key.kind == KeyKindSpace;
    k = color_scheme_level_key(scheme, st->has_levels ? st->key_levels[index] : 0, typing);
  } else {
    // A lit Shift key shows the pinky's tint of its side.
    int finger = key.finger;
    if (lit && key.kind == KeyKindLeftShift) finger = FingerLeftPinky;
    if (lit && key.kind == KeyKindRightShift) finger = FingerRightPinky;
    // A key not yet in the guided lessons is greyed unless it is lit.
    const bool unmarked = st->has_marks && character && !st->key_marked[index];
    const KeyShade shade = lit                                            ? KeyShadeLit
                           : unmarked                                     ? KeyShadeUnmarked
                           : (st->highlight_key < 0 && st->shift_key < 0) ? KeyShadeIdle
                                                                          : KeyShadeDimmed;
    k = color_scheme_finger_key(scheme, finger, character, shade);
  }
  return {k.fill, k.outline, k.wide_outline ? ui_scale(2) + 1 : 1, k.text};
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
  FontKanaMark,      // the voicing marks ゛ and ゜, which a small font draws as dots
};
static_assert(FontKanaMark + 1 == kKeyboardViewFontKinds);

// The caption fonts of the current scale, made when a key drawn first needs
// them and kept until the scale changes: a rendering while typing redoes two
// or three keys, and realising a font costs more than drawing them.
HFONT font_of(KeyboardViewState* st, float scale, FontKind kind) {
  static constexpr double kFactor[kKeyboardViewFontKinds] = {
      0.36, 0.36, 0.28, 0.28, 0.26, 0.26, 0.40, 0.31, 0.31, 0.25, 0.40, 0.30, 0.62};
  if (st->font_scale != scale) {
    keyboard_view_free_fonts(st);
    st->font_scale = scale;
  }
  if (st->fonts[kind] == nullptr) {
    const bool bold = kind == FontLargeBold || kind == FontMediumBold || kind == FontSmallBold ||
                      kind == FontCount || kind == FontKanaBold || kind == FontCountSmall;
    const bool kana =
        kind == FontKana || kind == FontKanaBold || kind == FontKanaSmall || kind == FontKanaMark;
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
bool is_voicing_mark(const wchar_t* text) {
  return text != nullptr &&
         (std::wcscmp(text, L"\u309B") == 0 || std::wcscmp(text, L"\u309C") == 0);
}

void draw_kana(HDC dc, KeyboardViewState* st, int i, RECT area, bool lit, float s) {
  const wchar_t* plain = st->kana_legends[i];
  const wchar_t* shifted = st->kana_shifted_legends[i];
  // The marks sit high in their glyph cell and are tiny: drawn larger, and
  // lower, they read as two strokes and a ring, not as two dots.
  HFONT font = is_voicing_mark(plain) ? font_of(st, s, FontKanaMark)
                                      : font_of(st, s, lit ? FontKanaBold : FontKana);
  if (shifted == nullptr || shifted[0] == L'\0') {
    RECT whole = area;
    if (is_voicing_mark(plain)) OffsetRect(&whole, 0, (area.bottom - area.top) / 4);
    draw_text(dc, plain, whole, font, DT_CENTER);
    return;
  }
  const int middle = (area.top + area.bottom) / 2;
  draw_text(dc, shifted, RECT{area.left, area.top, area.right, middle},
            font_of(st, s, FontKanaSmall), DT_CENTER);
  RECT lower{area.left, middle, area.right, area.bottom};
  if (is_voicing_mark(plain)) OffsetRect(&lower, 0, (area.bottom - middle) / 3);
  draw_text(dc, plain, lower, font, DT_CENTER);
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
  const KeyPaint colors = key_colors(st, i, lit);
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
    SetTextColor(dc, colors.text);
    const RECT lower{r.left, captions.bottom, r.right, r.bottom - 1};
    draw_text(dc, st->key_texts[i], lower, count_font(dc, st, s, st->key_texts[i], r), DT_CENTER);
  }
}

// The hint line's font at the learner's text size, made on first use.
HFONT hint_font_of(KeyboardViewState* st) {
  if (st->hint_font == nullptr) {
    const int percent = st->text_size > 0 ? st->text_size : kTextSizeUsual;
    st->hint_font =
        ui_create_font(ui_faces_japanese_ui, text_size_apply(kKeyboardViewHintFont, percent), 0);
  }
  return st->hint_font;
}

void draw_hint_and_legend(HDC dc, KeyboardViewState* st, const KeyboardViewGeometry& g, int width) {
  const KeyboardLayout* layout = st->layout;
  const float s = g.scale;
  const ColorScheme& scheme = keyboard_view_scheme(st);
  SelectGuard select_hint(dc, hint_font_of(st));
  SetTextColor(dc, scheme[ColorWindowText]);
  const int hint_y = static_cast<int>(s * layout->height) + ui_scale(6) + 1;
  const int hint_length =
      st->hint_text != nullptr ? static_cast<int>(std::wcslen(st->hint_text)) : 0;
  const auto draw_hint = [&] {
    if (hint_length > 0) TextOutW(dc, g.left + 2, hint_y, st->hint_text, hint_length);
  };
  if (!st->levels_mode || !st->show_legend) {
    draw_hint();
    return;
  }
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
  SIZE hint_size{};
  if (hint_length > 0) GetTextExtentPoint32W(dc, st->hint_text, hint_length, &hint_size);
  const LegendPlace place = keyboard_view_legend_place(
      {g.left + 2, hint_length > 0 ? hint_size.cx : 0, g.left + static_cast<int>(s * layout->width),
       width, total, spacing});
  if (place.hint_shown) draw_hint();
  int x = place.left;
  SolidBrush frame(scheme[ColorSwatchFrame]);
  for (int e = 0; e < 4; ++e) {
    const RECT box{x, hint_y + ui_scale(3), x + swatch, hint_y + ui_scale(3) + swatch};
    SolidBrush fill(color_scheme_level_key(scheme, order[e], true).fill);
    FillRect(dc, &box, fill.get());
    FrameRect(dc, &box, frame.get());
    x += swatch + gap;
    if (texts[e]) {
      TextOutW(dc, x, hint_y, texts[e].get(), static_cast<int>(std::wcslen(texts[e].get())));
    }
    x += text_widths[e] + spacing;
  }
}

// The run's error rates by finger beside the keys, one finger a key row high,
// when every one of them fits its margin: the left hand's right-aligned left
// of the keys (little finger at the top), the thumb under them, the right
// hand's left-aligned right of the keys (index finger at the top).
void draw_finger_rates(HDC dc, KeyboardViewState* st, const KeyboardViewGeometry& g, int width) {
  const KeyboardLayout* layout = st->layout;
  const float s = g.scale;
  HFONT font = hint_font_of(st);
  SelectGuard select(dc, font);
  const int gap = ui_scale(8);
  const int left_room = g.left - gap;
  const int right_start = g.left + static_cast<int>(s * layout->width) + gap;
  const int right_room = width - right_start;
  for (int f = 0; f < kFingerCount; ++f) {
    const wchar_t* text = st->finger_texts[f];
    if (text == nullptr) continue;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    if (size.cx > (f <= FingerThumb ? left_room : right_room)) return;
  }
  SetTextColor(dc, keyboard_view_scheme(st)[ColorWindowText]);
  for (int f = 0; f < kFingerCount; ++f) {
    if (st->finger_texts[f] == nullptr) continue;
    const bool left = f <= FingerThumb;
    const int row = left ? f : f - FingerRightIndex;
    const RECT line{left ? 0 : right_start, static_cast<int>(row * s), left ? g.left - gap : width,
                    static_cast<int>((row + 1) * s)};
    draw_text(dc, st->finger_texts[f], line, font, left ? DT_RIGHT : DT_LEFT);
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
  {
    SolidBrush back(keyboard_view_scheme(st)[ColorWindowBack]);
    FillRect(dc, &all, back.get());
  }
  const KeyboardLayout* layout = st->layout;
  if (layout != nullptr) {
    const KeyboardViewGeometry g = keyboard_view_state_geometry(st, width, height);
    const ClipRects redo = clip_rects(clip);
    SetBkMode(dc, TRANSPARENT);
    const int count = std::min<int>(layout->key_count, kKeyboardViewMaxKeys);
    for (int i = 0; i < count; ++i) {
      if (!redo.touches(key_paint_area(layout->keys[i], g, is_lit(st, i)))) continue;
      draw_key(dc, st, i, g);
    }
    const RECT band = hint_band(layout, g, width, height);
    if (redo.touches(band)) draw_hint_and_legend(dc, st, g, width);
    if (st->levels_mode && redo.all) draw_finger_rates(dc, st, g, width);
  }
  if (clip != nullptr) SelectClipRgn(dc, nullptr);
  if (clip == nullptr) ++st->full_renders;
  st->rendered_highlight_key = st->highlight_key;
  st->rendered_shift_key = st->shift_key;
  st->full_render = 0;
}

HRGN keyboard_view_changed_region(const KeyboardViewState* st, int width, int height) noexcept {
  const KeyboardLayout* layout = st->layout;
  const KeyboardViewGeometry g = keyboard_view_state_geometry(st, width, height);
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

LegendPlace keyboard_view_legend_place(const LegendRoom& room) noexcept {
  const int under_keys = room.keys_right - room.legend_width;
  if (room.hint_width <= 0) return {under_keys, true};
  const int after_hint = room.hint_left + room.hint_width + room.spacing;
  if (under_keys >= after_hint) return {under_keys, true};
  if (after_hint + room.legend_width <= room.view_width) return {after_hint, true};
  return {std::max(0, std::min(under_keys, room.view_width - room.legend_width)), false};
}

const ColorScheme& keyboard_view_scheme(const KeyboardViewState* st) noexcept {
  return st->scheme != nullptr ? *st->scheme : color_scheme_light();
}

RECT keyboard_view_key_rect(const LayoutKey& key, const KeyboardViewGeometry& g) noexcept {
  return key_rect(key, g);
}

KeyboardViewGeometry keyboard_view_state_geometry(const KeyboardViewState* st, int width,
                                                  int height) noexcept {
  return keyboard_view_geometry(st->layout, width, height, keyboard_view_hint_band(st->text_size));
}

void keyboard_view_free_fonts(KeyboardViewState* st) noexcept {
  for (HFONT& font : st->fonts) {
    if (font != nullptr) DeleteObject(font);
    font = nullptr;
  }
}
