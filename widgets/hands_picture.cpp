// The home-position picture: keys of the letter rows in finger colours, the
// hands drawn over them with each fingertip on its home key.
#include "widgets/hands_picture.h"

#include <algorithm>
#include <memory>

#include "widgets/gdi_guard.h"
#include "widgets/ui_class.h"

namespace {

// The picture in key units: the three letter rows and the space row (rows 1
// to 4 of the layout), and below them the part of the palms that reaches
// past the keyboard.
constexpr float kFirstRow = 1.0f;
constexpr float kPictureRows = 5.3f;
constexpr float kPalmTop = 3.45f;  // palms rest over the lower letter row
constexpr float kPalmBottom = 5.3f;
constexpr float kFingerWidth = 0.64f;
constexpr float kPinkyWidth = 0.56f;

// Indexed by finger id, so the order must follow the finger constants. An entry left out would be
// zero, which is black.
constexpr COLORREF kFingerColors[kFingerCount] = {
    RGB(245, 158, 158), RGB(250, 199, 128), RGB(247, 235, 133),
    RGB(163, 222, 148), RGB(209, 209, 209), RGB(140, 209, 245),
    RGB(179, 184, 250), RGB(219, 173, 242), RGB(245, 168, 219),
};
constexpr COLORREF kSkin = RGB(247, 222, 201);
constexpr COLORREF kSkinOutline = RGB(160, 112, 88);
constexpr COLORREF kKeyOutline = RGB(150, 150, 150);
constexpr COLORREF kKeyText = RGB(60, 60, 60);
constexpr COLORREF kHomeText = RGB(20, 20, 20);

struct HandsPicture {
  // Kept as a pointer, not copied, so the layout must outlive the window.
  const KeyboardLayout* layout = nullptr;
  HFONT font = nullptr;  // the parent's, not owned
};

HandsPicture* state_of(HWND window) {
  return ui_window_state_of_class<HandsPicture>(window, kHandsPictureClass);
}

const KeyboardLayout* or_jis(const KeyboardLayout* layout) {
  return layout ? layout : keyboard_layout_get(LayoutJis);
}

// Key units to pixels inside the drawing area.
struct Frame {
  // Pixels per key unit; left and top are the pixel position of the picture's origin, where the
  // first letter row starts.
  float scale;
  float left;
  float top;
  int x(float units) const { return static_cast<int>(left + units * scale + 0.5f); }
  int y(float row) const { return static_cast<int>(top + (row - kFirstRow) * scale + 0.5f); }
  // At least one pixel, so that outlines, insets and corners do not vanish in a tiny picture.
  int size(float units) const { return std::max(1, static_cast<int>(units * scale + 0.5f)); }
};

// The tighter direction sets the scale, so keys stay square, and spare width is split evenly. For
// a layout 15 units wide in an area of 800 by 212, width allows 53.3 and height 40; the scale is
// 40, the picture 600 wide and 100 pixels in from the left.
Frame frame_for(const RECT& area, const KeyboardLayout* layout) {
  const float width = static_cast<float>(area.right - area.left);
  const float height = static_cast<float>(area.bottom - area.top);
  const float scale = std::max(1.0f, std::min(width / layout->width, height / kPictureRows));
  return {scale, area.left + (width - layout->width * scale) / 2, static_cast<float>(area.top)};
}

COLORREF finger_color(int finger) {
  // A finger id outside the table falls back to the thumb's colour instead of reading past the
  // array.
  return finger >= 0 && finger < kFingerCount ? kFingerColors[finger] : kFingerColors[FingerThumb];
}

COLORREF lighter(COLORREF c) {
  // Moves each channel six tenths of the way to white, in integers: 158 gives 158 + 97 * 6 / 10 =
  // 216. The keys become paler than the fingertips, which use the full colour.
  auto channel = [](int v) { return static_cast<BYTE>(v + (255 - v) * 6 / 10); };
  return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

void centred_text(HDC dc, const RECT& r, const char* utf8, COLORREF color) {
  wchar_t text[16] = {};
  // The count includes the terminator, so 1 is an empty label and 0 a failed conversion, such as a
  // label longer than 15 UTF-16 units. Neither draws anything.
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, 16) <= 1) return;
  SetTextColor(dc, color);
  RECT box = r;
  // DT_NOPREFIX keeps an ampersand on a key from being taken as an underline mark.
  DrawTextW(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

RECT key_rect(const Frame& f, const LayoutKey& key) {
  // The inset on every side leaves a gap between keys: at scale 40 it is 2 pixels, so neighbours
  // stand 4 apart.
  const int inset = std::max(1, f.size(0.05f));
  return {f.x(key.x) + inset, f.y(key.row) + inset, f.x(key.x + key.width) - inset,
          f.y(key.row + 1) - inset};
}

void paint_keys(HDC dc, const Frame& f, const KeyboardLayout* layout) {
  SolidPen pen(1, kKeyOutline);
  SelectGuard pen_guard(dc, pen.handle);
  const int round = f.size(0.18f);
  for (int i = 0; i < layout->key_count; ++i) {
    const LayoutKey& key = layout->keys[i];
    // Rows above the first letter row are not part of the picture and would land above its top
    // edge.
    if (key.row < kFirstRow) continue;
    const RECT r = key_rect(f, key);
    SolidBrush fill(lighter(finger_color(key.finger)));
    // Declared after the brush so that it is destroyed first: the old brush goes back into the DC
    // before DeleteObject runs, since an object must not be deleted while selected. The other pens
    // and brushes here depend on the same order.
    SelectGuard brush_guard(dc, fill.handle);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, round, round);
    if (key.kind == KeyKindCharacter) centred_text(dc, r, key.label, kKeyText);
  }
}

// One hand: the palm, the four fingers from it to their home keys and the
// thumb on the space bar. `fingers` are the hand's four finger ids, little
// finger first.
void paint_hand(HDC dc, const Frame& f, const KeyboardLayout* layout, const int home[kFingerCount],
                const int fingers[4], bool left) {
  float palm_left = 1e9f;
  float palm_right = -1e9f;
  for (int i = 0; i < 4; ++i) {
    const int k = home[fingers[i]];
    // A hand missing any home key is not drawn at all. This check also lets the last loop use
    // home[] as an index without testing it again.
    if (k < 0) return;
    const LayoutKey& key = layout->keys[k];
    const float half = (i == 0 ? kPinkyWidth : kFingerWidth) / 2;
    // The palm spans the outer edges of the four fingers. With centres at 2, 3, 4 and 5, little
    // finger first, it runs from 2 - 0.28 to 5 + 0.32, before the 0.1 margin added on both sides.
    palm_left = std::min(palm_left, key.x + key.width / 2 - half);
    palm_right = std::max(palm_right, key.x + key.width / 2 + half);
  }
  SolidPen pen(std::max(1, f.size(0.04f)), kSkinOutline);
  SolidBrush skin(kSkin);
  SelectGuard pen_guard(dc, pen.handle);
  SelectGuard brush_guard(dc, skin.handle);
  const int round = f.size(0.7f);
  RoundRect(dc, f.x(palm_left - 0.1f), f.y(kPalmTop), f.x(palm_right + 0.1f), f.y(kPalmBottom),
            round, round);
  // The thumb reaches from the palm's inner side to the space bar.
  const int space = home[FingerThumb];
  if (space >= 0) {
    const LayoutKey& bar = layout->keys[space];
    // Left and right thumbs land at 30 and 70 percent of the bar: for one starting at 4 and 6
    // wide, at 5.8 and 8.2. paint_tips uses the same fractions and must be changed together with
    // these.
    const float tip = bar.x + bar.width * (left ? 0.3f : 0.7f);
    const float root = left ? palm_right - 0.8f : palm_left + 0.8f;
    // The tip may lie on either side of the root, so min and max put the rectangle's edges in
    // order.
    RoundRect(dc, f.x(std::min(tip, root) - 0.3f), f.y(bar.row + 0.2f),
              f.x(std::max(tip, root) + 0.3f), f.y(bar.row + 0.85f), f.size(0.6f), f.size(0.6f));
  }
  for (int i = 0; i < 4; ++i) {
    const LayoutKey& key = layout->keys[home[fingers[i]]];
    const float half = (i == 0 ? kPinkyWidth : kFingerWidth) / 2;
    const float centre = key.x + key.width / 2;
    // Drawn after the palm and reaching half a unit into it, so the finger covers the palm's upper
    // outline. Corners as wide as the finger itself make its end round.
    RoundRect(dc, f.x(centre - half), f.y(key.row + 0.15f), f.x(centre + half),
              f.y(kPalmTop + 0.5f), f.size(half * 2), f.size(half * 2));
  }
}

// The fingertips in their fingers' colours, each with its key's letter.
void paint_tips(HDC dc, const Frame& f, const KeyboardLayout* layout,
                const int home[kFingerCount]) {
  SolidPen pen(std::max(1, f.size(0.04f)), kSkinOutline);
  SelectGuard pen_guard(dc, pen.handle);
  for (int finger = 0; finger < kFingerCount; ++finger) {
    // Each finger is checked by itself, so tips still appear for a hand that paint_hand left out.
    if (finger == FingerThumb || home[finger] < 0) continue;
    const LayoutKey& key = layout->keys[home[finger]];
    const float half =
        (finger == FingerLeftPinky || finger == FingerRightPinky ? kPinkyWidth : kFingerWidth) / 2;
    const float centre = key.x + key.width / 2;
    SolidBrush fill(finger_color(finger));
    SelectGuard brush_guard(dc, fill.handle);
    const RECT tip{f.x(centre - half), f.y(key.row + 0.12f), f.x(centre + half),
                   f.y(key.row + 0.88f)};
    Ellipse(dc, tip.left, tip.top, tip.right, tip.bottom);
    centred_text(dc, tip, key.label, kHomeText);
    // The bump that lets the index fingers find F and J without looking.
    if (key.home_mark) {
      const int y = f.y(key.row + 0.74f);
      MoveToEx(dc, f.x(centre - 0.12f), y, nullptr);
      LineTo(dc, f.x(centre + 0.12f), y);
    }
  }
  // The thumbs' tips on the space bar.
  if (const int space = home[FingerThumb]; space >= 0) {
    const LayoutKey& bar = layout->keys[space];
    SolidBrush fill(finger_color(FingerThumb));
    SelectGuard brush_guard(dc, fill.handle);
    for (const float at : {0.3f, 0.7f}) {
      const float centre = bar.x + bar.width * at;
      Ellipse(dc, f.x(centre - 0.3f), f.y(bar.row + 0.17f), f.x(centre + 0.3f),
              f.y(bar.row + 0.88f));
    }
  }
}

void paint(HWND window) {
  PaintGuard p(window);
  if (!p.dc) return;
  RECT client{};
  GetClientRect(window, &client);
  // The whole background is filled here because WM_ERASEBKGND is answered without erasing, which
  // avoids a flash between erasing and drawing.
  FillRect(p.dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const HandsPicture* st = state_of(window);
  // Destroyed before the PaintGuard, so the old font is back in the DC before EndPaint releases
  // it.
  SelectGuard font_guard(p.dc, st && st->font ? st->font : GetStockObject(DEFAULT_GUI_FONT));
  hands_picture_paint(p.dc, client, or_jis(st ? st->layout : nullptr));
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      auto st = std::make_unique<HandsPicture>();
      // The pointer hands_picture_create passed as the creation parameter. The break then lets
      // DefWindowProcW finish WM_NCCREATE, whose result decides whether creation goes on.
      st->layout = static_cast<const KeyboardLayout*>(
          reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
      ui_bind_state(window, std::move(st));
      break;
    }
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window receives, so no later one needs the state.
      ui_free_state<HandsPicture>(window);
      break;
    case WM_SETFONT:
      // Just the handle is stored, so whoever sent it must keep the font alive while this window
      // may paint.
      if (HandsPicture* st = state_of(window)) st->font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK hands_picture_procedure(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
  // make_unique in the handler can throw, while this callback is noexcept: an exception that got
  // out of it would end the program. The handler therefore runs inside the boundary.
  return ui_procedure_boundary(window, message, wparam, lparam,
                               [&] { return handle(window, message, wparam, lparam); });
}

}  // namespace

bool hands_picture_register_class(HINSTANCE instance) noexcept {
  return ui_register_class(instance, kHandsPictureClass, hands_picture_procedure, 0, nullptr,
                           false);
}

HWND hands_picture_create(HWND parent, const KeyboardLayout* layout, int x, int y, int width,
                          int height) noexcept {
  return CreateWindowExW(0, kHandsPictureClass, L"", WS_CHILD | WS_VISIBLE, x, y, width, height,
                         parent, nullptr, GetModuleHandleW(nullptr),
                         const_cast<KeyboardLayout*>(or_jis(layout)));
}

void hands_picture_set_layout(HWND window, const KeyboardLayout* layout) noexcept {
  if (HandsPicture* st = state_of(window)) {
    st->layout = or_jis(layout);
    InvalidateRect(window, nullptr, TRUE);
  }
}

void hands_picture_home_keys(const KeyboardLayout* layout, int keys[kFingerCount]) noexcept {
  std::fill(keys, keys + kFingerCount, -1);
  if (!layout) return;
  for (int i = 0; i < layout->key_count; ++i) {
    const LayoutKey& key = layout->keys[i];
    const int finger = key.finger;
    if (key.kind == KeyKindSpace) {
      keys[FingerThumb] = i;
      continue;
    }
    // Only character keys of row 2, the home row, qualify. The exact comparison requires the
    // layout to store that row as exactly 2.
    if (key.kind != KeyKindCharacter || key.row != 2.0f || finger >= kFingerCount) continue;
    // The index fingers rest on the marked keys, the other fingers on their
    // key nearest the index finger: the last from the left on the left
    // hand, the first on the right hand.
    const bool left = finger < FingerThumb;
    if (finger == FingerLeftIndex || finger == FingerRightIndex) {
      if (key.home_mark) keys[finger] = i;
    } else if (left || keys[finger] < 0) {
      keys[finger] = i;
    }
  }
}

void hands_picture_paint(HDC dc, const RECT& area, const KeyboardLayout* layout) noexcept {
  layout = or_jis(layout);
  const Frame f = frame_for(area, layout);
  // Captions are drawn straight over the coloured shapes; an opaque background would put a box
  // behind each letter.
  SetBkMode(dc, TRANSPARENT);
  int home[kFingerCount];
  hands_picture_home_keys(layout, home);
  // The order is the layering: keys first, hands over them, and tips last, because the fingers
  // hide the captions of their home keys and paint_tips draws those letters again.
  paint_keys(dc, f, layout);
  static constexpr int kLeft[4] = {FingerLeftPinky, FingerLeftRing, FingerLeftMiddle,
                                   FingerLeftIndex};
  static constexpr int kRight[4] = {FingerRightPinky, FingerRightRing, FingerRightMiddle,
                                    FingerRightIndex};
  paint_hand(dc, f, layout, home, kLeft, true);
  paint_hand(dc, f, layout, home, kRight, false);
  paint_tips(dc, f, layout, home);
}
