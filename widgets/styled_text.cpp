// The TCTextPanel and TCInputBox window classes: one window procedure, double-
// buffered painting, and (input box only) caret, IME placement and delivery of
// typed and converted text to the main window's callbacks.
#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "widgets/diag_log.h"
#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

constexpr COLORREF kInputBoxBorder = RGB(122, 122, 122);

StyledTextState* state_of(HWND window) {
  return reinterpret_cast<StyledTextState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void free_content(StyledTextState* st) {
  std::free(st->text);
  std::free(st->style_index);
  st->text = nullptr;
  st->style_index = nullptr;
  st->unit_count = 0;
}

// Puts the caret where typing continues and the IME's composition window right
// there, in the text's own font. Unless `force` is set, only what changed since
// the last placement is set again: SetCaretPos hides, moves and restarts the
// caret even to the same place, and the input box paints on every keystroke.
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

// Whether styled_text_set_content with these arguments would store what the
// window already holds, so that a repaint would show nothing new.
bool same_content(const StyledTextState* st, const wchar_t* units, const std::uint8_t* style_index,
                  int unit_count, const TextStyle* styles, int style_count) {
  const int count = (units != nullptr && unit_count > 0) ? unit_count : 0;
  if (st->text == nullptr || st->style_index == nullptr || st->unit_count != count) return false;
  const std::size_t n = static_cast<std::size_t>(count);
  if (count > 0 && std::memcmp(st->text, units, sizeof(wchar_t) * n) != 0) return false;
  if (style_index != nullptr && count > 0) {
    if (std::memcmp(st->style_index, style_index, n) != 0) return false;
  } else if (std::any_of(st->style_index, st->style_index + n,
                         [](std::uint8_t i) { return i != 0; })) {
    return false;
  }
  const int new_style_count =
      styles != nullptr ? std::clamp(style_count, 0, kStyledTextMaxStyles) : 0;
  if (st->style_count != new_style_count) return false;
  for (int i = 0; i < new_style_count; ++i) {
    if (!same_style(st->styles[i], styles[i])) return false;
  }
  return true;
}

void paint(HWND window, StyledTextState* st) {
  PaintGuard painting(window);
  RECT client{};
  GetClientRect(window, &client);
  const int w = std::max<int>(1, client.right);
  const int h = std::max<int>(1, client.bottom);
  MemoryDc buffer(painting.dc);
  if (buffer.dc == nullptr) return;
  // The back buffer is kept between paints: allocating a bitmap of the client
  // size for every keystroke costs more than drawing the text into it.
  if (st->back_buffer == nullptr || st->back_width != w || st->back_height != h) {
    if (st->back_buffer != nullptr) DeleteObject(st->back_buffer);
    st->back_buffer = CreateCompatibleBitmap(painting.dc, w, h);
    st->back_width = w;
    st->back_height = h;
    if (st->back_buffer == nullptr) return;
  }
  SelectGuard select_bitmap(buffer.dc, st->back_buffer);
  const RECT all{0, 0, w, h};

  if (!st->is_input_box) {
    FillRect(buffer.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (st->style_count > 0) {
      styled_text_draw(buffer.dc, st->text, st->style_index, st->unit_count, st->styles,
                       st->style_count, 0, 0, w, 1, nullptr, nullptr);
    }
  } else {
    FillRect(buffer.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SolidBrush border(kInputBoxBorder);
    FrameRect(buffer.dc, &all, border.get());
    if (st->style_count > 0) {
      const int pad = ui_scale(6);
      const int width = w - 2 * pad;
      POINT end{};
      int last_height = 0;
      const int height =
          styled_text_draw(buffer.dc, st->text, st->style_index, st->unit_count, st->styles,
                           st->style_count, pad, pad, width, 0, &end, &last_height);
      // Text taller than the box scrolls up so that its end, where typing
      // happens, stays in view.
      const int top = height > h - 2 * pad ? h - pad - height : pad;
      const HRGN clip = CreateRectRgn(1, 1, w - 1, h - 1);
      SelectClipRgn(buffer.dc, clip);
      DeleteObject(clip);
      styled_text_draw(buffer.dc, st->text, st->style_index, st->unit_count, st->styles,
                       st->style_count, pad, top, width, 1, &end, &last_height);
      SelectClipRgn(buffer.dc, nullptr);
      st->caret_x = end.x;
      st->caret_y = end.y;
      st->caret_height = last_height;
    }
  }
  BitBlt(painting.dc, 0, 0, w, h, buffer.dc, 0, 0, SRCCOPY);
  if (st->is_input_box && st->has_caret) place_caret_and_ime(window, st, false);
}

void deliver_text(StyledTextState* st, const wchar_t* units, int count) {
  if (st->input_enabled && st->on_text != nullptr && count > 0) {
    st->on_text(st->callback_context, units, count);
  }
}

void on_char(StyledTextState* st, wchar_t c) {
  diag_log("WM_CHAR %04X", static_cast<unsigned>(c));
  if (c == 8) {
    st->pending_high_surrogate = 0;
    if (st->input_enabled && st->on_backspace != nullptr) st->on_backspace(st->callback_context);
    return;
  }
  // Enter, Tab, Escape and the other control codes are not text.
  if (c < 32 || c == 127) return;
  if (c >= 0xD800 && c <= 0xDBFF) {
    st->pending_high_surrogate = c;
    return;
  }
  if (c >= 0xDC00 && c <= 0xDFFF && st->pending_high_surrogate != 0) {
    const wchar_t pair[2] = {st->pending_high_surrogate, c};
    st->pending_high_surrogate = 0;
    deliver_text(st, pair, 2);
    return;
  }
  st->pending_high_surrogate = 0;
  deliver_text(st, &c, 1);
}

// Takes a finished conversion from the input context and delivers it whole;
// the result flags are removed so the system does not send it again as
// WM_IME_CHAR messages.
LRESULT on_ime_composition(HWND window, StyledTextState* st, WPARAM wp, LPARAM lp) {
  diag_log("WM_IME_COMPOSITION flags=%08lX", static_cast<unsigned long>(lp));
  LPARAM flags = lp;
  if (flags & GCS_RESULTSTR) {
    HIMC imc = ImmGetContext(window);
    if (imc != nullptr) {
      const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
      if (bytes > 0) {
        const std::size_t units = static_cast<std::size_t>(bytes) / sizeof(wchar_t);
        UiWideString result(
            static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(bytes) + 2)));
        if (result) {
          ImmGetCompositionStringW(imc, GCS_RESULTSTR, result.get(), static_cast<DWORD>(bytes));
          result[units] = L'\0';
          styled_text_deliver_result(window, result.get(), static_cast<int>(units));
        }
      }
      ImmReleaseContext(window, imc);
    }
    flags &= ~static_cast<LPARAM>(GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE | GCS_RESULTSTR |
                                  GCS_RESULTCLAUSE);
    if (flags == 0) return 0;
  }
  if (st->has_caret) place_caret_and_ime(window, st, true);
  return DefWindowProcW(window, WM_IME_COMPOSITION, wp, flags);
}

// Messages only the input box handles; *handled is cleared for the rest.
LRESULT input_box_message(HWND window, StyledTextState* st, UINT msg, WPARAM wp, LPARAM lp,
                          bool* handled) {
  *handled = true;
  switch (msg) {
    case WM_SETFOCUS:
      CreateCaret(window, nullptr, std::max(2, ui_scale(2)),
                  st->caret_height > 0 ? st->caret_height : ui_scale(20));
      st->has_caret = 1;
      place_caret_and_ime(window, st, true);
      ShowCaret(window);
      return 0;
    case WM_KILLFOCUS:
      if (st->has_caret) DestroyCaret();
      st->has_caret = 0;
      st->caret_placed = 0;
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      diag_log("WM_KEYDOWN %02X", static_cast<unsigned>(wp));
      break;  // default processing makes the WM_CHAR
    case WM_CHAR:
      on_char(st, static_cast<wchar_t>(wp));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      if (st->has_caret) place_caret_and_ime(window, st, true);
      break;
    case WM_IME_COMPOSITION:
      return on_ime_composition(window, st, wp, lp);
    case WM_IME_CHAR:
      // The whole result already came with WM_IME_COMPOSITION.
      diag_log("WM_IME_CHAR %04X（無視）", static_cast<unsigned>(wp));
      return 0;
    default:
      break;
  }
  *handled = false;
  return 0;
}

LRESULT CALLBACK styled_text_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  StyledTextState* st = state_of(window);
  switch (msg) {
    case WM_NCCREATE: {
      auto* state = static_cast<StyledTextState*>(std::calloc(1, sizeof(StyledTextState)));
      if (state == nullptr) return FALSE;
      state->is_input_box = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams != nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      return DefWindowProcW(window, msg, wp, lp);
    }
    case WM_NCDESTROY:
      if (st != nullptr) {
        free_content(st);
        if (st->back_buffer != nullptr) DeleteObject(st->back_buffer);
        std::free(st);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      }
      return DefWindowProcW(window, msg, wp, lp);
    default:
      break;
  }
  if (st == nullptr) return DefWindowProcW(window, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      paint(window, st);
      return 0;
    default:
      break;
  }
  if (st->is_input_box) {
    bool handled = false;
    const LRESULT result = input_box_message(window, st, msg, wp, lp, &handled);
    if (handled) return result;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace

bool styled_text_register_classes(HINSTANCE instance) noexcept {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = styled_text_procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kTextPanelClass;
  const bool panel = RegisterClassExW(&wc) != 0;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = kInputBoxClass;
  const bool input = RegisterClassExW(&wc) != 0;
  return panel && input;
}

void styled_text_set_content(HWND window, const wchar_t* units, const std::uint8_t* style_index,
                             int unit_count, const TextStyle* styles, int style_count) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  if (same_content(st, units, style_index, unit_count, styles, style_count)) return;
  free_content(st);
  const int count = (units != nullptr && unit_count > 0) ? unit_count : 0;
  const std::size_t n = static_cast<std::size_t>(count);
  st->text = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (n + 1)));
  st->style_index = static_cast<std::uint8_t*>(std::malloc(n + 1));
  if (st->text == nullptr || st->style_index == nullptr) {
    free_content(st);
  } else {
    if (count > 0) std::memcpy(st->text, units, sizeof(wchar_t) * n);
    st->text[n] = L'\0';
    if (style_index != nullptr && count > 0) {
      std::memcpy(st->style_index, style_index, n);
    } else {
      std::memset(st->style_index, 0, n);
    }
    st->style_index[n] = 0;
    st->unit_count = count;
  }
  st->style_count = styles != nullptr ? std::clamp(style_count, 0, kStyledTextMaxStyles) : 0;
  for (int i = 0; i < st->style_count; ++i) st->styles[i] = styles[i];
  InvalidateRect(window, nullptr, FALSE);
}

void styled_text_set_callbacks(HWND window, StyledTextOnText on_text,
                               StyledTextOnBackspace on_backspace, void* context) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  st->on_text = on_text;
  st->on_backspace = on_backspace;
  st->callback_context = context;
}

void styled_text_enable_input(HWND window, int enabled) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  st->input_enabled = enabled ? 1 : 0;
  st->pending_high_surrogate = 0;
  InvalidateRect(window, nullptr, FALSE);
}

void styled_text_deliver_result(HWND window, const wchar_t* units, int unit_count) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr || units == nullptr || unit_count <= 0) return;
  const UiUtf8String utf8 = ui_utf8_from_utf16(units, unit_count);
  diag_log("確定 「%s」", utf8 ? utf8.get() : "");
  deliver_text(st, units, unit_count);
}
