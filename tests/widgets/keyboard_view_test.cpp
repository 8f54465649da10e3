// Keyboard view under Wine: next-key and Shift highlights with their hint,
// the cached rendering and its colours, level mode, geometry.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "keyboard/kana_layout.h"
#include "messages/messages.h"
#include "widgets/gdi_guard.h"
#include "widgets/keyboard_view.h"
#include "widgets/keyboard_view_render.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// Copies the converted text into a string before the converter's buffer is released. A conversion
// that gives nothing becomes an empty string.
std::wstring wide(const char* utf8) {
  const WideText w = text_utf8_to_utf16(utf8);
  return w ? std::wstring(w.get()) : std::wstring();
}

class KeyboardView : public ::testing::Test {
 protected:
  // The window class has to exist before the first CreateWindowExW, and one registration serves
  // the whole suite.
  static void SetUpTestSuite() { keyboard_view_register_class(GetModuleHandleW(nullptr)); }
  void SetUp() override {
    view_ = CreateWindowExW(0, kKeyboardViewClass, L"", WS_POPUP, 0, 0, 580, 206, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(view_, nullptr);
    ShowWindow(view_, SW_SHOWNOACTIVATE);
    // Sends the first paint at once, without a message loop, so the cached bitmap exists before a
    // test body runs.
    UpdateWindow(view_);
  }
  void TearDown() override { DestroyWindow(view_); }

  KeyboardViewState* state() { return ui_window_state<KeyboardViewState>(view_); }
  std::wstring hint() { return state()->hint_text ? state()->hint_text : L""; }
  void paint() {
    InvalidateRect(view_, nullptr, FALSE);
    UpdateWindow(view_);
  }
  int key_index(std::uint32_t cp) {
    int index = -1;
    keyboard_layout_find_key(state()->layout, cp, &index, nullptr);
    return index;
  }
  // A pixel of the cached rendering inside key `index`, clear of its captions.
  COLORREF key_fill(int index) {
    const LayoutKey& key = state()->layout->keys[index];
    const KeyboardViewGeometry g =
        keyboard_view_geometry(state()->layout, 580, 206, keyboard_view_hint_band(0));
    const int x = g.left + static_cast<int>((key.x + key.width / 2) * g.scale);
    const int y = static_cast<int>(key.row * g.scale) + 6;
    return GetPixel(state()->cache_dc, x, y);
  }

  // The cached rendering's pixels.
  std::vector<std::uint32_t> pixels() { return snapshot(state()); }
  static std::vector<std::uint32_t> snapshot(const KeyboardViewState* st) {
    BITMAP bm{};
    GetObjectW(st->cache_bitmap, sizeof bm, &bm);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height makes the rows run from top to bottom, so the pixel at x, y is element y *
    // width + x, as the count test expects.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // GDI will not delete a bitmap that is still selected into a device context. The locals end in
    // reverse order, so the selection goes first, then the memory context, then this bitmap.
    GdiObject dib(CreateDIBSection(st->cache_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    MemoryDc copy(st->cache_dc);
    SelectGuard select(copy.dc, dib.handle);
    BitBlt(copy.dc, 0, 0, bm.bmWidth, bm.bmHeight, st->cache_dc, 0, 0, SRCCOPY);
    // GDI may batch its drawing, so the copy has to be flushed before the bits are read through
    // the pointer.
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // The pixels are copied out here because the memory behind the pointer goes away with the
    // bitmap on return.
    return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
  }

  // The JIS keycaps' kana legends (on the JIS layout; indices past its keys
  // give none).
  void set_some_kana() {
    const char* plain[kKeyboardViewMaxKeys] = {};
    const char* shifted[kKeyboardViewMaxKeys] = {};
    for (int i = 0; i < kKeyboardViewMaxKeys; ++i) {
      plain[i] = kana_layout_legend(i, 0);
      shifted[i] = kana_layout_legend(i, 1);
    }
    keyboard_view_set_kana_legends(view_, plain, shifted);
  }

  HWND view_ = nullptr;
};

TEST_F(KeyboardView, StartsWithJisInFingerModeWithNothingLit) {
  EXPECT_EQ(state()->layout, keyboard_layout_get(LayoutJis));
  EXPECT_EQ(state()->levels_mode, 0);
  EXPECT_EQ(state()->highlight_key, -1);
  EXPECT_EQ(state()->shift_key, -1);
  EXPECT_EQ(state()->dirty, 0);  // painted once
  ASSERT_NE(state()->cache_bitmap, nullptr);
  // Unlit: finger colour moved 0.45 towards white (A: left pinky 245,158,158).
  EXPECT_EQ(key_fill(key_index('a')), RGB(249, 201, 201));
}

TEST_F(KeyboardView, NextKeyAndShiftOnBothLayouts) {
  struct Case {
    KeyboardLayoutId layout;
    std::uint32_t cp;
    const char* label;  // of the lit key; null: nothing lit
    int shift_kind;     // -1: no Shift lit
    const char* hint;
  };
  // The hint names the keys and then their fingers in the same order, Shift first. 'a' and 'A'
  // light the same key and differ only in Shift, and kana or kanji code points light nothing.
  const Case kCases[] = {
      {LayoutJis, 'A', "A", KeyKindRightShift, "次のキー：右Shift ＋ A　（右手小指 ＋ 左手小指）"},
      {LayoutUs, 'A', "A", KeyKindRightShift, "次のキー：右Shift ＋ A　（右手小指 ＋ 左手小指）"},
      {LayoutJis, 'a', "A", -1, "次のキー：A　（左手小指）"},
      {LayoutUs, 'a', "A", -1, "次のキー：A　（左手小指）"},
      {LayoutJis, ' ', "", -1, "次のキー：スペース　（親指）"},
      {LayoutUs, ' ', "", -1, "次のキー：スペース　（親指）"},
      {LayoutJis, 0x3042, nullptr, -1, ""},
      {LayoutUs, 0x65E5, nullptr, -1, ""},
  };
  // All cases run on one window, so the later ones also show that the previous light, Shift and
  // hint are cleared.
  for (const Case& c : kCases) {
    const KeyboardLayout* layout = keyboard_layout_get(c.layout);
    keyboard_view_set_layout(view_, layout);
    keyboard_view_show_next_key(view_, c.cp);
    EXPECT_EQ(hint(), wide(c.hint)) << c.hint;
    if (c.label == nullptr) {
      EXPECT_EQ(state()->highlight_key, -1);
    } else {
      ASSERT_GE(state()->highlight_key, 0) << c.hint;
      EXPECT_STREQ(layout->keys[state()->highlight_key].label, c.label);
    }
    if (c.shift_kind < 0) {
      EXPECT_EQ(state()->shift_key, -1) << c.hint;
    } else {
      ASSERT_GE(state()->shift_key, 0) << c.hint;
      EXPECT_EQ(layout->keys[state()->shift_key].kind, c.shift_kind) << c.hint;
    }
  }
}

TEST_F(KeyboardView, LitKeysTakeTheirColours) {
  keyboard_view_show_next_key(view_, 'A');
  paint();
  EXPECT_EQ(key_fill(key_index('a')), RGB(245, 158, 158));      // finger colour itself
  // A is typed by the left hand, so the right Shift is lit in the right little finger's colour.
  EXPECT_EQ(key_fill(state()->shift_key), RGB(245, 168, 219));  // right Shift
  // Each channel moves towards white and drops its fraction: 158 + 97 * 0.7 = 225.9 gives 225, and
  // 245 + 10 * 0.7 gives 252.
  EXPECT_EQ(key_fill(key_index('q')), RGB(252, 225, 225));      // others faded by 0.7
  // The underscore is typed by the right hand, so the light moves to the left Shift, which has the
  // same finger colour as A.
  keyboard_view_show_next_key(view_, '_');                      // JIS: left Shift
  paint();
  EXPECT_EQ(key_fill(state()->shift_key), RGB(245, 158, 158));
}

TEST_F(KeyboardView, SameNextKeyTwiceKeepsTheRendering) {
  keyboard_view_show_next_key(view_, 'A');
  // direct_updates counts changes shown at once and full_renders counts complete redraws, so their
  // differences tell which path a call took and whether it did any work.
  const long long updates = state()->direct_updates;
  const long long renders = state()->full_renders;
  keyboard_view_show_next_key(view_, 'A');
  EXPECT_EQ(state()->direct_updates, updates);
  keyboard_view_set_hint(view_, "別のヒント");  // the hint alone changes what is shown
  EXPECT_EQ(state()->direct_updates, updates + 1);
  keyboard_view_set_hint(view_, "別のヒント");
  EXPECT_EQ(state()->direct_updates, updates + 1);
  // The lit key stays the same, but Shift goes out and the hint changes; both are handled in a
  // single update.
  keyboard_view_show_next_key(view_, 'a');  // Shift no longer needed
  EXPECT_EQ(state()->direct_updates, updates + 2);
  EXPECT_EQ(state()->full_renders, renders);           // each redid only the keys that changed
  EXPECT_FALSE(GetUpdateRect(view_, nullptr, FALSE));  // shown at once, no paint cycle
}

TEST_F(KeyboardView, NoKeyWithTheCallersHintTwiceLeavesNothingToDo) {
  keyboard_view_show_next_key(view_, 'A');
  // Code point 0 matches no key, so the light goes out and the caller's text is shown.
  keyboard_view_show_next_key_with_hint(view_, 0, "かな入力中");
  EXPECT_EQ(state()->highlight_key, -1);
  EXPECT_EQ(hint(), wide("かな入力中"));
  const long long updates = state()->direct_updates;
  keyboard_view_show_next_key_with_hint(view_, 0, "かな入力中");
  EXPECT_EQ(state()->direct_updates, updates);
  EXPECT_FALSE(GetUpdateRect(view_, nullptr, FALSE));
  // A null hint asks for the text built from the key, which replaces the caller's text.
  keyboard_view_show_next_key_with_hint(view_, 'A', nullptr);  // the key's own hint
  EXPECT_EQ(state()->direct_updates, updates + 1);
  EXPECT_NE(hint(), wide("かな入力中"));
}

// The partial rendering equals a full one, and it is what the window shows:
// the copy to the window is clipped to the region that was rendered again.
TEST_F(KeyboardView, MovingTheNextKeyRedoesPartOfTheRenderingWithTheSamePixels) {
  const std::uint32_t kSteps[] = {'k', '"', ' ', '?', '_', 'p'};
  const int saved_dpi = ui_dpi();
  for (int dpi : {96, 144}) {
    if (dpi != ui_dpi()) {  // the outlines and their margins grow with the DPI
      DestroyWindow(view_);
      ui_set_dpi(dpi);
      view_ = CreateWindowExW(0, kKeyboardViewClass, L"", WS_POPUP, 0, 0, ui_scale(580),
                              ui_scale(206), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
      ShowWindow(view_, SW_SHOWNOACTIVATE);
      UpdateWindow(view_);
    }
    for (bool kana : {false, true}) {
      for (KeyboardLayoutId id : {LayoutJis, LayoutUs}) {
        keyboard_view_set_layout(view_, keyboard_layout_get(id));
        if (kana) set_some_kana();
        keyboard_view_show_next_key(view_, 'A');
        for (std::uint32_t cp : kSteps) {
          const long long renders = state()->full_renders;
          keyboard_view_show_next_key(view_, cp);
          EXPECT_EQ(state()->full_renders, renders) << "U+" << std::hex << cp;
          const std::vector<std::uint32_t> partial = pixels();
          state()->full_render = 1;
          state()->dirty = 1;
          paint();
          EXPECT_TRUE(pixels() == partial)
              << "U+" << std::hex << cp << (kana ? " with kana " : " ") << std::dec << dpi;
        }
        // Backspace and a key by index move the light the same way.
        const long long renders = state()->full_renders;
        keyboard_view_show_backspace(view_, "BS");
        keyboard_view_show_key(view_, key_index('j'), 1, nullptr);
        EXPECT_EQ(state()->full_renders, renders);
        const std::vector<std::uint32_t> partial = pixels();
        state()->full_render = 1;
        state()->dirty = 1;
        paint();
        EXPECT_TRUE(pixels() == partial) << dpi;
      }
    }
  }
  ui_set_dpi(saved_dpi);
  const long long renders = state()->full_renders;
  keyboard_view_show_next_key(view_, 0x3042);  // nothing lit: every key changes colour
  EXPECT_EQ(state()->full_renders, renders + 1);
}

// The same key asked for with Shift, without, and with it again (A, a, A;
// in kana input あ and ぁ on one key): the Shift key lights and goes out each
// time, and each partly redone rendering is the one a full one gives.
TEST_F(KeyboardView, TheShiftLightFollowsTheSameKeyWithAndWithoutShift) {
  for (KeyboardLayoutId id : {LayoutJis, LayoutUs}) {
    keyboard_view_set_layout(view_, keyboard_layout_get(id));
    const int a = key_index('a');
    // The Shift key's colours, lit and not, from whole renderings.
    const auto shift_fill_of = [&](std::uint32_t cp) {
      keyboard_view_show_next_key(view_, cp);
      state()->full_render = 1;
      state()->dirty = 1;
      paint();
      return state()->shift_key;
    };
    const int right_shift = shift_fill_of('A');
    ASSERT_GE(right_shift, 0);
    const COLORREF lit = key_fill(right_shift);
    shift_fill_of('q');
    const COLORREF unlit = key_fill(right_shift);
    ASSERT_NE(lit, unlit);
    const auto check = [&](bool shifted, const char* step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(state()->highlight_key, a);
      EXPECT_EQ(state()->shift_key, shifted ? right_shift : -1);
      const std::vector<std::uint32_t> partial = pixels();
      EXPECT_EQ(key_fill(right_shift), shifted ? lit : unlit);
      state()->full_render = 1;
      state()->dirty = 1;
      paint();
      EXPECT_TRUE(pixels() == partial);
    };
    for (const auto& [cp, shifted] :
         {std::pair<std::uint32_t, bool>{'A', true}, {'a', false}, {'A', true}, {'a', false}}) {
      keyboard_view_show_next_key(view_, cp);
      check(shifted, shifted ? "A" : "a");
    }
    for (int with_shift : {1, 0, 1}) {
      keyboard_view_show_key(view_, a, with_shift, nullptr);
      check(with_shift != 0, with_shift ? "key with Shift" : "key without");
    }
  }
}

TEST_F(KeyboardView, LevelModeColoursTypingKeysAndGreysModifiers) {
  const KeyboardLayout* layout = state()->layout;
  std::uint8_t levels[kKeyboardViewMaxKeys] = {};
  const char* texts[kKeyboardViewMaxKeys] = {};
  // Levels and texts are indexed by key position. Level 1 gives the green fill checked below and
  // level 3 the red one, while keys left at 0 stay light grey.
  levels[key_index('f')] = 1;
  levels[key_index('j')] = 3;
  texts[key_index('j')] = "4";
  // Lights A and its Shift first, so that the checks after the switch prove that level mode puts
  // them out.
  keyboard_view_show_next_key(view_, 'A');
  keyboard_view_show_levels(view_, levels, texts, 0);
  EXPECT_EQ(state()->levels_mode, 1);
  EXPECT_EQ(state()->highlight_key, -1);
  EXPECT_EQ(state()->shift_key, -1);
  ASSERT_NE(state()->key_texts[key_index('j')], nullptr);
  EXPECT_EQ(std::wstring(state()->key_texts[key_index('j')]), L"4");
  paint();
  EXPECT_EQ(key_fill(key_index('f')), RGB(143, 209, 143));
  EXPECT_EQ(key_fill(key_index('j')), RGB(240, 120, 110));
  EXPECT_EQ(key_fill(key_index('k')), RGB(230, 230, 230));
  EXPECT_EQ(key_fill(key_index(' ')), RGB(230, 230, 230));
  // Modifiers get a darker grey than the typing keys at level 0, and the space bar counts as a
  // typing key.
  EXPECT_EQ(key_fill(layout->key_count - 2), RGB(204, 204, 204));  // right Shift
  EXPECT_EQ(key_fill(0), RGB(204, 204, 204));

  keyboard_view_show_next_key(view_, 'a');  // back to finger mode
  EXPECT_EQ(state()->levels_mode, 0);
  keyboard_view_set_layout(view_, keyboard_layout_get(LayoutUs));
  // Texts belong to key positions, which mean other keys on another layout, so a layout change
  // must drop them.
  EXPECT_EQ(state()->key_texts[key_index('j')], nullptr);
  EXPECT_EQ(state()->highlight_key, -1);
}

TEST_F(KeyboardView, BackspaceAndKeysByIndex) {
  for (KeyboardLayoutId id : {LayoutJis, LayoutUs}) {
    const KeyboardLayout* layout = keyboard_layout_get(id);
    keyboard_view_set_layout(view_, layout);
    const int bs = keyboard_view_backspace_key(layout);
    ASSERT_GE(bs, 0);
    EXPECT_STREQ(layout->keys[bs].label, "BS");
    keyboard_view_show_backspace(view_, "消してください");
    EXPECT_EQ(state()->highlight_key, bs);
    EXPECT_EQ(state()->shift_key, -1);
    EXPECT_EQ(hint(), wide("消してください"));
    // Read without a paint, since the direct update has already brought the cached bitmap up to
    // date.
    EXPECT_EQ(key_fill(bs), RGB(245, 168, 219));  // the right pinky's colour

    // A key by index with Shift: the same light and hint as its character.
    keyboard_view_show_key(view_, key_index('a'), 1, nullptr);
    EXPECT_EQ(state()->highlight_key, key_index('a'));
    EXPECT_EQ(layout->keys[state()->shift_key].kind, KeyKindRightShift);
    EXPECT_EQ(hint(), wide("次のキー：右Shift ＋ A　（右手小指 ＋ 左手小指）"));
    keyboard_view_show_key(view_, key_index('k'), 0, "か");
    EXPECT_EQ(state()->shift_key, -1);
    EXPECT_EQ(hint(), wide("か"));
    // An index past the key list lights nothing, and the Shift asked for is dropped with it.
    keyboard_view_show_key(view_, 999, 1, nullptr);  // out of range: nothing lit
    EXPECT_EQ(state()->highlight_key, -1);
    EXPECT_EQ(state()->shift_key, -1);
  }
  EXPECT_EQ(keyboard_view_backspace_key(nullptr), -1);
}

TEST_F(KeyboardView, KanaLegendsAreDrawnUntilRemovedOrTheLayoutChanges) {
  keyboard_view_show_next_key(view_, 'a');
  // The unmarked rendering is kept so that removing the legends later can be compared pixel by
  // pixel.
  const std::vector<std::uint32_t> plain = pixels();
  set_some_kana();
  EXPECT_EQ(state()->show_kana, 1);
  ASSERT_NE(state()->kana_shifted_legends[key_index('z')], nullptr);
  EXPECT_EQ(std::wstring(state()->kana_shifted_legends[key_index('z')]), wide("っ"));
  ASSERT_NE(state()->kana_legends[key_index('q')], nullptr);
  EXPECT_EQ(std::wstring(state()->kana_legends[key_index('q')]), wide("た"));
  // A key with no kana of its own under Shift holds null there, not a repeat of the plain legend.
  EXPECT_EQ(state()->kana_shifted_legends[key_index('q')], nullptr);
  EXPECT_EQ(state()->kana_legends[keyboard_view_backspace_key(state()->layout)], nullptr);
  const std::vector<std::uint32_t> with_kana = pixels();
  EXPECT_FALSE(with_kana == plain);
  // The legends stay in level mode (the result after a kana run).
  keyboard_view_show_levels(view_, nullptr, nullptr, 0);
  EXPECT_EQ(state()->show_kana, 1);
  keyboard_view_show_next_key(view_, 'a');
  EXPECT_TRUE(pixels() == with_kana);
  // Null for both lists turns the legends off and brings back the original pixels.
  keyboard_view_set_kana_legends(view_, nullptr, nullptr);
  EXPECT_EQ(state()->show_kana, 0);
  EXPECT_TRUE(pixels() == plain);
  set_some_kana();
  keyboard_view_set_layout(view_, keyboard_layout_get(LayoutUs));
  EXPECT_EQ(state()->show_kana, 0);
  EXPECT_EQ(state()->kana_legends[key_index('a')], nullptr);
}

// Guided lessons mark the keys included so far: the others are greyed until
// the marks are lifted or the layout changes; the next key is never greyed.
TEST_F(KeyboardView, KeysNotMarkedAreGreyed) {
  keyboard_view_show_next_key(view_, 0);
  const COLORREF f = key_fill(key_index('f'));
  const COLORREF q = key_fill(key_index('q'));
  std::uint8_t marked[kKeyboardViewMaxKeys] = {};
  marked[key_index('f')] = 1;
  keyboard_view_set_marked_keys(view_, marked);
  EXPECT_EQ(key_fill(key_index('f')), f);
  EXPECT_EQ(key_fill(key_index('q')), RGB(238, 238, 238));
  keyboard_view_show_next_key(view_, 'f');
  EXPECT_EQ(key_fill(key_index('q')), RGB(238, 238, 238));
  EXPECT_NE(key_fill(key_index('f')), RGB(238, 238, 238));
  keyboard_view_show_next_key(view_, 0);
  keyboard_view_set_marked_keys(view_, nullptr);
  EXPECT_EQ(key_fill(key_index('q')), q);
  keyboard_view_set_marked_keys(view_, marked);
  keyboard_view_set_layout(view_, keyboard_layout_get(LayoutUs));
  EXPECT_EQ(state()->has_marks, 0);
}

// A per-key count is drawn inside its key, whole, and counts up to two digits
// at least as tall as the interface font's digits (a 14-pixel font at 96 DPI);
// a rate too wide for that ("100%") is made smaller until it fits. At 96 and
// 144 DPI.
TEST_F(KeyboardView, CountsAreLegibleInsideTheirKeys) {
  struct Case {
    const char* text;
    int min_height;  // ink height at 96 DPI
  };
  const Case kCases[] = {{"x3", 10}, {"x12", 10}, {"4%", 10}, {"100%", 7}};
  for (int dpi : {96, 144}) {
    const int saved = ui_dpi();
    ui_set_dpi(dpi);
    const int width = ui_scale(580);
    HWND view = CreateWindowExW(0, kKeyboardViewClass, L"", WS_POPUP, 0, 0, width, ui_scale(206),
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(view, SW_SHOWNOACTIVATE);
    UpdateWindow(view);
    auto* st = ui_window_state<KeyboardViewState>(view);
    for (const Case& c : kCases) {
      std::uint8_t levels[kKeyboardViewMaxKeys] = {};
      const char* texts[kKeyboardViewMaxKeys] = {};
      int index = -1;
      keyboard_layout_find_key(st->layout, 'j', &index, nullptr);
      levels[index] = 3;
      texts[index] = " ";  // a count without ink: the captions move up as for any count
      keyboard_view_show_levels(view, levels, texts, 0);
      const std::vector<std::uint32_t> without = snapshot(st);
      texts[index] = c.text;
      keyboard_view_show_levels(view, levels, texts, 0);
      const std::vector<std::uint32_t> with = snapshot(st);
      // The ink the count added, and the key's own rectangle.
      const LayoutKey& key = st->layout->keys[index];
      const KeyboardViewGeometry g =
          keyboard_view_geometry(st->layout, width, ui_scale(206), keyboard_view_hint_band(0));
      const int key_left = g.left + static_cast<int>(key.x * g.scale) + 2;
      const int key_top = static_cast<int>(key.row * g.scale) + 3;
      const int key_right = g.left + static_cast<int>((key.x + key.width) * g.scale) - 2;
      const int key_bottom = static_cast<int>((key.row + 1) * g.scale) - 1;
      int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
      for (int y = 0; y < ui_scale(206); ++y) {
        for (int x = 0; x < width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * width + x;
          if (with[i] == without[i]) continue;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
      ASSERT_GE(bottom, 0) << c.text << " " << dpi;
      EXPECT_GT(top, key_top + 1) << c.text << " " << dpi;
      EXPECT_LT(bottom, key_bottom - 1) << c.text << " " << dpi;
      EXPECT_GT(left, key_left) << c.text << " " << dpi;
      EXPECT_LT(right, key_right) << c.text << " " << dpi;
      EXPECT_GE(bottom - top + 1, ui_scale(c.min_height)) << c.text << " " << dpi;
    }
    DestroyWindow(view);
    ui_set_dpi(saved);
  }
}

// The level legend never covers the hint text: under the keys where there is
// room, after the text where the keys are narrow, and without the text where
// the view is too narrow for both.
TEST(KeyboardViewLegend, NeverCoversTheHintText) {
  struct Case {
    LegendRoom room;
    LegendPlace place;
  } const cases[] = {
      // hint_left, hint_width, keys_right, view_width, legend_width, spacing
      {{25, 150, 600, 640, 300, 14}, {300, true}},  // room under the keys
      {{25, 0, 300, 640, 400, 14}, {-100, true}},   // no hint text: as before
      {{25, 190, 450, 700, 420, 14}, {229, true}},  // after the hint text
      {{25, 190, 450, 600, 420, 14}, {30, false}},  // too narrow for both
      {{25, 190, 300, 400, 420, 14}, {0, false}},   // not even for the legend
  };
  for (const Case& c : cases) {
    const LegendPlace got = keyboard_view_legend_place(c.room);
    EXPECT_EQ(got.left, c.place.left) << c.room.view_width << " " << c.room.hint_width;
    EXPECT_EQ(got.hint_shown, c.place.hint_shown) << c.room.view_width;
    if (got.hint_shown && c.room.hint_width > 0) {
      EXPECT_GE(got.left, c.room.hint_left + c.room.hint_width + c.room.spacing);
    }
  }
}

TEST_F(KeyboardView, GeometryFor580PixelsAt96Dpi) {
  const KeyboardViewGeometry g =
      keyboard_view_geometry(keyboard_layout_get(LayoutJis), 580, 206, keyboard_view_hint_band(0));
  EXPECT_NEAR(g.scale, 35.6f, 1e-4);
  EXPECT_EQ(g.left, 23);
}

// The rendering covers the client area: a taller view gets larger keys
// (as large as its width allows, keeping their shape), a larger hint text a
// taller band below them.
TEST_F(KeyboardView, KeysFollowTheViewsSizeAndKeepTheirShape) {
  const float usual = keyboard_view_state_geometry(state(), 580, 206).scale;
  SetWindowPos(view_, nullptr, 0, 0, 580, 320, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  paint();
  BITMAP bm{};
  GetObjectW(state()->cache_bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmHeight, 320);
  const KeyboardViewGeometry tall = keyboard_view_state_geometry(state(), 580, 320);
  EXPECT_GT(tall.scale, usual);
  EXPECT_NEAR(tall.scale, 578.0f / 15, 1e-3);  // limited by the width now
  keyboard_view_set_text_size(view_, 200);
  EXPECT_GT(keyboard_view_hint_band(200), keyboard_view_hint_band(100));
  EXPECT_LT(keyboard_view_state_geometry(state(), 580, 206).scale, usual);
}

TEST_F(KeyboardView, TheSchemeColoursTheKeysAndTheBackground) {
  keyboard_view_set_scheme(view_, &color_scheme_dark());
  paint();
  EXPECT_EQ(key_fill(key_index('a')),
            color_scheme_finger_key(color_scheme_dark(), FingerLeftPinky, true, KeyShadeIdle).fill);
  EXPECT_EQ(GetPixel(state()->cache_dc, 1, 1), color_scheme_dark()[ColorWindowBack]);
  keyboard_view_set_scheme(view_, nullptr);
  paint();
  EXPECT_EQ(key_fill(key_index('a')), RGB(249, 201, 201));
}

// The voicing marks beside @ and [ on JIS keycaps: at 96 DPI each is drawn
// large enough to show its shape (two strokes, a ring), not as a dot: at
// least 40 percent of an ordinary kana legend's height and width (in the
// legends' font they came to a fifth).
TEST_F(KeyboardView, VoicingMarksAreToldApartAt96Dpi) {
  const char* plain[kKeyboardViewMaxKeys] = {};
  const char* shifted[kKeyboardViewMaxKeys] = {};
  for (int i = 0; i < kKeyboardViewMaxKeys; ++i) {
    plain[i] = kana_layout_legend(i, 0);
    shifted[i] = kana_layout_legend(i, 1);
  }
  keyboard_view_set_kana_legends(view_, plain, shifted);
  const std::vector<std::uint32_t> all = pixels();
  const KeyboardViewGeometry g = keyboard_view_state_geometry(state(), 580, 206);
  struct Ink {
    int width, height;
    std::vector<bool> map;
  };
  // The ink of one key's unshifted legend: what goes when it is left out.
  auto ink_of = [&](std::uint32_t cp) {
    const int index = key_index(cp);
    const char* saved = plain[index];
    plain[index] = " ";  // nothing drawn, and the Latin captions stay where they are
    keyboard_view_set_kana_legends(view_, plain, shifted);
    const std::vector<std::uint32_t> without = pixels();
    plain[index] = saved;
    const LayoutKey& key = state()->layout->keys[index];
    const int left = g.left + static_cast<int>(key.x * g.scale);
    const int right = g.left + static_cast<int>((key.x + key.width) * g.scale);
    const int top = static_cast<int>(key.row * g.scale);
    const int bottom = static_cast<int>((key.row + 1) * g.scale);
    int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
    Ink ink{};
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * 580 + x;
        const bool on = all[i] != without[i];
        ink.map.push_back(on);
        if (!on) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    ink.width = x1 - x0 + 1;
    ink.height = y1 - y0 + 1;
    return ink;
  };
  const Ink ta = ink_of('q');  // た
  const Ink dakuten = ink_of('@');
  const Ink handakuten = ink_of('[');
  ASSERT_GT(ta.height, 0);
  for (const Ink* mark : {&dakuten, &handakuten}) {
    EXPECT_GE(5 * mark->height, 2 * ta.height) << mark->height << " of " << ta.height;
    EXPECT_GE(5 * mark->width, 2 * ta.width) << mark->width << " of " << ta.width;
  }
  EXPECT_NE(dakuten.map, handakuten.map);
}

}  // namespace
