// Keystroke-to-screen cost of the practice widgets against a plain EDIT control
// in the same run: for each character of a 60-character exercise, the time
// from sending WM_CHAR to the end of painting (UpdateWindow), with each
// widget's own update timed apart; then the same keystroke on exercises of
// 100 KB and 10 MB in one line.
//   widgets_bench [--rounds=N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// Times one typed character on a hidden-input Win32 window tree, comparing the practice widgets
// with a plain EDIT control. A character sent to the input box comes back through
// Practice::on_text, which extends the typed string, and show then pushes the new state into the
// panel, the input box and the keyboard view. main drives both sides with the same text and drains
// the message queue between samples, so pending work from one is not charged to the next. Later
// sections time a status line, repaints without new content and very long texts, and all samples
// are reduced to medians and percentiles at the end.
const wchar_t kExercise[] = L"The quick brown fox jumps over the lazy dog, then naps a bit";
// The subtraction drops the terminating null, which sizeof counts as an element.
constexpr int kExerciseLength = sizeof(kExercise) / sizeof(kExercise[0]) - 1;
// The report's text says "60-character" literally, so changing the exercise must fail here until
// that wording is changed too.
static_assert(kExerciseLength == 60);

// Returns microseconds from an arbitrary origin, so only differences mean anything. The frequency
// is queried once, on the first call. Multiplying as double keeps the scaling from overflowing
// 64-bit integers; at 10,000,000 counts a second, 50 counts become 5.
double now_us() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// What the main window does after each committed character: recolour the
// exercise and the typed text, move the next-key highlight.
struct Practice {
  HWND panel;
  HWND input;
  HWND keyboard;
  // Indexed by the values show writes: 0 for characters already typed, 1 for the current one, 2
  // for those still to come.
  TextStyle panel_styles[3];
  TextStyle input_styles[2];
  std::wstring typed;
  // Off while the windows are set up, so the first paints add no samples.
  bool timing = false;
  // Time spent inside the update calls of show. main has local vectors with the same names that
  // hold the UpdateWindow calls made afterwards.
  std::vector<double> panel_us, input_us, keyboard_us;

  // Rebuilds the whole state from the length of typed, so it also serves as the reset: with typed
  // empty, the first character becomes the current one and the input box gets zero units.
  void show() {
    const int done = static_cast<int>(typed.size());
    std::uint8_t panel_index[kExerciseLength];
    // With done = 3, characters 0 to 2 get style 0, character 3 gets style 1 and the rest style 2.
    // With done = 60 no character is current.
    for (int i = 0; i < kExerciseLength; ++i) panel_index[i] = i < done ? 0 : (i == done ? 1 : 2);
    const double t0 = now_us();
    styled_text_set_content(panel, kExercise, panel_index, kExerciseLength, panel_styles, 3);
    const double t1 = now_us();
    std::vector<std::uint8_t> input_index(typed.size(), 0);
    styled_text_set_content(input, typed.data(), input_index.data(), done, input_styles, 2);
    const double t2 = now_us();
    // After the last character there is no next key, and 0 is passed instead of reading on into
    // the terminator.
    keyboard_view_show_next_key(keyboard, done < kExerciseLength ? kExercise[done] : 0);
    const double t3 = now_us();
    if (timing) {
      panel_us.push_back(t1 - t0);
      input_us.push_back(t2 - t1);
      keyboard_us.push_back(t3 - t2);
    }
  }
  // Static so that it can be a plain callback; context is the Practice object that main
  // registered. The units are taken by count, with no need for a terminator.
  static void on_text(void* context, const wchar_t* units, int count) {
    auto* p = static_cast<Practice*>(context);
    p->typed.append(units, static_cast<std::size_t>(count));
    p->show();
  }
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// Goes idle the way a message loop does and returns how long that took.
double idle() {
  const double t0 = now_us();
  // With no handles and a timeout of 0 this does not block; it only enters the wait as a message
  // loop would. MWMO_INPUTAVAILABLE makes it also report input that is already queued.
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The time includes the handlers of whatever messages were dispatched, pending WM_PAINT among
  // them. TranslateMessage is not called, so real key presses do not turn into WM_CHAR and mix
  // with the sent ones.
  return now_us() - t0;
}

// Window procedure for the cheapest possible repaint, the floor against which the other paint
// times are read.
LRESULT CALLBACK empty_paint_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region. Without it Windows would keep producing WM_PAINT,
    // and the loop in idle would not end.
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  // Claims the background is erased, so that no fill is added to the floor.
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  for (int i = 1; i < argc; ++i) {
    // Text that is not a number reads as 0 and is raised to 1, so at least one round runs.
    // Arguments that do not match are ignored.
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Both registrations must come before the CreateWindowExW calls that name these classes.
  styled_text_register_classes(instance);
  keyboard_view_register_class(instance);
  // Shown, not hidden, because Windows does not paint an invisible window and UpdateWindow would
  // then have nothing to time.
  HWND main_window =
      CreateWindowExW(0, L"STATIC", L"widgets bench", WS_POPUP | WS_VISIBLE, 0, 0, ui_scale(1240),
                      ui_scale(520), nullptr, nullptr, instance, nullptr);
  HFONT font = ui_create_font(ui_faces_japanese_text, 22, 0);
  Practice practice{};
  practice.panel =
      CreateWindowExW(0, kTextPanelClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(10), ui_scale(10),
                      ui_scale(580), ui_scale(110), main_window, nullptr, instance, nullptr);
  practice.input = CreateWindowExW(0, kInputBoxClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(10),
                                   ui_scale(130), ui_scale(580), ui_scale(70), main_window, nullptr,
                                   instance, reinterpret_cast<void*>(1));
  practice.keyboard = CreateWindowExW(0, kKeyboardViewClass, L"", WS_CHILD | WS_VISIBLE,
                                      ui_scale(10), ui_scale(210), ui_scale(580), ui_scale(206),
                                      main_window, nullptr, instance, nullptr);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, ui_scale(620),
                              ui_scale(130), ui_scale(580), ui_scale(70), main_window, nullptr,
                              instance, nullptr);
  WNDCLASSEXW empty_class{};
  empty_class.cbSize = sizeof empty_class;
  empty_class.lpfnWndProc = empty_paint_procedure;
  empty_class.hInstance = instance;
  empty_class.lpszClassName = L"BenchEmptyPaint";
  RegisterClassExW(&empty_class);
  HWND empty = CreateWindowExW(0, L"BenchEmptyPaint", L"", WS_CHILD | WS_VISIBLE, ui_scale(620),
                               ui_scale(210), ui_scale(580), ui_scale(206), main_window, nullptr,
                               instance, nullptr);
  // The control uses the font without owning it, so both sides share one font and main deletes it
  // at the end.
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  practice.panel_styles[0] = {font, RGB(150, 150, 150), 0, 0, 0};
  practice.panel_styles[1] = {font, RGB(0, 0, 0), RGB(255, 236, 140), 1, 1};
  practice.panel_styles[2] = {font, RGB(20, 20, 20), 0, 0, 0};
  practice.input_styles[0] = {font, RGB(30, 30, 30), 0, 0, 0};
  practice.input_styles[1] = {font, RGB(200, 30, 30), RGB(255, 220, 220), 1, 1};
  // The input box is given the address of a local, so practice must stay in place for as long as
  // the box can call back.
  styled_text_set_callbacks(practice.input, Practice::on_text, nullptr, &practice);
  styled_text_enable_input(practice.input, 1);
  // Gets the first paints out of the way before timing is switched on.
  UpdateWindow(main_window);
  idle();

  // Between two keystrokes the application waits for input, and that is when
  // Wine copies what was painted to the X server. Each keystroke is therefore
  // followed by an idle wait, timed on its own ("flush").
  std::vector<double> widgets_us, edit_us, panel_us, input_us, keyboard_us;
  practice.timing = true;
  std::vector<double> widgets_flush_us, edit_flush_us;
  std::vector<double> widgets_round_ms, edit_round_ms;
  for (int round = 0; round < rounds; ++round) {
    // Both sides start the round empty and already painted, so the first character is not charged
    // for clearing the previous round's text.
    practice.typed.clear();
    practice.show();
    SetWindowTextW(edit, L"");
    UpdateWindow(main_window);
    idle();
    // Alternate which side goes first each round so neither gains from the
    // other warming the caches.
    const bool edit_first = round % 2 == 1;
    double widgets_total = 0;
    double edit_total = 0;
    for (int pass = 0; pass < 2; ++pass) {
      // In round 0 edit_first is false, so pass 0 runs the widgets and pass 1 the EDIT; in round 1
      // the order is reversed. Either way each side runs once a round.
      const bool run_edit = (pass == 0) == edit_first;
      for (int i = 0; i < kExerciseLength; ++i) {
        if (run_edit) {
          const double t0 = now_us();
          // SendMessageW calls the window procedure directly, so no queueing delay is counted. The
          // last argument is a repeat count of 1.
          SendMessageW(edit, WM_CHAR, kExercise[i], 1);
          // UpdateWindow paints before it returns, which lets the next clock reading include the
          // drawing.
          UpdateWindow(edit);
          const double t1 = now_us();
          // Called after t1 was read, so the flush stays out of the keystroke's own time.
          edit_flush_us.push_back(idle());
          edit_us.push_back(t1 - t0);
          edit_total += t1 - t0;
        } else {
          const double t0 = now_us();
          SendMessageW(practice.input, WM_CHAR, kExercise[i], 1);
          const double t1 = now_us();
          // The three windows are updated one by one so that their costs can be told apart; t4 -
          // t0 covers the character and all three.
          UpdateWindow(practice.panel);
          const double t2 = now_us();
          UpdateWindow(practice.input);
          const double t3 = now_us();
          UpdateWindow(practice.keyboard);
          const double t4 = now_us();
          widgets_flush_us.push_back(idle());
          widgets_us.push_back(t4 - t0);
          panel_us.push_back(t2 - t1);
          input_us.push_back(t3 - t2);
          keyboard_us.push_back(t4 - t3);
          widgets_total += t4 - t0;
        }
      }
    }
    // Sums of the 60 keystrokes without their flushes, from microseconds to milliseconds: 60
    // keystrokes of 50 make 3000, stored as 3.
    widgets_round_ms.push_back(widgets_total / 1000);
    edit_round_ms.push_back(edit_total / 1000);
  }
  practice.timing = false;

  // The status line after a keystroke: a standard label, which repaints
  // inside WM_SETTEXT, against a text panel showing the same text.
  std::vector<double> label_us, status_panel_us;
  {
    HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                                 ui_scale(620), ui_scale(10), ui_scale(580), ui_scale(24),
                                 main_window, nullptr, instance, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HWND status =
        CreateWindowExW(0, kTextPanelClass, L"", WS_CHILD | WS_VISIBLE, ui_scale(620), ui_scale(40),
                        ui_scale(580), ui_scale(24), main_window, nullptr, instance, nullptr);
    const TextStyle status_style{font, RGB(0, 0, 0), 0, 0, 0};
    UpdateWindow(main_window);
    idle();
    for (int i = 0; i < 300; ++i) {
      wchar_t text[96];
      // The tenths digit differs from one pass to the next, so there is always something new to
      // draw. For i = 125 the text has 0:12.5, 17 errors and 225 chars/min.
      std::swprintf(text, 96, L"0:%02d.%d    Completed: 3    Errors: %d    %d chars/min",
                    i / 10 % 60, i % 10, i / 7, 200 + i % 50);
      const double t0 = now_us();
      SetWindowTextW(label, text);
      UpdateWindow(label);
      const double t1 = now_us();
      // Drains what the label left behind before the panel's clock starts.
      idle();
      const double t2 = now_us();
      styled_text_set_content(status, text, nullptr, static_cast<int>(std::wcslen(text)),
                              &status_style, 1);
      UpdateWindow(status);
      const double t3 = now_us();
      idle();
      label_us.push_back(t1 - t0);
      status_panel_us.push_back(t3 - t2);
    }
    DestroyWindow(label);
    DestroyWindow(status);
  }

  // Floors: what the same windows cost with nothing new to show, and the
  // layout and drawing of the exercise alone into a memory bitmap.
  std::vector<double> empty_paint_us, edit_repaint_us, panel_repaint_us, keyboard_copy_us,
      draw_only_us;
  {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, ui_scale(580), ui_scale(110));
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::uint8_t index[kExerciseLength] = {};
    for (int i = 0; i < 200; ++i) {
      double t0 = now_us();
      idle();
      const double e0 = now_us();
      InvalidateRect(empty, nullptr, FALSE);
      UpdateWindow(empty);
      empty_paint_us.push_back(now_us() - e0);
      InvalidateRect(edit, nullptr, TRUE);
      UpdateWindow(edit);
      double t1 = now_us();
      // Invalidates without changing the content, so the time is that of a repaint alone.
      InvalidateRect(practice.panel, nullptr, FALSE);
      UpdateWindow(practice.panel);
      double t2 = now_us();
      InvalidateRect(practice.keyboard, nullptr, FALSE);
      UpdateWindow(practice.keyboard);
      double t3 = now_us();
      // Draws straight into the bitmap with every character in style 0, leaving out window
      // messages and painting to the screen.
      styled_text_draw(memory, kExercise, index, kExerciseLength, practice.panel_styles, 3, 0, 0,
                       ui_scale(580), 1, nullptr, nullptr);
      double t4 = now_us();
      edit_repaint_us.push_back(t1 - t0);
      panel_repaint_us.push_back(t2 - t1);
      keyboard_copy_us.push_back(t3 - t2);
      draw_only_us.push_back(t4 - t3);
    }
    // The bitmap must be out of the DC before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  // A keystroke on one-line exercises of 100 KB and 10 MB: the panel's update
  // with the current character moved on by one (the text itself unchanged).
  // by_range: through styled_text_replace_range, naming the two changed units.
  struct LongRun {
    // Length in wchar_t units.
    int units;
    bool by_range;
    std::vector<double> us;
  };
  LongRun long_runs[] = {
      {100 * 1024, false, {}}, {10 * 1024 * 1024, false, {}}, {10 * 1024 * 1024, true, {}}};
  for (LongRun& run : long_runs) {
    std::wstring text(static_cast<std::size_t>(run.units), L'a');
    // Puts a space after every five letters, at 5, 11, 17 and so on, and no line break, so the
    // text stays one line with places to wrap.
    for (std::size_t i = 5; i < text.size(); i += 6) text[i] = L' ';
    std::vector<std::uint8_t> index(text.size(), 2);
    // The full text is set and painted before the clock is used, so each sample is an update of
    // content already there.
    styled_text_set_content(practice.panel, text.data(), index.data(), run.units,
                            practice.panel_styles, 3);
    UpdateWindow(practice.panel);
    for (int p = 0; p < 40; ++p) {
      // Step p marks unit p as typed and p + 1 as current. Nothing else changes from the step
      // before, which is why the range call below can name just two units starting at p. This
      // happens before t0 and is not timed.
      index[static_cast<std::size_t>(p)] = 0;
      index[static_cast<std::size_t>(p) + 1] = 1;
      const double t0 = now_us();
      if (run.by_range) {
        styled_text_replace_range(practice.panel, p, 2, text.data() + p, index.data() + p, 2,
                                  practice.panel_styles, 3);
      } else {
        styled_text_set_content(practice.panel, text.data(), index.data(), run.units,
                                practice.panel_styles, 3);
      }
      UpdateWindow(practice.panel);
      run.us.push_back(now_us() - t0);
      idle();
    }
  }

  const double w = median(widgets_us);
  const double e = median(edit_us);
  std::printf("widgets_bench: %d rounds of a %d-character exercise, per keystroke (microseconds)\n",
              rounds, kExerciseLength);
  std::printf("%-52s %10s %10s %10s\n", "", "median", "p95", "p99");
  // Prints one row; its three columns must match the heading printed above.
  auto line = [](const char* label, const std::vector<double>& v) {
    std::printf("%-52s %10.1f %10.1f %10.1f\n", label, median(v), percentile(v, 0.95),
                percentile(v, 0.99));
  };
  line("plain EDIT: WM_CHAR + UpdateWindow", edit_us);
  line("widgets: WM_CHAR + 3 x UpdateWindow", widgets_us);
  line("flush at the next idle wait, after EDIT", edit_flush_us);
  line("flush at the next idle wait, after widgets", widgets_flush_us);
  // These three rows come from show, through practice; the "UpdateWindow afterwards" rows below
  // come from main's own vectors.
  line("  text panel: update, drawn at once", practice.panel_us);
  line("  input box: update, drawn at once", practice.input_us);
  line("  keyboard view: next key, drawn at once", practice.keyboard_us);
  line("  text panel: UpdateWindow afterwards", panel_us);
  line("  input box: UpdateWindow afterwards", input_us);
  line("  keyboard view: UpdateWindow afterwards", keyboard_us);
  line("floor: BeginPaint + EndPaint, nothing drawn", empty_paint_us);
  line("floor: EDIT repaint, nothing changed", edit_repaint_us);
  line("floor: text panel repaint, nothing changed", panel_repaint_us);
  line("floor: keyboard repaint from its cache", keyboard_copy_us);
  line("floor: exercise layout + draw, memory bitmap", draw_only_us);
  line("status line as a label: WM_SETTEXT + UpdateWindow", label_us);
  line("status line as a text panel: update + UpdateWindow", status_panel_us);
  line("keystroke on a 100 KB one-line exercise (panel)", long_runs[0].us);
  line("keystroke on a 10 MB one-line exercise (panel)", long_runs[1].us);
  line("the same, the changed units named (replace_range)", long_runs[2].us);
  std::printf("per 60-character exercise (ms, median): EDIT %.2f, widgets %.2f\n",
              median(edit_round_ms), median(widgets_round_ms));
  std::printf("ratio widgets / EDIT (median per keystroke): %.2f\n", e > 0 ? w / e : 0.0);
  // The slow tail gets its own ratio, because the ratio of medians does not show occasional slow
  // keystrokes. A zero divisor prints 0.
  std::printf("ratio widgets / EDIT (p99 per keystroke): %.2f\n",
              percentile(edit_us, 0.99) > 0
                  ? percentile(widgets_us, 0.99) / percentile(edit_us, 0.99)
                  : 0.0);
  // Destroying the parent destroys its child windows too, so none of them still uses the font when
  // it is deleted.
  DestroyWindow(main_window);
  DeleteObject(font);
  return 0;
}
