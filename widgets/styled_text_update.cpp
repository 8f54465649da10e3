// Showing what changed in a TCTextPanel or TCInputBox: layout of what is
// shown, rendering into the back buffer (whole or inside the damaged cells),
// the copy to the window, WM_PAINT, and the caret and IME placement.
#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/styled_text_render.h"
#include "widgets/ui.h"

namespace {

void place_caret_and_ime(HWND window, StyledTextState* st, bool force) {
  const bool moved =
      force || !st->caret_placed || st->placed_x != st->caret_x || st->placed_y != st->caret_y;
  const HFONT font_handle = st->style_count > 0 ? st->styles[0].font : nullptr;
  const bool new_font = force || font_handle != st->ime_font;
  if (!moved && !new_font) return;
  if (moved) {
    SetCaretPos(st->caret_x, st->caret_y);
    st->placed_x = st->caret_x;
    st->placed_y = st->caret_y;
    st->caret_placed = 1;
  }
  HIMC imc = ImmGetContext(window);
  if (imc == nullptr) return;
  if (moved) {
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{st->caret_x, st->caret_y};
    ImmSetCompositionWindow(imc, &form);
  }
  LOGFONTW font{};
  if (new_font && font_handle != nullptr && GetObjectW(font_handle, sizeof font, &font) != 0) {
    ImmSetCompositionFontW(imc, &font);
    st->ime_font = font_handle;
  }
  ImmReleaseContext(window, imc);
}

bool same_style(const TextStyle& a, const TextStyle& b) {
  return a.font == b.font && a.text_color == b.text_color && a.back_color == b.back_color &&
         a.fill_back == b.fill_back && a.underline == b.underline;
}

int padding(const StyledTextState* st) {
  return st->is_input_box ? ui_scale(6) : 0;
}

struct ClientSize {
  int width;
  int height;
};

ClientSize client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {std::max<int>(1, client.right), std::max<int>(1, client.bottom)};
}

// The memory DC used for measuring and for the back buffer, made on first use.
HDC back_dc(StyledTextState* st) {
  if (st->back_dc == nullptr) st->back_dc = CreateCompatibleDC(nullptr);
  return st->back_dc;
}

void free_back_buffer(StyledTextState* st) {
  if (st->back_dc != nullptr && st->back_dc_original != nullptr) {
    SelectObject(st->back_dc, st->back_dc_original);
  }
  st->back_dc_original = nullptr;
  if (st->back_buffer != nullptr) DeleteObject(st->back_buffer);
  st->back_buffer = nullptr;
  st->back_valid = 0;
}

// A back buffer of the client size, compatible with `window_dc`.
bool ensure_back_buffer(StyledTextState* st, HDC window_dc, ClientSize size) {
  if (back_dc(st) == nullptr) return false;
  if (st->back_buffer != nullptr && st->back_width == size.width &&
      st->back_height == size.height) {
    return true;
  }
  free_back_buffer(st);
  st->back_buffer = CreateCompatibleBitmap(window_dc, size.width, size.height);
  if (st->back_buffer == nullptr) return false;
  st->back_dc_original = SelectObject(st->back_dc, st->back_buffer);
  st->back_width = size.width;
  st->back_height = size.height;
  return true;
}

// Lays out as much as the window shows (the input box: all, for its scroll
// position and caret) and updates text_top and the caret position.
void lay_out(StyledTextState* st, ClientSize size) {
  if (st->style_count <= 0 || back_dc(st) == nullptr) return;
  const int pad = padding(st);
  st->content.set_geometry(size.width - 2 * pad, st->metrics, st->style_count, false);
  HDC dc = st->back_dc;
  const HGDIOBJ previous = SelectObject(dc, st->styles[0].font);
  auto measure = [st, dc](const wchar_t* u, const std::uint8_t* s, int from, int to, int* w) {
    styled_text_measure(dc, st->styles, st->style_count, u, s, from, to, w);
  };
  if (!st->is_input_box) {
    st->content.lay_out_to(size.height, measure);
    st->text_top = 0;
  } else {
    st->content.lay_out_all(measure);
    const int height = st->content.total_height();
    // Text taller than the box scrolls up so that its end, where typing
    // happens, stays in view.
    st->text_top = height > size.height - 2 * pad ? size.height - pad - height : pad;
    int x = 0;
    int y = 0;
    int line_height = 0;
    st->content.end_position(&x, &y, &line_height);
    st->caret_x = pad + x;
    st->caret_y = st->text_top + y;
    st->caret_height = line_height;
  }
  SelectObject(dc, previous);
}

// Lines [first, last) of `lines` that lie, at least in part, inside the
// window (with one more above and below for glyphs reaching past their line).
std::pair<std::size_t, std::size_t> visible_lines(const std::vector<TextLineBox>& lines,
                                                  int text_top, int height) {
  std::size_t first = 0;
  while (first < lines.size() &&
         text_top + lines[first].top + styled_text_line_reach(lines[first]) <= 0)
    ++first;
  std::size_t last = first;
  while (last < lines.size() && text_top + lines[last].top < height) ++last;
  return {first > 0 ? first - 1 : 0, std::min(lines.size(), last + 1)};
}

// Renders the client area into the back buffer; with `clip` only what lies
// in it, and there every line is drawn as in a full rendering (background
// first, then the lines in order), so the pixels come out the same.
void render(StyledTextState* st, ClientSize size, HRGN clip) {
  HDC dc = st->back_dc;
  SelectClipRgn(dc, clip);
  const RECT all{0, 0, size.width, size.height};
  const int pad = padding(st);
  const ColorScheme& scheme = st->scheme != nullptr ? *st->scheme : color_scheme_light();
  if (st->back_brush == nullptr)
    st->back_brush = CreateSolidBrush(scheme[st->is_input_box ? ColorInputBack : ColorWindowBack]);
  FillRect(dc, &all, st->back_brush);
  if (st->is_input_box) {
    if (st->frame_brush == nullptr) st->frame_brush = CreateSolidBrush(scheme[ColorInputBorder]);
    FrameRect(dc, &all, st->frame_brush);
    // The text stays inside the border.
    GdiObject inner(CreateRectRgn(1, 1, size.width - 1, size.height - 1));
    if (clip != nullptr)
      CombineRgn(static_cast<HRGN>(inner.handle), static_cast<HRGN>(inner.handle), clip, RGN_AND);
    SelectClipRgn(dc, static_cast<HRGN>(inner.handle));
  }
  if (st->style_count > 0) {
    RECT box{};
    if (clip == nullptr) {
      box = all;
    } else {
      GetRgnBox(clip, &box);
    }
    const HGDIOBJ previous = SelectObject(dc, st->styles[0].font);
    const std::vector<TextLineBox>& lines = st->content.lines();
    const auto [first, last] = visible_lines(lines, st->text_top, size.height);
    for (std::size_t k = first; k < last; ++k) {
      const TextLineBox& line = lines[k];
      const int top = st->text_top + line.top;
      // Neighbours of the lines in the box are drawn too: glyphs may reach
      // into the next line.
      const int reach = styled_text_line_reach(line) + line.height();
      if (top + reach <= box.top || top - line.height() >= box.bottom) continue;
      styled_text_draw_line(dc, st->content, line, st->styles, pad, top);
    }
    SelectObject(dc, previous);
  }
  SelectClipRgn(dc, nullptr);
  if (clip == nullptr) {
    st->back_valid = 1;
    ++st->full_renders;
  }
}

// What an update changed on screen: rectangles in client coordinates, or
// everything.
struct Damage {
  bool everything = false;
  std::vector<RECT> rects;
};

void add_band(Damage& damage, int left, int right, int top, int bottom) {
  if (right <= left || bottom <= top) return;
  damage.rects.push_back(RECT{left, top, right, bottom});
}

// Compares the lines shown before an edit with those shown after it: a line
// that stayed in place damages only the cells from the edit onwards (and the
// whole line when one of its styles now looks different); a line that moved
// or changed height damages its old and its new band.
void collect_damage(const StyledTextState* st, ClientSize size,
                    const std::vector<TextLineBox>& old_lines, std::size_t old_first,
                    const TextEdit& edit, const bool* restyled, Damage& damage) {
  const std::vector<TextLineBox>& lines = st->content.lines();
  const auto [first, last] = visible_lines(lines, st->text_top, size.height);
  const int pad = padding(st);
  const int margin = ui_scale(4);
  auto band = [&](const TextLineBox& l, int from_x, int to_x) {
    const int top = st->text_top + l.top;
    add_band(damage, pad + from_x - margin, pad + to_x + margin, top,
             top + styled_text_line_reach(l));
  };
  const std::size_t old_last = old_first + old_lines.size();
  for (std::size_t k = std::min(first, old_first); k < std::max(last, old_last); ++k) {
    const bool is_new = k >= first && k < last;
    const bool was_old = k >= old_first && k < old_last;
    if (!is_new || !was_old) {
      if (is_new) band(lines[k], -pad, size.width);
      if (was_old) band(old_lines[k - old_first], -pad, size.width);
      continue;
    }
    const TextLineBox& now = lines[k];
    const TextLineBox& before = old_lines[k - old_first];
    if (now.start != before.start || now.top != before.top || now.ascent != before.ascent ||
        now.descent != before.descent) {
      band(before, -pad, size.width);
      band(now, -pad, size.width);
      continue;
    }
    bool restyled_line = false;
    for (int i = now.start; i < now.end && !restyled_line; ++i) {
      restyled_line = restyled[st->content.style_of(i)];
    }
    if (restyled_line) {
      band(now, 0, std::max(now.width, before.width));
      continue;
    }
    const int line_end = std::max(now.end, before.end);
    if (edit.empty() || edit.first > line_end) {
      if (now != before) band(now, 0, std::max(now.width, before.width));
      continue;
    }
    const int from = std::max(now.start, edit.first);
    const int from_x = st->content.advance(now.start, std::min(from, now.end));
    if (now.end == before.end && now.width == before.width && edit.new_end <= now.end &&
        edit.old_end <= before.end) {
      band(now, from_x, st->content.advance(now.start, std::max(from, edit.new_end)));
    } else {
      band(now, from_x, std::max(now.width, before.width));
    }
  }
}

// Copies the damaged rectangles of the back buffer to the window, keeping
// the caret out of the way of the copy.
void show_damage(HWND window, StyledTextState* st, const Damage& damage) {
  WindowDc screen(window);
  if (screen.dc == nullptr) return;
  if (st->has_caret) HideCaret(window);
  for (const RECT& r : damage.rects) {
    BitBlt(screen.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, st->back_dc, r.left, r.top,
           SRCCOPY);
  }
  if (st->has_caret) {
    place_caret_and_ime(window, st, false);
    ShowCaret(window);
  }
}

// After the content or styles changed: lays out again what the change can
// move, redraws the damaged cells into the back buffer and shows them at
// once; a window that is hidden or not rendered yet is invalidated instead.
void update(HWND window, StyledTextState* st, const std::vector<TextLineBox>& old_lines,
            std::size_t old_first, int old_text_top, const TextEdit& edit, const bool* restyled,
            bool relaid_all) {
  const ClientSize size = client_size(window);
  lay_out(st, size);
  const bool drawable = st->back_valid && st->back_buffer != nullptr &&
                        st->back_width == size.width && st->back_height == size.height &&
                        IsWindowVisible(window);
  if (!drawable) {
    st->back_valid = 0;
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  Damage damage;
  if (relaid_all || st->text_top != old_text_top) {
    damage.everything = true;
  } else {
    collect_damage(st, size, old_lines, old_first, edit, restyled, damage);
  }
  if (damage.everything) {
    damage.rects.assign(1, RECT{0, 0, size.width, size.height});
    render(st, size, nullptr);
  } else {
    if (damage.rects.empty()) return;
    GdiObject region(CreateRectRgn(0, 0, 0, 0));
    if (region.handle == nullptr) {
      st->back_valid = 0;
      InvalidateRect(window, nullptr, FALSE);
      return;
    }
    for (const RECT& r : damage.rects) {
      GdiObject piece(CreateRectRgnIndirect(&r));
      CombineRgn(static_cast<HRGN>(region.handle), static_cast<HRGN>(region.handle),
                 static_cast<HRGN>(piece.handle), RGN_OR);
    }
    render(st, size, static_cast<HRGN>(region.handle));
  }
  ++st->direct_updates;
  st->last_shown = damage.rects;
  show_damage(window, st, damage);
}

}  // namespace

void styled_text_paint(HWND window, StyledTextState* st) noexcept {
  PaintGuard painting(window);
  const ClientSize size = client_size(window);
  if (!ensure_back_buffer(st, painting.dc, size)) return;
  if (!st->back_valid) {
    lay_out(st, size);
    render(st, size, nullptr);
  }
  const RECT& r = painting.ps.rcPaint;
  BitBlt(painting.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, st->back_dc, r.left, r.top,
         SRCCOPY);
  if (st->is_input_box && st->has_caret) place_caret_and_ime(window, st, false);
}

StyledTextBefore styled_text_before_change(HWND window, StyledTextState* st,
                                           const TextStyle* styles, int style_count) {
  StyledTextBefore before;
  const int new_style_count =
      styles != nullptr ? std::clamp(style_count, 0, kStyledTextMaxStyles) : 0;
  before.fonts_changed = new_style_count != st->style_count;
  for (int i = 0; i < new_style_count; ++i) {
    if (i < st->style_count && st->styles[i].font != styles[i].font) before.fonts_changed = true;
    before.restyled[i] = i >= st->style_count || !same_style(st->styles[i], styles[i]);
    before.any_restyled = before.any_restyled || before.restyled[i];
  }
  const ClientSize size = client_size(window);
  const std::vector<TextLineBox>& lines = st->content.lines();
  const auto [first, last] = visible_lines(lines, st->text_top, size.height);
  before.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(first),
                      lines.begin() + static_cast<std::ptrdiff_t>(last));
  before.first_line = first;
  before.text_top = st->text_top;

  st->style_count = new_style_count;
  for (int i = 0; i < new_style_count; ++i) st->styles[i] = styles[i];
  if (before.fonts_changed && new_style_count > 0 && back_dc(st) != nullptr) {
    styled_text_metrics(st->back_dc, st->styles, st->style_count, st->metrics);
  }
  if (before.fonts_changed) {
    st->content.set_geometry(st->content.width(), st->metrics, st->style_count, true);
  }
  return before;
}

void styled_text_after_change(HWND window, StyledTextState* st, const StyledTextBefore& before,
                              const TextEdit& edit) {
  if (edit.empty() && !before.any_restyled && !before.fonts_changed) return;
  const ClientSize size = client_size(window);
  const bool relaid_all =
      before.fonts_changed || st->content.width() != size.width - 2 * padding(st);
  update(window, st, before.lines, before.first_line, before.text_top, edit, before.restyled,
         relaid_all);
}

void styled_text_place_caret(HWND window, StyledTextState* st, bool force) noexcept {
  place_caret_and_ime(window, st, force);
}

void styled_text_release_brushes(StyledTextState* st) noexcept {
  for (HBRUSH* brush : {&st->back_brush, &st->frame_brush}) {
    if (*brush != nullptr) DeleteObject(*brush);
    *brush = nullptr;
  }
}

void styled_text_release_buffers(StyledTextState* st) noexcept {
  styled_text_release_brushes(st);
  free_back_buffer(st);
  if (st->back_dc != nullptr) DeleteDC(st->back_dc);
  st->back_dc = nullptr;
}
