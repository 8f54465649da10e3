// The exercise text panel (TCTextPanel) and the typing box (TCInputBox): styled,
// wrapped UTF-16 text with one style index per unit; the input box also turns
// keyboard and IME input into on_text and on_backspace calls.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr int kStyledTextMaxStyles = 4;
inline constexpr wchar_t kTextPanelClass[] = L"TCTextPanel";
inline constexpr wchar_t kInputBoxClass[] = L"TCInputBox";

struct TextStyle {
  HFONT font;  // owned by the caller
  COLORREF text_color;
  COLORREF back_color;     // used only with fill_back
  std::int32_t fill_back;  // fill the run's full line height with back_color first
  std::int32_t underline;  // a line under the run in text_color
};

// Committed text (one call per typed character, one per IME conversion
// result) and Backspace, called synchronously from the window procedure.
using StyledTextOnText = void (*)(void* context, const wchar_t* units, int unit_count);
using StyledTextOnBackspace = void (*)(void* context);

// Per-window state, allocated on WM_NCCREATE and freed on WM_NCDESTROY.
struct StyledTextState {
  wchar_t* text;              // unit_count + 1 units, owned
  std::uint8_t* style_index;  // one per unit, owned
  int unit_count;
  TextStyle styles[kStyledTextMaxStyles];
  int style_count;
  int is_input_box;  // created with a non-null creation parameter
  StyledTextOnText on_text;
  StyledTextOnBackspace on_backspace;
  void* callback_context;
  int input_enabled;  // callbacks are called only while set
  wchar_t pending_high_surrogate;
  int caret_x;  // end of the text, from the last paint
  int caret_y;
  int caret_height;  // height of the last line, from the last paint
  int has_caret;     // the window holds the system caret
  int caret_placed;  // the caret was put at placed_x, placed_y since it was created
  int placed_x;
  int placed_y;
  HFONT ime_font;       // the font last given to the IME
  HBITMAP back_buffer;  // double-buffering bitmap of the client size, kept between paints
  int back_width;
  int back_height;
};

// Registers both classes (same window procedure). Returns false when either
// registration fails.
bool styled_text_register_classes(HINSTANCE instance) noexcept;

// Replaces the content with copies of `units` and their style indices (at most
// kStyledTextMaxStyles styles are kept) and repaints. When memory runs out the
// widget shows nothing until the next successful update.
void styled_text_set_content(HWND window, const wchar_t* units, const std::uint8_t* style_index,
                             int unit_count, const TextStyle* styles, int style_count) noexcept;

void styled_text_set_callbacks(HWND window, StyledTextOnText on_text,
                               StyledTextOnBackspace on_backspace, void* context) noexcept;

// Turns delivery on or off; either way a half-typed surrogate pair is dropped.
void styled_text_enable_input(HWND window, int enabled) noexcept;

// Lays out `units` from (x, y) in lines no wider than `width`, breaking at
// spaces and around CJK characters, and draws them when `draw` is set. Returns
// the height; *end_position gets where the caret belongs (end of the text) and
// *last_line_height the height of its line (either may be null). A style index
// at or above style_count counts as style 0. Returns 0 without drawing when
// there are no styles or memory runs out.
int styled_text_draw(HDC dc, const wchar_t* units, const std::uint8_t* style_index, int unit_count,
                     const TextStyle* styles, int style_count, int x, int y, int width, int draw,
                     POINT* end_position, int* last_line_height) noexcept;

// Hands a finished IME conversion result to on_text as one call (when input is
// enabled and it is not empty). WM_IME_COMPOSITION with GCS_RESULTSTR reads the
// result string and calls this.
void styled_text_deliver_result(HWND window, const wchar_t* units, int unit_count) noexcept;
