// The Getting Started window: its sections laid out one under the other with
// the picture of the hands after the home position, and its Close button.
#include "app/getting_started_window.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "app/app_context.h"
#include "messages/messages.h"
#include "tools/tool_window.h"
#include "widgets/hands_picture.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// Builds a window of static controls, a picture and a button, and lays them out by measured text
// height, so no section has a fixed height. The first getting_started_show creates the window,
// whose creation messages bind a GettingStarted state and make the controls at a nominal size.
// Later calls reuse that window: they refresh the picture, run lay_out, present the window and
// focus the Close button. Closing only hides it, and the handle kept in AppContext is cleared on
// destruction so that the next show can make a new one.
constexpr int kClientWidth = 640;  // at 96 DPI
constexpr int kMargin = 16;
constexpr int kPictureHeight = 190;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

struct Section {
  MessageId heading;
  MessageId text;
};
constexpr std::array<Section, 5> kSections = {{
    {MsgGettingStartedWhereHeading, MsgGettingStartedWhere},
    {MsgGettingStartedHomeHeading, MsgGettingStartedHome},
    {MsgGettingStartedModesHeading, MsgGettingStartedModes},
    {MsgGettingStartedTyposHeading, MsgGettingStartedTypos},
    {MsgGettingStartedJapaneseHeading, MsgGettingStartedJapanese},
}};
// An index into kSections: a section inserted or moved ahead of the home position has to change
// this too, or the picture lands under another text.
constexpr std::size_t kPictureAfter = 1;  // the home position's section

// Creation parameter that lives on the stack of getting_started_show, so the state copies the
// pointer out of it and does not keep the config.
struct GettingStartedConfig {
  AppContext* app;
};

// headings[i] and texts[i] belong to kSections[i]. A control that could not be made leaves its
// handle null.
struct GettingStarted {
  explicit GettingStarted(const GettingStartedConfig& c) noexcept : app(c.app) {}
  AppContext* app;
  std::array<HWND, kSections.size()> headings{};
  std::array<HWND, kSections.size()> texts{};
  HWND picture = nullptr;
  HWND close = nullptr;
};

GettingStarted* state_of(HWND window) noexcept {
  return ui_window_state_of_class<GettingStarted>(window, kGettingStartedClass);
}

// A section's text (a format: "%%" is its percent sign), with the names of
// the modes and typos where it takes them.
std::string section_text(MessageId id) {
  if (id == MsgGettingStartedModes)
    return message_format(MsgGettingStartedModes, message_text(MsgModeFree),
                          message_text(MsgModeOneMinuteTest), message_text(MsgModeWeakSpots));
  if (id == MsgGettingStartedTypos)
    return message_format(MsgGettingStartedTypos, message_text(MsgJudgeStrict),
                          message_text(MsgJudgeFree));
  return message_format_chosen(id);
}

HWND make_static(HWND window, const AppContext& app, const std::string& text, FlowFont font) {
  const UiWideString wide = ui_utf16_from_utf8(text.c_str());
  HWND control = CreateWindowExW(0, L"STATIC", wide ? wide.get() : L"",
                                 WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 10, 10,
                                 window, nullptr, app.instance, nullptr);
  // The control does not own the font: it stays with app and has to outlive the control's use of
  // it.
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(app.fonts[font]), FALSE);
  return control;
}

void create_controls(HWND window, GettingStarted& s) {
  const AppContext& app = *s.app;
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    s.headings[i] = make_static(window, app, message_text(kSections[i].heading), FlowFontUiBold);
    s.texts[i] = make_static(window, app, section_text(kSections[i].text), FlowFontUi);
  }
  // The class has to be registered before the picture can be made; if that fails, picture stays
  // null and lay_out leaves no gap for it.
  if (hands_picture_register_class(app.instance))
    s.picture = hands_picture_create(window, app.layout, 0, 0, 10, 10);
  if (s.picture)
    SendMessageW(s.picture, WM_SETFONT, reinterpret_cast<WPARAM>(app.fonts[FlowFontSmallUi]),
                 FALSE);
  const UiWideString close = ui_utf16_from_utf8(message_text(MsgGettingStartedClose));
  // With IDCANCEL as its id, a click arrives at handle as the same command that dialog-style key
  // handling sends for Esc.
  s.close = CreateWindowExW(0, L"BUTTON", close ? close.get() : L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 10, 10,
                            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                            app.instance, nullptr);
  if (s.close)
    SendMessageW(s.close, WM_SETFONT, reinterpret_cast<WPARAM>(app.fonts[FlowFontUi]), FALSE);
}

// The height `control`'s text takes when wrapped to `width`.
int text_height(HWND control, int width) {
  if (!control) return 0;
  const int length = GetWindowTextLengthW(control);
  // One character more than the length, for the terminator that GetWindowTextW writes.
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  HDC dc = GetDC(control);
  if (!dc) return 0;
  // A fresh DC holds the system font, so the control's own font is selected to make the measured
  // lines match the drawn ones. The old font goes back before the DC is released.
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT box{0, 0, width, 0};
  // DT_CALCRECT draws nothing and extends box.bottom to the wrapped height. DT_NOPREFIX matches
  // the control's SS_NOPREFIX, so an ampersand is measured as itself.
  DrawTextW(dc, text.c_str(), length, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return box.bottom;
}

// Places every control from the top and sizes the window to hold them.
void lay_out(HWND window, GettingStarted& s) {
  // At 96 DPI the width is 640, the margins take 16 on each side and inner is 608.
  const int width = ui_scale(kClientWidth);
  const int inner = width - 2 * ui_scale(kMargin);
  const int x = ui_scale(kMargin);
  int y = ui_scale(kMargin);
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    const int heading = text_height(s.headings[i], inner);
    MoveWindow(s.headings[i], x, y, inner, heading, FALSE);
    y += heading + ui_scale(2);
    const int text = text_height(s.texts[i], inner);
    MoveWindow(s.texts[i], x, y, inner, text, FALSE);
    y += text + ui_scale(10);
    if (i == kPictureAfter && s.picture) {
      MoveWindow(s.picture, x, y, inner, ui_scale(kPictureHeight), FALSE);
      y += ui_scale(kPictureHeight) + ui_scale(10);
    }
  }
  const int button_width = ui_scale(kButtonWidth);
  // Flush with the right margin: at 96 DPI its left edge is 640 - 16 - 96 = 528.
  MoveWindow(s.close, width - x - button_width, y, button_width, ui_scale(kButtonHeight), FALSE);
  y += ui_scale(kButtonHeight) + ui_scale(kMargin);
  // y is now the client height needed. Adding the window's frame makes left and top negative, so
  // the outer size is taken as differences.
  RECT frame{0, 0, width, y};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The moves above asked for no repaint, so the whole client area is redrawn once here.
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // FALSE makes the creation fail, so no window goes on without its state.
      if (!ui_bind_state_from_config<GettingStarted, GettingStartedConfig>(window, lparam))
        return FALSE;
      break;
    case WM_CREATE:
      if (GettingStarted* s = state_of(window)) create_controls(window, *s);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK) {
        ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Returns without DefWindowProcW, whose answer to WM_CLOSE would be to destroy the window.
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      // Has to run before the state is freed, since it reads s. The comparison leaves the kept
      // handle alone if it names another window.
      if (GettingStarted* s = state_of(window); s && s->app->getting_started_window == window)
        s->app->getting_started_window = nullptr;
      ui_free_state<GettingStarted>(window);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The handler builds strings and can throw, which must not leave a noexcept window procedure; the
// call therefore goes through ui_procedure_boundary.
LRESULT CALLBACK getting_started_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept {
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return handle(window, message, wparam, lparam); });
}

}  // namespace

void getting_started_show(AppContext& app) noexcept {
  if (!app.getting_started_window) {
    // 600 is only a starting height; lay_out replaces it with the measured one.
    const ToolWindowClass window_class{kGettingStartedClass, getting_started_procedure,
                                       kClientWidth, 600};
    const GettingStartedConfig config{&app};
    app.getting_started_window = tool_window_create(app.instance, window_class, app.main_window,
                                                    message_text(MsgGettingStartedTitle), &config);
  }
  HWND window = app.getting_started_window;
  GettingStarted* s = state_of(window);
  if (!s) return;
  try {
    // The keyboard layout may have changed while the window was hidden.
    if (s->picture) hands_picture_set_layout(s->picture, app.layout);
    lay_out(window, *s);
  } catch (const std::bad_alloc&) {
    // The window shows what it last laid out.
  }
  tool_window_present(window, app.main_window);
  if (s->close) SetFocus(s->close);
}

HWND getting_started_picture(HWND window) noexcept {
  const GettingStarted* s = state_of(window);
  return s ? s->picture : nullptr;
}
