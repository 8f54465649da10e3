// The TCTextPanel and TCInputBox window classes: one window procedure, the
// content calls, and (input box only) the caret and delivery of typed and
// converted text to the main window's callbacks.
#include <windows.h>

#include <imm.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "widgets/accessible.h"
#include "widgets/diag_log.h"
#include "widgets/gdi_guard.h"
#include "widgets/styled_text.h"
#include "widgets/styled_text_render.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// The result is null when no state is bound: messages can arrive before WM_NCCREATE has stored
// one, and WM_NCDESTROY frees it. Callers test for that.
StyledTextState* state_of(HWND window) {
  return ui_window_state<StyledTextState>(window);
}

// The one gate to on_text, for typed characters and finished conversions alike: nothing passes
// while input is disabled, without a callback, or with no units. The count is in UTF-16 units, and
// the callers' buffers last only for the call.
void deliver_text(StyledTextState* st, const wchar_t* units, int count) {
  if (st->input_enabled && st->on_text != nullptr && count > 0) {
    st->on_text(st->callback_context, units, count);
  }
}

// WM_CHAR brings one UTF-16 unit at a time, so a character beyond U+FFFF takes two messages.
// U+20BB7 comes as D842, which is stored, then DFB7, which delivers both units in one call.
void on_char(StyledTextState* st, wchar_t c) {
  diag_log("WM_CHAR %04X", static_cast<unsigned>(c));
  // Backspace has its own callback and ends any half-received pair, which must not join a later
  // unit.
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
  // An ordinary character after an unpaired high half discards that half.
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
      // With no buffer the call returns the size in bytes, not characters; error codes are
      // negative, so the test below covers both failure and an empty result.
      const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
      if (bytes > 0) {
        // Three kana are 6 bytes and 3 units; 8 bytes are allocated because the second call writes
        // no terminator.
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
    // A message that carried only the result ends here. Other flags, such as those of a
    // composition still going on, continue to default processing.
    if (flags == 0) return 0;
  }
  if (st->has_caret) styled_text_place_caret(window, st, true);
  return DefWindowProcW(window, WM_IME_COMPOSITION, wp, flags);
}

// The owner's callback takes precedence over the window's own text, which is copied only when no
// callback is set.
std::wstring accessible_value(HWND window) {
  const StyledTextState* st = state_of(window);
  if (st == nullptr) return {};
  if (st->accessible_value != nullptr) return st->accessible_value(st->accessible_context);
  const std::vector<wchar_t>& units = st->content.units();
  return std::wstring(units.begin(), units.end());
}

// Unlike the value, the description has no fallback in the content.
std::wstring accessible_description(HWND window) {
  const StyledTextState* st = state_of(window);
  if (st == nullptr || st->accessible_description == nullptr) return {};
  return st->accessible_description(st->accessible_context);
}

// The spec carries functions instead of finished texts; each looks up the state from the window
// again.
LRESULT answer_get_object(HWND window, const StyledTextState* st, WPARAM wp, LPARAM lp) {
  const AccessibleSpec described =
      st->is_input_box ? AccessibleSpec{ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE, accessible_value,
                                        accessible_description}
                       : AccessibleSpec{ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY,
                                        accessible_value, accessible_description};
  return accessible_get_object(window, wp, lp, described);
}

// Messages only the input box handles; *handled is cleared for the rest.
LRESULT input_box_message(HWND window, StyledTextState* st, UINT msg, WPARAM wp, LPARAM lp,
                          bool* handled) {
  *handled = true;
  // A case that returns has consumed its message; one that breaks clears *handled below, and the
  // caller then hands the message to DefWindowProcW.
  switch (msg) {
    // The system has one caret per message queue, so it exists only while this window has the
    // focus. A new caret starts hidden, so it is placed before it is shown.
    case WM_SETFOCUS:
      CreateCaret(window, nullptr, std::max(2, ui_scale(2)),
                  st->caret_height > 0 ? st->caret_height : ui_scale(20));
      st->has_caret = 1;
      styled_text_place_caret(window, st, true);
      ShowCaret(window);
      accessible_focus_changed(window);
      return 0;
    case WM_KILLFOCUS:
      if (st->has_caret) DestroyCaret();
      st->has_caret = 0;
      st->caret_placed = 0;
      return 0;
    // A click only takes the focus; it does not move the caret in the text.
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    // Without this answer a dialog's key handling would keep Tab, Enter and the arrow keys for
    // itself.
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      diag_log("WM_KEYDOWN %02X", static_cast<unsigned>(wp));
      break;  // default processing makes the WM_CHAR
    case WM_CHAR:
      on_char(st, static_cast<wchar_t>(wp));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      if (st->has_caret) styled_text_place_caret(window, st, true);
      break;
    case WM_IME_COMPOSITION:
      return on_ime_composition(window, st, wp, lp);
    // Default processing would turn this into WM_CHAR and the text would be delivered twice.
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

// Laying out the text can allocate, in a paint too: the procedure's boundary
// turns a failed allocation into a skipped message.
LRESULT styled_text_handle(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  StyledTextState* st = state_of(window);
  // Creation and destruction come first because they must work without a bound state; everything
  // after this switch relies on one.
  switch (msg) {
    case WM_NCCREATE: {
      auto state = std::make_unique<StyledTextState>();
      // The creation parameter serves only as a flag: any non-null pointer makes an input box,
      // null a text panel. The class name is not consulted.
      state->is_input_box = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams != nullptr;
      ui_bind_state(window, std::move(state));
      return DefWindowProcW(window, msg, wp, lp);
    }
    case WM_NCDESTROY:
      if (st != nullptr) {
        // The buffers hang on the state, so they go before it is freed; st is dangling afterwards.
        styled_text_release_buffers(st);
        ui_free_state<StyledTextState>(window);
      }
      return DefWindowProcW(window, msg, wp, lp);
    default:
      break;
  }
  if (st == nullptr) return DefWindowProcW(window, msg, wp, lp);
  switch (msg) {
    // Claiming the background is erased avoids a flash before WM_PAINT.
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      st->back_valid = 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      styled_text_paint(window, st);
      return 0;
    case WM_GETOBJECT:
      return answer_get_object(window, st, wp, lp);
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

// An exception leaving a noexcept procedure would end the program, so all the work runs inside the
// boundary.
LRESULT CALLBACK styled_text_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return ui_procedure_boundary(window, msg, wp, lp,
                               [&] { return styled_text_handle(window, msg, wp, lp); });
}

}  // namespace

bool styled_text_register_classes(HINSTANCE instance) noexcept {
  // Both registrations are tried before the results are combined, so a failed first one does not
  // skip the second.
  const bool panel =
      ui_register_class(instance, kTextPanelClass, styled_text_procedure, 0, nullptr, false);
  const bool input = ui_register_class(instance, kInputBoxClass, styled_text_procedure, 0, nullptr,
                                       false, IDC_IBEAM);
  return panel && input;
}

// The order matters: the "before" record must be taken while the old text is still in place, since
// the step after the edit compares against it. An empty edit sends no accessibility notification.
void styled_text_set_content(HWND window, const wchar_t* units, const std::uint8_t* style_index,
                             int unit_count, const TextStyle* styles, int style_count) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  try {
    const StyledTextBefore before = styled_text_before_change(window, st, styles, style_count);
    const TextEdit edit = st->content.replace(units, style_index, unit_count);
    styled_text_after_change(window, st, before, edit);
    if (!edit.empty()) accessible_value_changed(window);
  } catch (const std::bad_alloc&) {
    // An allocation may fail halfway through, so the text is emptied and redrawn instead of being
    // left half changed. The caller gets no error.
    st->content.clear();
    st->back_valid = 0;
    InvalidateRect(window, nullptr, FALSE);
  }
}

// Follows the same sequence as styled_text_set_content. A failed allocation empties the whole
// text, not just the range.
void styled_text_replace_range(HWND window, int first, int remove_count, const wchar_t* units,
                               const std::uint8_t* style_index, int insert_count,
                               const TextStyle* styles, int style_count) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  try {
    const StyledTextBefore before = styled_text_before_change(window, st, styles, style_count);
    const TextEdit edit =
        st->content.replace_range(first, remove_count, units, style_index, insert_count);
    styled_text_after_change(window, st, before, edit);
    if (!edit.empty()) accessible_value_changed(window);
  } catch (const std::bad_alloc&) {
    st->content.clear();
    st->back_valid = 0;
    InvalidateRect(window, nullptr, FALSE);
  }
}

// The context is handed back to both callbacks and is not owned here, so it must stay valid as
// long as they are set.
void styled_text_set_callbacks(HWND window, StyledTextOnText on_text,
                               StyledTextOnBackspace on_backspace, void* context) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  st->on_text = on_text;
  st->on_backspace = on_backspace;
  st->callback_context = context;
}

// These functions have a context of their own, separate from the typing callbacks. A null value
// function brings back the window's own text.
void styled_text_set_accessible(HWND window, StyledTextAccessibleText value,
                                StyledTextAccessibleText description, void* context) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  st->accessible_value = value;
  st->accessible_description = description;
  st->accessible_context = context;
}

// Only the pointer is kept, so the scheme must outlive its use here. Brushes made from the earlier
// colours are released with it.
void styled_text_set_scheme(HWND window, const ColorScheme* scheme) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  // The same scheme may hold new colours: everything is drawn again.
  st->scheme = scheme;
  styled_text_release_brushes(st);
  st->back_valid = 0;
  InvalidateRect(window, nullptr, FALSE);
}

// Any switch drops a stored high surrogate, so a half typed before it cannot pair with a unit
// arriving after.
void styled_text_enable_input(HWND window, int enabled) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr) return;
  st->input_enabled = enabled ? 1 : 0;
  st->pending_high_surrogate = 0;
  InvalidateRect(window, nullptr, FALSE);
}

// The whole conversion reaches the callback in one call. The UTF-8 copy is for the log only; if it
// cannot be made, the log shows empty text and delivery goes on.
void styled_text_deliver_result(HWND window, const wchar_t* units, int unit_count) noexcept {
  StyledTextState* st = state_of(window);
  if (st == nullptr || units == nullptr || unit_count <= 0) return;
  const UiUtf8String utf8 = ui_utf8_from_utf16(units, unit_count);
  diag_log("確定 「%s」", utf8 ? utf8.get() : "");
  deliver_text(st, units, unit_count);
}
