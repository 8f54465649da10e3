// Whole-application benchmark under Wine: the real main window started
// through app_startup on a data folder of its own, typed into with WM_CHAR
// next to a plain EDIT control (Japanese and ASCII text, and romaji keys
// through the input box), the status line's refresh by the practice tick with
// and without its live figures, the end of a ten-minute run, the tool windows
// and the weak-spots Start on an empty and on a large history, and the
// process's memory at each stage.
//   app_bench --generate=PATH   writes the large history (2,000,000 events)
//   app_bench --large=PATH [--variant=empty|large|maximised] [--keys=N]
//                               runs the measurements on an empty history or
//                               on a copy of the large one, or on an empty
//                               history with the main window maximised at
//                               144 DPI; RESULT lines
//   app_bench --pending-count=PATH
//   app_bench --pictures=PATH
//                               times the count of sessions waiting for their
//                               summaries on a copy of PATH, with SQLite's
//                               default page cache, a 64 MB one and
//                               memory-mapped reads
//   app_bench --summary-steps=PATH
//                               times every idle summary step on a copy of
//                               PATH with its summaries dropped and on a
//                               damaged history, beside a plain EDIT's
//                               keystroke
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tool_windows.h"
#include "bench/analysis/history_generator.h"
#include "bench/bench_timing.h"
#include "core/practice_session.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "widgets/ui.h"

#if TAPWISE_BENCH_TOOLS
#include "tools/history_window.h"
#include "tools/key_history_window.h"
#include "tools/weak_window.h"
#endif

namespace fs = std::filesystem;

namespace {

// ---- Clock: every keystroke is 120 ms after the one before, so that 5,000
// keystrokes make a ten-minute run.
// The application under measurement; the bench drives it as a learner would.
std::unique_ptr<AppContext> g_app;
// The main window's run.
PracticeFlow& run_flow() {
  return main_window_state(g_app->main_window)->flow;
}
std::uint64_t g_now = 1000;
std::uint64_t bench_clock(void*) {
  return g_now;
}
constexpr std::uint64_t kKeystrokeMs = 120;
// The practice tick's period (the main window's timer), for the status line's
// refreshes per keystroke.
constexpr double kTickMs = 100;

double now_us() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Goes idle the way the message loop does (Wine sends what was painted to the
// X server then) and returns how long that took.
double idle() {
  const double t0 = now_us();
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return now_us() - t0;
}

void paint_now(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Paints every window that waits for it, as the message loop does before it
// goes idle (WM_PAINT is only generated when nothing else is queued).
void paint_pending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

struct Memory {
  double working_set_mib = 0;
  double peak_mib = 0;
  double private_mib = 0;
};

Memory memory_now() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  Memory m;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    m.working_set_mib = static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0);
    m.peak_mib = static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
    m.private_mib = static_cast<double>(pmc.PagefileUsage) / (1024.0 * 1024.0);
  }
  return m;
}

std::string g_results;  // "RESULT name value" lines, printed at the end
void result(const char* name, double value) {
  char line[160];
  std::snprintf(line, sizeof line, "RESULT %s %.3f\n", name, value);
  g_results += line;
}

std::string u8(const fs::path& p) {
  return ui_utf8(p.wstring().c_str(), -1);
}

fs::path path_from_utf8(const std::string& s) {
  return fs::path(ui_wide(s.c_str()));
}

// ---- Exercise files: 60-character Japanese and ASCII exercises, no notes.
constexpr int kExerciseLength = 60;

std::string japanese_exercise(int seed) {
  static const char32_t kKanji[] = U"日本語学校先生時間電車会社友達天気映画音楽料理写真旅行";
  std::string out;
  std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(seed);
  for (int i = 0; i < kExerciseLength; ++i) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = state >> 8;
    char32_t cp = (r % 5 == 0) ? kKanji[r / 5 % (std::size(kKanji) - 1)]
                               : static_cast<char32_t>(0x3042 + r / 5 % 80);
    if (i % 13 == 12) cp = U'、';
    char buf[4];
    const int n = cp < 0x800 ? 2 : 3;
    if (n == 2) {
      buf[0] = static_cast<char>(0xC0 | (cp >> 6));
      buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      buf[0] = static_cast<char>(0xE0 | (cp >> 12));
      buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Kana whose romaji has one spelling, for the romaji keystrokes.
std::string kana_exercise(int seed) {
  static const char* const kKana[] = {"か", "さ", "た", "な", "は", "ま", "や", "ら", "わ", "き",
                                      "に", "み", "り", "く", "す", "む", "ゆ", "る", "け", "せ",
                                      "て", "ね", "め", "れ", "こ", "そ", "と", "の", "も", "よ"};
  std::string out;
  std::uint32_t state = 97u + static_cast<std::uint32_t>(seed) * 131u;
  for (int i = 0; i < kExerciseLength; ++i) {
    state = state * 1103515245u + 12345u;
    out += kKana[(state >> 8) % std::size(kKana)];
  }
  return out;
}

std::string ascii_exercise(int seed) {
  static const char* const kWords[] = {"the", "quick",  "brown", "fox",  "jumps", "over",    "lazy",
                                       "dog", "typing", "keys",  "home", "row",   "practice"};
  std::string out;
  std::uint32_t state = 7u + static_cast<std::uint32_t>(seed) * 31u;
  while (out.size() < kExerciseLength) {
    state = state * 1103515245u + 12345u;
    if (!out.empty()) out += ' ';
    out += kWords[(state >> 8) % std::size(kWords)];
  }
  out.resize(kExerciseLength);
  if (out.back() == ' ') out.back() = 'x';
  return out;
}

void write_text(const fs::path& path, const std::string& text) {
  FILE* f = _wfopen(path.wstring().c_str(), L"wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Built-in exercises of the benchmark: one Japanese and one ASCII category,
// and the category the weak-spots Start is timed on (named after a set of the
// large history so its records apply).
void write_exercises(const fs::path& exe_folder, const std::string& weak_set_id) {
  fs::create_directories(exe_folder / "problems");
  std::string jp = "\xEF\xBB\xBF", en = "\xEF\xBB\xBF", kana = "\xEF\xBB\xBF",
              weak = "\xEF\xBB\xBF";
  for (int i = 0; i < 12; ++i) {
    jp += japanese_exercise(i) + "\n";
    en += ascii_exercise(i) + "\n";
    kana += kana_exercise(i) + "\n";
  }
  for (int i = 0; i < 60; ++i) weak += japanese_exercise(100 + i).substr(0, 45) + "\n";
  write_text(exe_folder / "problems" / L"01_日本語_ja.txt", jp);
  write_text(exe_folder / "problems" / L"02_English_ja.txt", en);
  write_text(exe_folder / "problems" / L"03_かな_ja.txt", kana);
  write_text(exe_folder / "problems" / path_from_utf8(weak_set_id + ".txt"), weak);
}

int find_category(const std::string& set_id) {
  const auto& entries = g_app->catalog.entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].set_id == set_id) return static_cast<int>(i);
  return -1;
}

void command(HWND window, int id) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void select_combo(HWND owner, HWND combo, int id, int index) {
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  SendMessageW(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Starts a run of category `category` in `mode` (0 free, 1 one minute, 2 weak
// spots) with input item `input` (0 the system's input method, 1 romaji).
void start_run(int category, int mode, int input = 0) {
  MainWindow* w = main_window_state(g_app->main_window);
  select_combo(w->hwnd, w->category_list, IdCategoryList, category);
  select_combo(w->hwnd, w->mode_list, IdModeList, mode);
  if (w->input_list) select_combo(w->hwnd, w->input_list, IdInputList, input);
  select_combo(w->hwnd, w->judge_list, IdJudgeList, 0);
  command(w->hwnd, IdStart);
  paint_now(w->hwnd);
  idle();
}

// The character the learner should type next; every 40th keystroke is a
// wrong one, as a learner's are now and then. With key input, the key the
// guide asks for.
wchar_t next_key(int keystroke) {
  if (run_flow().run.run_input_method != InputMethodText) {
    const auto expected =
        static_cast<wchar_t>(practice_session_next_key(run_flow().run.run_session.get()));
    if (expected == kBackspaceKey) return expected;
    if (keystroke % 40 == 39) return expected == L'q' ? L'x' : L'q';
    return expected;
  }
  const Exercise& ex = run_flow().run.run_set.items[run_flow().run.run_current];
  const std::uint32_t prefix =
      std::min(practice_session_correct_prefix(run_flow().run.run_session.get()),
               ex.length ? ex.length - 1 : 0);
  const auto expected = static_cast<wchar_t>(ex.code_points[prefix]);
  if (keystroke % 40 == 39) return expected == L'x' ? L'y' : static_cast<wchar_t>(expected + 1);
  return expected;
}

struct Edit {
  HWND top = nullptr;
  HWND edit = nullptr;
};

Edit make_edit(HINSTANCE instance) {
  Edit e;
  e.top = CreateWindowExW(0, L"STATIC", L"plain EDIT", WS_POPUP | WS_VISIBLE, 0, 0, ui_scale(640),
                          ui_scale(90), nullptr, nullptr, instance, nullptr);
  e.edit = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL,
      ui_scale(10), ui_scale(10), ui_scale(620), ui_scale(70), e.top, nullptr, instance, nullptr);
  SendMessageW(e.edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_app->fonts[FlowFontInput]), FALSE);
  return e;
}

struct KeystrokeTimes {
  std::vector<double> app_us, app_flush_us, edit_us, edit_flush_us;
  // The keystrokes that completed an exercise (the next one is laid out and
  // drawn whole) and all the others.
  std::vector<double> app_next_exercise_us, app_within_us;
  // Where a keystroke's time goes: the WM_CHAR handler (engine, new content
  // for every widget, status text) and the paint of each window.
  std::vector<double> char_us, panel_us, input_us, keyboard_us, status_us, other_us;
  // The status line's refresh by the practice tick, with its live speed and
  // accuracy and with the same line without them.
  std::vector<double> tick_figures_us, tick_plain_us;
};

// One refresh of the status line as the practice tick does it, with the live
// figures or without them (the line a status line too narrow for them
// shows), painted. The time is that of the keystroke before it, so the text
// differs from the last refresh as it does every tick while typing.
double refresh_status(bool figures) {
  MainWindow* w = main_window_state(g_app->main_window);
  const double t0 = now_us();
  w->view.clear();
  if (figures) {
    refresh_status_line(run_flow(), g_now, w->view);
  } else {
    w->view.status = practice_status_line(run_flow(), g_now, false);
    w->view.status_short = w->view.status;
    w->view.status_changed = true;
  }
  main_view_apply(*w, w->view);
  paint_pending();
  return now_us() - t0;
}

// Paints what waits, adding each window's paint time to its part.
void paint_pending_parts(KeystrokeTimes& t) {
  MainWindow* w = main_window_state(g_app->main_window);
  double panel = 0, input = 0, keyboard = 0, status = 0, other = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    const double t0 = now_us();
    DispatchMessageW(&msg);
    const double d = now_us() - t0;
    if (msg.hwnd == w->exercise_panel) {
      panel += d;
    } else if (msg.hwnd == w->input_box) {
      input += d;
    } else if (msg.hwnd == w->keyboard_view) {
      keyboard += d;
    } else if (msg.hwnd == w->status_line) {
      status += d;
    } else {
      other += d;
    }
  }
  t.panel_us.push_back(panel);
  t.input_us.push_back(input);
  t.keyboard_us.push_back(keyboard);
  t.status_us.push_back(status);
  t.other_us.push_back(other);
}

// A file probe that a system-call trace shows (strace -e trace=file), to find
// the stretches of a run in it.
void trace_marker(const wchar_t* name) {
  GetFileAttributesW((std::wstring(L"Z:\\tmp\\app-bench-marker-") + name).c_str());
  // And a named object, which Wine's server trace (WINEDEBUG=+server) shows.
  if (HANDLE event =
          OpenEventW(SYNCHRONIZE, FALSE, (std::wstring(L"app-bench-marker-") + name).c_str()))
    CloseHandle(event);
}

// `keys` keystrokes into the running practice, alternating every exercise
// length with the same characters typed into the plain EDIT control.
void type_run(int keys, const Edit& edit, KeystrokeTimes& t) {
  MainWindow* w = main_window_state(g_app->main_window);
  int done = 0;
  while (done < keys) {
    const int block = std::min(kExerciseLength, keys - done);
    std::wstring typed;
    for (int i = 0; i < block; ++i) {
      const wchar_t c = next_key(done + i);
      typed.push_back(c);
      g_now += kKeystrokeMs;
      if (done == kExerciseLength && i == 0) trace_marker(L"app-begin");
      SessionResult before{};
      practice_session_result(run_flow().run.run_session.get(), &before);
      const double t0 = now_us();
      SendMessageW(w->input_box, WM_CHAR, c, 1);
      const double tc = now_us();
      paint_pending_parts(t);
      const double t1 = now_us();
      SessionResult after{};
      practice_session_result(run_flow().run.run_session.get(), &after);
      (after.completed != before.completed ? t.app_next_exercise_us : t.app_within_us)
          .push_back(t1 - t0);
      if (done == kExerciseLength && i == block - 1) trace_marker(L"app-end");
      t.app_flush_us.push_back(idle());
      t.app_us.push_back(t1 - t0);
      t.char_us.push_back(tc - t0);
      const bool figures = (done + i) % 2 == 0;
      (figures ? t.tick_figures_us : t.tick_plain_us).push_back(refresh_status(figures));
      idle();
    }
    SetWindowTextW(edit.edit, L"");
    paint_now(edit.top);
    idle();
    if (done == kExerciseLength) trace_marker(L"edit-begin");
    for (wchar_t c : typed) {
      const double t0 = now_us();
      SendMessageW(edit.edit, WM_CHAR, c, 1);
      paint_pending();
      const double t1 = now_us();
      t.edit_flush_us.push_back(idle());
      t.edit_us.push_back(t1 - t0);
    }
    if (done == kExerciseLength) trace_marker(L"edit-end");
    done += block;
  }
}

std::int64_t file_bytes(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<std::int64_t>(n);
}

std::int64_t count_rows(const fs::path& db_path, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(u8(db_path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// The set of the large history with the most sessions in the last 30 days.
std::string busiest_recent_set(const fs::path& db_path) {
  sqlite3* db = nullptr;
  std::string id;
  if (sqlite3_open_v2(u8(db_path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT set_id FROM sessions WHERE started_at >= "
                           "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-30 days') AND set_id NOT "
                           "LIKE '%:%' GROUP BY set_id ORDER BY COUNT(*) DESC LIMIT 1",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return id.empty() ? "jp-words00" : id;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// What single calls of a keystroke's paths cost here, each repeated on the
// running practice's own windows: the memory DC a widget paint creates, the
// caret move and IME placement of an input-box paint, and a keyboard-view
// repaint that shows nothing new.
void measure_call_costs() {
  MainWindow* w = main_window_state(g_app->main_window);
  constexpr int kRepeats = 300;
  std::vector<double> dc_us, caret_us, ime_us, keyboard_us, keyboard_small_us;
  HDC window_dc = GetDC(w->exercise_panel);
  LOGFONTW font{};
  GetObjectW(g_app->fonts[FlowFontInput], sizeof font, &font);
  for (int i = 0; i < kRepeats; ++i) {
    double t0 = now_us();
    HDC memory = CreateCompatibleDC(window_dc);
    DeleteDC(memory);
    dc_us.push_back(now_us() - t0);

    t0 = now_us();
    SetCaretPos(6 + (i % 2), 6);
    caret_us.push_back(now_us() - t0);

    t0 = now_us();
    if (HIMC imc = ImmGetContext(w->input_box)) {
      COMPOSITIONFORM form{};
      form.dwStyle = CFS_POINT;
      form.ptCurrentPos = POINT{6 + (i % 2), 6};
      ImmSetCompositionWindow(imc, &form);
      ImmSetCompositionFontW(imc, &font);
      ImmReleaseContext(w->input_box, imc);
    }
    ime_us.push_back(now_us() - t0);

    t0 = now_us();
    InvalidateRect(w->keyboard_view, nullptr, FALSE);
    UpdateWindow(w->keyboard_view);
    keyboard_us.push_back(now_us() - t0);
    idle();

    // The same paint with only one key's worth of it invalid.
    const RECT key{ui_scale(40), ui_scale(40), ui_scale(80), ui_scale(80)};
    t0 = now_us();
    InvalidateRect(w->keyboard_view, &key, FALSE);
    UpdateWindow(w->keyboard_view);
    keyboard_small_us.push_back(now_us() - t0);
    idle();
  }
  ReleaseDC(w->exercise_panel, window_dc);
  result("cost_create_memory_dc_us", median(dc_us));
  result("cost_set_caret_pos_us", median(caret_us));
  result("cost_ime_placement_us", median(ime_us));
  result("cost_keyboard_repaint_unchanged_us", median(keyboard_us));
  result("cost_keyboard_repaint_one_key_us", median(keyboard_small_us));
}

// ---- Tool windows, through the main window's commands.
#if TAPWISE_BENCH_TOOLS

HWND history_hwnd() {
  return g_app->history_window;
}
HWND weak_hwnd() {
  return g_app->weak_window;
}

// Opens (first time: creates) the history window; returns microseconds to painted.
double open_history_window() {
  MainWindow* w = main_window_state(g_app->main_window);
  const double t0 = now_us();
  command(w->hwnd, IdHistory);
  paint_now(history_hwnd());
  return now_us() - t0;
}

double switch_history_period(int period) {
  const HistoryWindowControls c = history_window_controls(history_hwnd());
  const double t0 = now_us();
  select_combo(c.window, c.period, HistoryCmdPeriod, period);
  paint_now(c.window);
  return now_us() - t0;
}

double open_weak_window(const char* set_id) {
  MainWindow* w = main_window_state(g_app->main_window);
  const double t0 = now_us();
  (void)set_id;  // the category chosen in the main window
  command(w->hwnd, IdWeakSpots);
  paint_now(weak_hwnd());
  return now_us() - t0;
}
#endif

// The main window as the variant shows it.
enum class BenchWindow { Usual, Maximised144 };

int run_variant(const fs::path& large_source, bool use_large, BenchWindow shown, int keys) {
  const bool maximised = shown == BenchWindow::Maximised144;
  const char* v = use_large ? "large" : maximised ? "maximised" : "empty";
  char name[96];
  const Memory bare = memory_now();

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path work = fs::path(temp) / (std::wstring(L"tapwise-app-bench-") +
                                          std::to_wstring(GetCurrentProcessId()));
  const fs::path exe_folder = work / "exe";
  const fs::path data_root = work / "data";
  const fs::path history = data_root / "Mirelane" / "history.sqlite3";
  fs::create_directories(data_root / "Mirelane");
  const std::string weak_set = busiest_recent_set(large_source);
  write_exercises(exe_folder, weak_set);
  if (use_large) fs::copy_file(large_source, history, fs::copy_options::overwrite_existing);

  const std::wstring data_root_w = data_root.wstring();
  const std::string exe_folder_u8 = u8(exe_folder);
  AppOptions options;
  options.command_line = L"Tapwise.exe --lang=ja";
  options.data_root = data_root_w.c_str();
  options.exe_folder = exe_folder_u8.c_str();
  options.clock = bench_clock;
  // The first Japanese category asks how the learner types: the system's
  // input, which the runs below choose in the Input list anyway.
  options.ask_input = [](HWND, const wchar_t*, const wchar_t*, const wchar_t* const*) { return 2; };
  if (maximised) options.dpi = 144;

  HINSTANCE instance = GetModuleHandleW(nullptr);
  const double s0 = now_us();
  g_app = app_startup(instance, options);
  HWND main = g_app ? g_app->main_window : nullptr;
  if (!main) {
    std::fprintf(stderr, "app_bench: app_startup failed\n");
    return 1;
  }
  paint_now(main);
  const double startup_ms = (now_us() - s0) / 1000;
  idle();
  // A main window may make some controls only after its first paint: the
  // runs below need its choosers, so wait for them (at most two seconds).
  for (const double until = now_us() + 2e6;
       !main_window_state(main)->category_list && now_us() < until;)
    idle();
  if (maximised) {
    // Wine without a window manager does not give a maximised window the
    // screen: the window gets the work area, as maximised it would.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(main, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    paint_now(main);
    RECT client{};
    GetClientRect(main, &client);
    std::printf("%s: client %ldx%ld at %d DPI\n", v, client.right, client.bottom, ui_dpi());
  }
  const Memory started = memory_now();
  std::snprintf(name, sizeof name, "%s_startup_inprocess_ms", v);
  result(name, startup_ms);
  result("ticks_per_keystroke", static_cast<double>(kKeystrokeMs) / kTickMs);
  std::snprintf(name, sizeof name, "%s_ws_bare_mib", v);
  result(name, bare.working_set_mib);
  std::snprintf(name, sizeof name, "%s_ws_started_mib", v);
  result(name, started.working_set_mib);
  std::snprintf(name, sizeof name, "%s_private_started_mib", v);
  result(name, started.private_mib);

  const int jp = find_category(std::string("01_日本語_ja"));
  const int en = find_category("02_English_ja");
  const int kana = find_category(std::string("03_かな_ja"));
  const int weak = find_category(weak_set);
  if (jp < 0 || en < 0 || kana < 0 || weak < 0) {
    std::fprintf(stderr, "app_bench: the benchmark's categories are missing\n");
    return 1;
  }

  // ---- Keystrokes and the end of a ten-minute run: Japanese text, ASCII
  // text, then romaji keys on kana.
  Edit edit = make_edit(instance);
  static const char* const kKinds[] = {"japanese", "ascii", "romaji"};
  for (int pass = 0; pass < 3; ++pass) {
    const char* kind = kKinds[pass];
    const std::int64_t events_before = count_rows(history, "SELECT COUNT(*) FROM events");
    const std::int64_t bytes_before = file_bytes(history);
    start_run(pass == 0 ? jp : pass == 1 ? en : kana, 0, pass == 2 ? 1 : 0);
    if (pass == 2 && run_flow().run.run_input_method != InputMethodRomaji) {
      std::fprintf(stderr, "app_bench: the romaji run did not start with romaji input\n");
      return 1;
    }
    KeystrokeTimes t;
    type_run(keys, edit, t);
    std::uint32_t events = 0;
    (void)practice_session_events(run_flow().run.run_session.get(), &events);
    const double f0 = now_us();
    command(main, IdStop);
    const double f1 = now_us();
    paint_now(main);
    const double f2 = now_us();
    idle();
    const std::int64_t events_after = count_rows(history, "SELECT COUNT(*) FROM events");
    const std::int64_t bytes_after = file_bytes(history);
    std::printf("%s %s: %zu keystrokes, %u events recorded (%lld in the file), %lld bytes\n", v,
                kind, t.app_us.size(), events, static_cast<long long>(events_after - events_before),
                static_cast<long long>(bytes_after - bytes_before));
    auto put = [&](const char* what, double value) {
      std::snprintf(name, sizeof name, "%s_%s_%s", v, kind, what);
      result(name, value);
    };
    put("key_median_us", median(t.app_us));
    put("key_p99_us", percentile(t.app_us, 0.99));
    put("key_p95_us", percentile(t.app_us, 0.95));
    put("key_next_exercise_median_us", median(t.app_next_exercise_us));
    put("key_next_exercise_count", static_cast<double>(t.app_next_exercise_us.size()));
    put("key_within_p99_us", percentile(t.app_within_us, 0.99));
    put("edit_p95_us", percentile(t.edit_us, 0.95));
    put("key_flush_median_us", median(t.app_flush_us));
    put("part_char_median_us", median(t.char_us));
    put("part_panel_median_us", median(t.panel_us));
    put("part_input_median_us", median(t.input_us));
    put("part_keyboard_median_us", median(t.keyboard_us));
    put("part_status_median_us", median(t.status_us));
    put("part_other_median_us", median(t.other_us));
    put("edit_median_us", median(t.edit_us));
    put("edit_p99_us", percentile(t.edit_us, 0.99));
    put("edit_flush_median_us", median(t.edit_flush_us));
    put("status_figures_median_us", median(t.tick_figures_us));
    put("status_plain_median_us", median(t.tick_plain_us));
    put("finish_ms", (f1 - f0) / 1000);
    put("finish_painted_ms", (f2 - f0) / 1000);
    put("events", static_cast<double>(events_after - events_before));
    put("bytes", static_cast<double>(bytes_after - bytes_before));
  }
  DestroyWindow(edit.top);
  if (maximised) {
    RECT client{};
    GetClientRect(main, &client);
    std::printf("%s: client %ldx%ld after the runs\n", v, client.right, client.bottom);
  }

  if (!use_large) {
    start_run(en, 0);
    SetFocus(main_window_state(g_app->main_window)->input_box);
    idle();
    measure_call_costs();
    command(main, IdStop);
    idle();
  }

  // ---- The weak-spots Start on a category practised in the last 30 days.
  std::vector<double> weak_start_us;
  for (int i = 0; i < 5; ++i) {
    MainWindow* w = main_window_state(g_app->main_window);
    select_combo(main, w->category_list, IdCategoryList, weak);
    select_combo(main, w->mode_list, IdModeList, 2);
    idle();
    const double t0 = now_us();
    command(main, IdStart);
    paint_now(main);
    weak_start_us.push_back(now_us() - t0);
    command(main, IdStop);
    idle();
  }
  std::snprintf(name, sizeof name, "%s_weak_start_ms", v);
  result(name, median(weak_start_us) / 1000);

#if TAPWISE_BENCH_TOOLS
  // ---- The tool windows.
  {
    MainWindow* w = main_window_state(g_app->main_window);
    select_combo(main, w->category_list, IdCategoryList, weak);
    select_combo(main, w->mode_list, IdModeList, 0);
    const double first = open_history_window();
    idle();
    std::vector<double> periods;
    for (int round = 0; round < 3; ++round)
      for (int p : {1, 2, 3, 0}) {
        periods.push_back(switch_history_period(p));
        idle();
      }
    std::vector<double> reopen;
    for (int i = 0; i < 3; ++i) {
      ShowWindow(history_hwnd(), SW_HIDE);
      idle();
      reopen.push_back(open_history_window());
      idle();
    }
    const double weak_first = open_weak_window(weak_set.c_str());
    idle();
    std::vector<double> weak_reopen;
    for (int i = 0; i < 3; ++i) {
      ShowWindow(weak_hwnd(), SW_HIDE);
      idle();
      weak_reopen.push_back(open_weak_window(weak_set.c_str()));
      idle();
    }
    std::snprintf(name, sizeof name, "%s_history_open_first_ms", v);
    result(name, first / 1000);
    std::snprintf(name, sizeof name, "%s_history_open_ms", v);
    result(name, median(reopen) / 1000);
    std::snprintf(name, sizeof name, "%s_history_period_ms", v);
    result(name, median(periods) / 1000);
    std::snprintf(name, sizeof name, "%s_history_period_max_ms", v);
    result(name, *std::max_element(periods.begin(), periods.end()) / 1000);
    std::snprintf(name, sizeof name, "%s_weak_open_first_ms", v);
    result(name, weak_first / 1000);
    std::snprintf(name, sizeof name, "%s_weak_open_ms", v);
    result(name, median(weak_reopen) / 1000);
    // Every window open at once for the memory figure.
    open_history_window();
    idle();
  }
#endif
  const Memory all = memory_now();
  std::snprintf(name, sizeof name, "%s_ws_all_windows_mib", v);
  result(name, all.working_set_mib);
  std::snprintf(name, sizeof name, "%s_ws_peak_mib", v);
  result(name, all.peak_mib);
  std::snprintf(name, sizeof name, "%s_private_all_windows_mib", v);
  result(name, all.private_mib);
  if (use_large) {
    const std::int64_t events = count_rows(history, "SELECT COUNT(*) FROM events");
    const std::int64_t sessions = count_rows(history, "SELECT COUNT(*) FROM sessions");
    const std::int64_t problems = count_rows(history, "SELECT COUNT(*) FROM session_problems");
    result("large_file_bytes", static_cast<double>(file_bytes(history)));
    result("large_events", static_cast<double>(events));
    result("large_sessions", static_cast<double>(sessions));
    result("large_session_problems", static_cast<double>(problems));
  }

  SendMessageW(main, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageW(&msg);
  }
  g_app.reset();
  std::error_code ec;
  fs::remove_all(work, ec);
  std::fputs(g_results.c_str(), stdout);
  return 0;
}

#if TAPWISE_BENCH_TOOLS
// A tool window's control clicked, and the window painted.
double click_and_paint(HWND window, HWND button) {
  const double t0 = now_us();
  SendMessageW(button, BM_CLICK, 0, 0);
  paint_now(window);
  return now_us() - t0;
}

// The pictures on a copy of `source` (a growth history): the History
// window's first open (its chart and the calendar), all records' chart, the
// calendar shown, a day chosen on it, the Key History window of the Weak
// Spots window's first character over all time in the busiest recent
// category, and the end of a run with its graph. Medians of three, each to
// painted.
int time_pictures(const fs::path& source) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path work = fs::path(temp) / (std::wstring(L"tapwise-pictures-bench-") +
                                          std::to_wstring(GetCurrentProcessId()));
  const fs::path exe_folder = work / "exe";
  const fs::path data_root = work / "data";
  fs::create_directories(data_root / "Mirelane");
  const std::string busy_set = busiest_recent_set(source);
  write_exercises(exe_folder, busy_set);
  const fs::path history = data_root / "Mirelane" / "history.sqlite3";
  fs::copy_file(source, history, fs::copy_options::overwrite_existing);
  {
    // Romaji input already chosen: no question at the first Japanese set.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(u8(history).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      (void)sqlite3_exec(db,
                         "INSERT OR REPLACE INTO settings(key, value) "
                         "VALUES('input_method', 'romaji');",
                         nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
  }
  const std::wstring data_root_w = data_root.wstring();
  const std::string exe_folder_u8 = u8(exe_folder);
  AppOptions options;
  options.command_line = L"Tapwise.exe --lang=ja";
  options.data_root = data_root_w.c_str();
  options.exe_folder = exe_folder_u8.c_str();
  options.clock = bench_clock;
  g_app = app_startup(GetModuleHandleW(nullptr), options);
  if (!g_app || !g_app->main_window) {
    std::fprintf(stderr, "app_bench: app_startup failed\n");
    return 1;
  }
  HWND main = g_app->main_window;
  paint_now(main);
  for (const double until = now_us() + 2e6;
       !main_window_state(main)->category_list && now_us() < until;)
    idle();
  MainWindow* w = main_window_state(main);
  const int category = find_category(busy_set);
  select_combo(main, w->category_list, IdCategoryList, category);
  idle();

  result("pictures_history_open_first_ms", open_history_window() / 1000);
  idle();
  const HistoryWindowControls h = history_window_controls(history_hwnd());
  std::vector<double> all, calendar, day;
  for (int round = 0; round < 3; ++round) {
    double t0 = now_us();
    select_combo(h.window, h.filter, HistoryCmdFilter, 0);
    paint_now(h.window);
    all.push_back(now_us() - t0);
    idle();
    SendMessageW(h.show_calendar, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(h.show_progress, BM_SETCHECK, BST_UNCHECKED, 0);
    calendar.push_back(click_and_paint(h.window, h.show_calendar));
    idle();
    SetFocus(h.calendar);
    SendMessageW(h.calendar, WM_KEYDOWN, VK_UP, 0);
    t0 = now_us();
    SendMessageW(h.calendar, WM_KEYDOWN, VK_SPACE, 0);
    paint_now(h.window);
    day.push_back(now_us() - t0);
    SendMessageW(h.calendar, WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(h.show_progress, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(h.show_calendar, BM_SETCHECK, BST_UNCHECKED, 0);
    click_and_paint(h.window, h.show_progress);
    select_combo(h.window, h.filter, HistoryCmdFilter, 1);
    idle();
  }
  result("pictures_all_records_chart_ms", median(all) / 1000);
  result("pictures_calendar_ms", median(calendar) / 1000);
  result("pictures_day_chosen_ms", median(day) / 1000);
  ShowWindow(history_hwnd(), SW_HIDE);

  open_weak_window(busy_set.c_str());
  idle();
  const WeakWindowControls k = weak_window_controls(weak_hwnd());
  select_combo(k.window, k.period, WeakCmdPeriod, 2);  // all time
  idle();
  std::vector<double> key;
  for (int round = 0; round < 3; ++round) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(k.chars, LVM_SETITEMSTATE, static_cast<WPARAM>(round),
                 reinterpret_cast<LPARAM>(&item));
    idle();
    // Each round a new selection of sessions: the figures are summed afresh.
    if (HWND open = weak_window_key_history(k.window)) {
      ShowWindow(open, SW_HIDE);
      key_history_window_refresh(open);
    }
    const double t0 = now_us();
    SendMessageW(k.key_history_button, BM_CLICK, 0, 0);
    paint_now(weak_window_key_history(k.window));
    key.push_back(now_us() - t0);
    idle();
  }
  result("pictures_key_history_all_time_ms", median(key) / 1000);
  ShowWindow(weak_hwnd(), SW_HIDE);
  if (HWND open = weak_window_key_history(k.window)) ShowWindow(open, SW_HIDE);

  std::vector<double> finish;
  for (int round = 0; round < 3; ++round) {
    start_run(category, 0);
    for (int i = 0; i < 600 && practice_in_progress(run_flow()); ++i) {
      g_now += kKeystrokeMs;
      SendMessageW(w->input_box, WM_CHAR, next_key(i), 1);
    }
    paint_pending();
    idle();
    g_now += kKeystrokeMs;
    const double t0 = now_us();
    command(main, IdStop);
    paint_now(main);
    finish.push_back(now_us() - t0);
    idle();
  }
  result("pictures_finish_with_run_graph_ms", median(finish) / 1000);

  SendMessageW(main, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    DispatchMessageW(&msg);
  }
  g_app.reset();
  std::error_code ec;
  fs::remove_all(work, ec);
  std::fputs(g_results.c_str(), stdout);
  return 0;
}
#endif

// The count start-up makes of the sessions that still need summaries, on a
// copy of `source`: three counts in a row for each connection setting.
int time_pending_count(const fs::path& source) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path copy = fs::path(temp) / (L"tapwise-pending-count-" +
                                          std::to_wstring(GetCurrentProcessId()) + L".sqlite3");
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "app_bench: cannot copy %s\n", u8(source).c_str());
    return 1;
  }
  static const char* const kSettings[] = {"", "PRAGMA cache_size=-65536;",
                                          "PRAGMA mmap_size=268435456;"};
  static const char* const kNames[] = {"default_cache", "cache_64mb", "mmap"};
  int status = 0;
  for (int k = 0; k < 3; ++k) {
    HistoryStore* store = nullptr;
    if (history_open(&store, u8(copy).c_str()) != StatusOk) {
      std::fprintf(stderr, "app_bench: cannot open the copy\n");
      status = 1;
      break;
    }
    // Without the mark of a summarised history (as an older version left it),
    // so that the count itself is what is timed.
    sqlite3_exec(store->db, "DELETE FROM meta WHERE key = 'summaries_complete';", nullptr, nullptr,
                 nullptr);
    if (*kSettings[k]) sqlite3_exec(store->db, kSettings[k], nullptr, nullptr, nullptr);
    for (int round = 0; round < 3; ++round) {
      std::int64_t pending = -1;
      const double t0 = now_us();
      const Status counted = history_summary_pending_count(store, &pending);
      const double ms = (now_us() - t0) / 1000;
      char name[96];
      std::snprintf(name, sizeof name, "pending_count_%s_%d_ms", kNames[k], round + 1);
      result(name, counted == StatusOk ? ms : -1);
    }
    history_close(store);
  }
  fs::remove(copy, ec);
  std::fputs(g_results.c_str(), stdout);
  return status;
}

// One idle summary step after another until none is left, each timed.
std::vector<double> summary_steps(HistoryStore* store) {
  std::vector<double> steps;
  HistorySummaryWorkPtr work(history_summary_work_create());
  bool finished = false;
  while (work && !finished && steps.size() < 1000000) {
    const double t0 = now_us();
    const Status s =
        history_summary_step(store, work.get(), HISTORY_SUMMARY_STEP_EVENTS, &finished);
    steps.push_back(now_us() - t0);
    if (s != StatusOk) break;
  }
  return steps;
}

// A damaged history beside the generated one: a session whose exercise text
// is 20 MB and which holds 50,000 events, and a session of 300,000 events
// (a 40-hour run), neither summarised.
bool make_hostile_history(const fs::path& path) {
  HistoryStore* store = nullptr;
  if (history_open(&store, u8(path).c_str()) != StatusOk) return false;
  static const char kSql[] =
      "BEGIN;"
      "INSERT INTO sessions VALUES(1, '2026-12-01T00:00:00Z', 'big', '', '', 'free', 'strict', "
      "'', 0, 900000, 1, 1, 1, 0, 0, 1, '', '');"
      "INSERT INTO sessions VALUES(2, '2026-12-02T00:00:00Z', 'long', '', '', 'free', 'free', "
      "'', 0, 900000, 1, 1, 1, 0, 0, 1, '', '');"
      "INSERT INTO session_problems VALUES(1, 0, '0000000000000001', "
      "printf('%.*c', 20000000, 'a'), '');"
      "INSERT INTO session_problems VALUES(2, 0, '0000000000000002', 'abcdefghij', '');"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
      "INSERT INTO events SELECT 1, i, i * 150, 0, i, 97, 97, 0, 1 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999) "
      "INSERT INTO events SELECT 2, i, i * 150, 0, i % 10, 97 + i % 10, "
      "CASE WHEN i % 17 = 0 THEN 120 ELSE 97 + i % 10 END, 0, i % 17 <> 0 FROM n;"
      "COMMIT;";
  const bool ok = sqlite3_exec(store->db, kSql, nullptr, nullptr, nullptr) == SQLITE_OK;
  history_close(store);
  return ok;
}

// The idle summary steps against the keystroke: the longest step (and the
// 99th percentile) on a copy of `source` with every summary dropped, and on
// the damaged history, beside a plain EDIT's keystroke in the same process.
int time_summary_steps(const fs::path& source) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring tag = std::to_wstring(GetCurrentProcessId());
  const fs::path copy = fs::path(temp) / (L"tapwise-steps-" + tag + L".sqlite3");
  const fs::path hostile = fs::path(temp) / (L"tapwise-hostile-" + tag + L".sqlite3");
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  fs::remove(hostile, ec);
  if (!make_hostile_history(hostile)) {
    std::fprintf(stderr, "app_bench: cannot make the damaged history\n");
    return 1;
  }
  // The baseline: a plain EDIT's keystroke, as in the keystroke rows.
  HWND top = CreateWindowExW(0, L"STATIC", L"plain EDIT", WS_POPUP | WS_VISIBLE, 0, 0, 640, 90,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 620,
                              70, top, nullptr, GetModuleHandleW(nullptr), nullptr);
  std::vector<double> keys;
  for (int i = 0; i < 2000; ++i) {
    if (i % 60 == 0) SetWindowTextW(edit, L"");
    paint_pending();
    const double t0 = now_us();
    SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(L'a' + i % 26), 1);
    paint_pending();
    keys.push_back(now_us() - t0);
    idle();
  }
  DestroyWindow(top);
  result("steps_edit_p99_us", percentile(keys, 0.99));
  int status = 0;
  for (const auto& [path, name] : {std::pair{copy, "large"}, std::pair{hostile, "hostile"}}) {
    HistoryStore* store = nullptr;
    if (history_open(&store, u8(path).c_str()) != StatusOk) {
      status = 1;
      continue;
    }
    sqlite3_exec(
        store->db,
        "DELETE FROM session_summaries; DELETE FROM meta WHERE key = 'summaries_complete';",
        nullptr, nullptr, nullptr);
    const std::vector<double> steps = summary_steps(store);
    history_close(store);
    char key[96];
    std::snprintf(key, sizeof key, "steps_%s_count", name);
    result(key, static_cast<double>(steps.size()));
    std::snprintf(key, sizeof key, "steps_%s_max_us", name);
    result(key, *std::max_element(steps.begin(), steps.end()));
    std::snprintf(key, sizeof key, "steps_%s_p99_us", name);
    result(key, percentile(steps, 0.99));
  }
  fs::remove(copy, ec);
  fs::remove(hostile, ec);
  std::fputs(g_results.c_str(), stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string generate, large;
  bool use_large = false;
  BenchWindow shown = BenchWindow::Usual;
  int keys = 5000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--generate=", 11) == 0) generate = argv[i] + 11;
    if (std::strncmp(argv[i], "--large=", 8) == 0) large = argv[i] + 8;
    if (std::strcmp(argv[i], "--variant=large") == 0) use_large = true;
    if (std::strcmp(argv[i], "--variant=maximised") == 0) shown = BenchWindow::Maximised144;
    if (std::strncmp(argv[i], "--keys=", 7) == 0) keys = std::max(60, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--pending-count=", 16) == 0)
      return time_pending_count(path_from_utf8(argv[i] + 16));
    if (std::strncmp(argv[i], "--summary-steps=", 16) == 0)
      return time_summary_steps(path_from_utf8(argv[i] + 16));
#if TAPWISE_BENCH_TOOLS
    if (std::strncmp(argv[i], "--pictures=", 11) == 0)
      return time_pictures(path_from_utf8(argv[i] + 11));
#endif
  }
  if (!generate.empty()) {
    HistoryShape shape;
    shape.now = static_cast<std::int64_t>(std::time(nullptr));
    GeneratedCounts counts;
    const double t0 = now_us();
    if (!generate_history(
            generate, shape, [](const GeneratedSession&) { return true; }, &counts)) {
      std::fprintf(stderr, "app_bench: cannot generate %s\n", generate.c_str());
      return 1;
    }
    std::printf("app_bench: generated %lld sessions, %lld events in %.1f s\n",
                static_cast<long long>(counts.sessions), static_cast<long long>(counts.events),
                (now_us() - t0) / 1e6);
    return 0;
  }
  if (large.empty()) {
    std::fprintf(
        stderr,
        "usage: app_bench --generate=PATH | --large=PATH [--variant=empty|large|maximised] "
        "[--keys=N]\n");
    return 2;
  }
  return run_variant(path_from_utf8(large), use_large, shown, keys);
}
