// A window showing the practice widgets as the main window uses them, for
// screenshots: widget_demo [--mode=finger|levels|rates|us|kana|kana-levels|backspace]
//   [--lang=ja|en] [--dpi=N] [--close-after=MS]
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keyboard/kana_layout.h"
#include "messages/messages.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// One Demo serves main and the input box's two callbacks, which get its address as their context.
// It lives on main's stack, which holds because main returns only after the message loop has
// ended.
struct Demo {
  HWND panel;
  HWND input;
  HWND keyboard;
  HFONT text_font;
  HFONT note_font;
  std::wstring typed;
  const ColorScheme* scheme;
};

// Sends the whole typed text again after every change. Each UTF-16 unit gets one style byte, which
// is an index into input_styles, so text and styles must have the same length.
void show_input(Demo* demo) {
  // The exercise is "日本語の練習 Typing"; the learner typed one wrong character.
  std::vector<std::uint8_t> styles(demo->typed.size(), 0);
  // The wrong mark belongs to position 3, not to a character. With three or fewer units left after
  // backspacing there is no such element, hence the check on the size.
  if (styles.size() > 3) styles[3] = 1;
  const ColorScheme& c = *demo->scheme;
  const TextStyle input_styles[2] = {
      {demo->text_font, c[ColorInputText], 0, 0, 0},
      {demo->text_font, c[ColorWrongText], 0, 0, 1},
  };
  styled_text_set_content(demo->input, demo->typed.data(), styles.data(),
                          static_cast<int>(demo->typed.size()), input_styles, 2);
}

// The length comes from count, so the text is appended without looking for a terminator.
void on_text(void* context, const wchar_t* units, int count) {
  auto* demo = static_cast<Demo*>(context);
  demo->typed.append(units, static_cast<std::size_t>(count));
  show_input(demo);
}

void on_backspace(void* context) {
  auto* demo = static_cast<Demo*>(context);
  // pop_back on an empty string is undefined behaviour, so a Backspace with nothing typed only
  // redraws.
  if (!demo->typed.empty()) demo->typed.pop_back();
  show_input(demo);
}

// The kana legends of the JIS keycaps, as kana input shows them.
void set_kana_legends(HWND keyboard) {
  const char* plain[kKeyboardViewMaxKeys] = {};
  const char* shifted[kKeyboardViewMaxKeys] = {};
  for (int i = 0; i < kKeyboardViewMaxKeys; ++i) {
    plain[i] = kana_layout_legend(i, 0);
    shifted[i] = kana_layout_legend(i, 1);
  }
  keyboard_view_set_kana_legends(keyboard, plain, shifted);
}

// The index starts at -1, which is what the caller gets if the lookup does not set it.
int key_of(char latin) {
  int index = -1;
  keyboard_layout_find_key(keyboard_layout_get(LayoutJis), static_cast<unsigned char>(latin),
                           &index, nullptr);
  return index;
}

// The Weak Spots window's heat map: error rates in per cent and the legend.
void show_rates(HWND keyboard) {
  const KeyboardLayout* layout = keyboard_layout_get(LayoutJis);
  std::uint8_t levels[kKeyboardViewMaxKeys] = {};
  const char* texts[kKeyboardViewMaxKeys] = {};
  const char* rates[] = {"4%", "12%", "100%", "0%"};
  const char keys[] = "1qazwsxedcrfvtgb";
  // Level and text both follow i % 4, so they stay paired: "1" gets level 0 with 4%, "q" level 1
  // with 12%, "a" level 2 with 100%, "z" level 3 with 0%, and "w" starts again at level 0.
  for (int i = 0; keys[i] != '\0'; ++i) {
    int index = -1;
    // A character the layout lacks is skipped, since index would still be -1 and must not reach
    // the arrays below.
    if (!keyboard_layout_find_key(layout, static_cast<unsigned char>(keys[i]), &index, nullptr)) {
      continue;
    }
    levels[index] = static_cast<std::uint8_t>(i % 4);
    texts[index] = rates[i % 4];
  }
  keyboard_view_show_levels(keyboard, levels, texts, 1);
  keyboard_view_set_hint(keyboard, message_text(MsgWeakHeatMapTitle));
}

void show_levels(HWND keyboard) {
  const KeyboardLayout* layout = keyboard_layout_get(LayoutJis);
  std::uint8_t levels[kKeyboardViewMaxKeys] = {};
  const char* texts[kKeyboardViewMaxKeys] = {};
  const char* counts[] = {"x3", "x1", "x12"};
  const char mixed[] = "asdfjkl;ertuio";
  for (int i = 0; mixed[i] != '\0'; ++i) {
    int index = -1;
    if (!keyboard_layout_find_key(layout, static_cast<unsigned char>(mixed[i]), &index, nullptr)) {
      continue;
    }
    // Levels cycle through 1, 2 and 3: "a" gets 1, "s" 2, "d" 3 and "f" 1 again. Keys that are not
    // in the string keep level 0 and a null text.
    levels[index] = static_cast<std::uint8_t>(1 + i % 3);
    if (levels[index] == 3) texts[index] = counts[i % 3];
  }
  // As after a run: counts, no legend, the result's hint.
  keyboard_view_show_levels(keyboard, levels, texts, 0);
  keyboard_view_set_hint(keyboard, message_text(MsgKeysHadErrors));
}

// Both ways of closing end in WM_DESTROY: the timer destroys the window here, and the close box
// does so through DefWindowProcW. The quit message posted there is what ends the loop in main.
LRESULT CALLBACK demo_procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  switch (msg) {
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, msg, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "finger";
  int close_after = 0;
  bool dark = false;
  // Options are matched by prefix, and the number added to argv[i] skips that prefix. A repeated
  // option overrides the earlier one, and an unknown argument is ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--mode=", 7) == 0) mode = argv[i] + 7;
    if (std::strncmp(argv[i], "--close-after=", 14) == 0) close_after = std::atoi(argv[i] + 14);
    // atoi yields 0 for text that is not a number, and the maximum raises that to 96. The DPI has
    // to be set here, before the fonts are made and sizes go through ui_scale.
    if (std::strncmp(argv[i], "--dpi=", 6) == 0) ui_set_dpi(std::max(96, std::atoi(argv[i] + 6)));
    if (std::strcmp(argv[i], "--lang=en") == 0) set_display_language(LanguageEnglish);
    if (std::strcmp(argv[i], "--dark") == 0) dark = true;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // The classes must be registered before CreateWindowExW names them below.
  styled_text_register_classes(instance);
  keyboard_view_register_class(instance);
  ui_register_class(
      instance, L"TCWidgetDemo", demo_procedure, 0,
      CreateSolidBrush((dark ? color_scheme_dark() : color_scheme_light())[ColorWindowBack]),
      false);
  HWND main_window = CreateWindowExW(0, L"TCWidgetDemo", L"Tapwise widget demo",
                                     WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, ui_scale(640),
                                     ui_scale(520), nullptr, nullptr, instance, nullptr);

  Demo demo{};
  demo.scheme = dark ? &color_scheme_dark() : &color_scheme_light();
  demo.text_font = ui_create_font(ui_faces_japanese_text, 22, 0);
  demo.note_font = ui_create_font(ui_faces_japanese_ui, 14, 0);
  demo.panel =
      CreateWindowExW(0, kTextPanelClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(20), ui_scale(16),
                      ui_scale(580), ui_scale(110), main_window, nullptr, instance, nullptr);
  demo.input = CreateWindowExW(0, kInputBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                               ui_scale(20), ui_scale(134), ui_scale(580), ui_scale(70),
                               main_window, nullptr, instance, reinterpret_cast<void*>(1));
  demo.keyboard = CreateWindowExW(0, kKeyboardViewClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(20),
                                  ui_scale(216), ui_scale(580), ui_scale(206), main_window, nullptr,
                                  instance, nullptr);

  // Exercise panel: typed part, current character, pending part, note after an LF.
  const std::wstring exercise =
      L"\x65E5\x672C\x8A9E\x306E\x7DF4\x7FD2 Typing practice, "
      L"\x3072\x3089\x304C\x306A and English words wrap at spaces\n"
      L"\x6CE8\x8A18: a note in its own style";
  // Every unit starts as pending (2) and the other parts are then written over it: units 0 to 3
  // are typed (0), unit 4 is current (1), and everything from the line feed on is the note (3).
  std::vector<std::uint8_t> panel_styles(exercise.size(), 2);
  for (std::size_t i = 0; i < 4; ++i) panel_styles[i] = 0;
  panel_styles[4] = 1;
  for (std::size_t i = exercise.find(L'\n'); i < exercise.size(); ++i) panel_styles[i] = 3;
  const ColorScheme& c = *demo.scheme;
  // The order must match the numbers in panel_styles, as each style byte selects an entry here.
  const TextStyle exercise_styles[4] = {
      {demo.text_font, c[ColorTypedText], 0, 0, 0},
      {demo.text_font, c[ColorCurrentText], c[ColorCurrentBack], 1, 1},
      {demo.text_font, c[ColorWindowText], 0, 0, 0},
      {demo.note_font, c[ColorNoteText], 0, 0, 0},
  };
  styled_text_set_content(demo.panel, exercise.data(), panel_styles.data(),
                          static_cast<int>(exercise.size()), exercise_styles, 4);

  // The first three characters agree with the exercise and the fourth does not, which is the one
  // show_input marks as wrong.
  demo.typed = L"\x65E5\x672C\x8A9E\x3092";
  show_input(&demo);
  styled_text_set_callbacks(demo.input, on_text, on_backspace, &demo);
  styled_text_enable_input(demo.input, 1);

  keyboard_view_set_scheme(demo.keyboard, demo.scheme);
  styled_text_set_scheme(demo.panel, demo.scheme);
  styled_text_set_scheme(demo.input, demo.scheme);
  // The layout and the legends are set apart from the display chosen below, so "kana-levels" gets
  // kana legends and levels, while "us" goes on to the last branch, as "finger" and any unknown
  // mode do.
  if (mode == "us") keyboard_view_set_layout(demo.keyboard, keyboard_layout_get(LayoutUs));
  if (mode == "kana" || mode == "kana-levels") set_kana_legends(demo.keyboard);
  if (mode == "rates") {
    show_rates(demo.keyboard);
  } else if (mode == "levels" || mode == "kana-levels") {
    show_levels(demo.keyboard);
  } else if (mode == "kana") {
    // The next kana is "っ": Shift and the Z key.
    keyboard_view_show_key(demo.keyboard, key_of('z'), 1, nullptr);
  } else if (mode == "backspace") {
    keyboard_view_show_backspace(demo.keyboard, message_text(MsgErrorStands));
  } else {
    keyboard_view_show_next_key(demo.keyboard, 'A');
  }

  ShowWindow(main_window, SW_SHOW);
  UpdateWindow(main_window);
  SetForegroundWindow(main_window);
  SetFocus(demo.input);
  // Without the option, or with a value that is not a positive number, there is no timer and the
  // window stays until it is closed.
  if (close_after > 0) SetTimer(main_window, 1, static_cast<UINT>(close_after), nullptr);
  MSG msg;
  // GetMessageW returns 0 for the quit message and -1 for an error; the comparison ends the loop
  // on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The controls draw with these fonts, so they are deleted only after the loop.
  DeleteObject(demo.text_font);
  DeleteObject(demo.note_font);
  return 0;
}
