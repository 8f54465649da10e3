// The exercise text panel (TCTextPanel) and the typing box (TCInputBox): styled,
// wrapped UTF-16 text with one style index per unit; the input box also turns
// keyboard and IME input into on_text and on_backspace calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "appearance/color_scheme.h"
#include "widgets/styled_text_lines.h"

inline constexpr int kStyledTextMaxStyles = 6;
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

// What a screen reader reads of a panel or the input box in place of its
// whole content (the exercise alone, the typed text alone, the next key);
// asked only when a client reads it. May throw std::bad_alloc.
using StyledTextAccessibleText = std::wstring (*)(void* context);

// Per-window state, made on WM_NCCREATE and freed on WM_NCDESTROY. The back
// buffer always holds the whole client area as it should look: an update
// redraws the changed cells there and copies only those to the window at
// once (no paint cycle); WM_PAINT copies from it.
struct StyledTextState {
  StyledTextLines<wchar_t> content;  // units, style indices, widths, lines laid out
  TextStyle styles[kStyledTextMaxStyles] = {};
  int style_count = 0;
  TextStyleMetrics metrics[kStyledTextMaxStyles] = {};  // of the styles' fonts
  int is_input_box = 0;  // created with a non-null creation parameter
  StyledTextOnText on_text = nullptr;
  StyledTextOnBackspace on_backspace = nullptr;
  void* callback_context = nullptr;
  int input_enabled = 0;  // callbacks are called only while set
  wchar_t pending_high_surrogate = 0;
  int caret_x = 0;  // end of the text, from the last layout
  int caret_y = 0;
  int caret_height = 0;  // height of the last line, from the last layout
  int has_caret = 0;     // the window holds the system caret
  int caret_placed = 0;  // the caret was put at placed_x, placed_y since it was created
  int placed_x = 0;
  int placed_y = 0;
  HFONT ime_font = nullptr;  // the font last given to the IME
  HDC back_dc = nullptr;     // memory DC holding back_buffer, kept with the window
  HGDIOBJ back_dc_original = nullptr;
  HBITMAP back_buffer = nullptr;  // the client area's rendering
  int back_width = 0;
  int back_height = 0;
  int back_valid = 0;  // back_buffer shows the current content everywhere
  int text_top = 0;    // y of the first line (the input box scrolls its end into view)
  // Counters for tests and benchmarks: updates drawn at once, and full renderings.
  long long direct_updates = 0;
  long long full_renders = 0;
  std::vector<RECT> last_shown;         // what the latest direct update copied to the window
  const ColorScheme* scheme = nullptr;  // background and frame colours; null: light
  HBRUSH back_brush = nullptr;          // of the scheme, made on first use: a keystroke's
  HBRUSH frame_brush = nullptr;         // redraw should not make brushes
  StyledTextAccessibleText accessible_value = nullptr;  // null: the content
  StyledTextAccessibleText accessible_description = nullptr;
  void* accessible_context = nullptr;
};

// Registers both classes (same window procedure) once. True when both are
// registered, now or already; false when either registration fails.
bool styled_text_register_classes(HINSTANCE instance) noexcept;

// Replaces the content with copies of `units` and their style indices (at most
// kStyledTextMaxStyles styles are kept) and shows it: only the lines and cells
// that changed are laid out and drawn again, directly when the window is
// visible. When memory runs out the widget shows nothing until the next
// successful update.
void styled_text_set_content(HWND window, const wchar_t* units, const std::uint8_t* style_index,
                             int unit_count, const TextStyle* styles, int style_count) noexcept;

// The same for a caller that knows what changed: units [first, first +
// remove_count) are replaced by `insert_count` units of `units` with their
// style indices (null: style 0), and the styles by `styles`. Nothing else is
// compared, so the cost does not grow with the text (a keystroke on a long
// exercise changes the style of two units). Out-of-range positions are
// clamped to the content.
void styled_text_replace_range(HWND window, int first, int remove_count, const wchar_t* units,
                               const std::uint8_t* style_index, int insert_count,
                               const TextStyle* styles, int style_count) noexcept;

void styled_text_set_callbacks(HWND window, StyledTextOnText on_text,
                               StyledTextOnBackspace on_backspace, void* context) noexcept;

// What screen readers read as the window's value and description (either may
// be null: the value is then the whole content, and there is no description).
// The window text is the accessible name.
void styled_text_set_accessible(HWND window, StyledTextAccessibleText value,
                                StyledTextAccessibleText description, void* context) noexcept;

// The colours of the background (the window's, or the input box's with its
// frame) from `scheme` (null: the light scheme), which must outlive the
// window or the next call; the text's colours come with its styles. Drawn
// again even for the same scheme, whose colours may have changed.
void styled_text_set_scheme(HWND window, const ColorScheme* scheme) noexcept;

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
