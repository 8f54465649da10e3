// What the parts of a start-up cost under the running system, each in a fresh
// process: choosing a face from a face list (the first call enumerates, later
// ones come from the cache), making and realising the start-up fonts, and the
// standard controls of the main window (the first of each class and the
// median of the next ones).
//   startup_parts_bench
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_timing.h"
#include "widgets/ui.h"

namespace {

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

int CALLBACK count_family(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

// One enumeration of a single face, as a face probe without a cache does.
double probe_us(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  int count = 0;
  const double t0 = now_us();
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, count_family, reinterpret_cast<LPARAM>(&count), 0);
  ReleaseDC(nullptr, screen);
  return now_us() - t0;
}

struct FaceList {
  const char* name;
  const wchar_t* const* faces;
};

}  // namespace

int main() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  const double icc0 = now_us();
  InitCommonControlsEx(&icc);
  const double icc_us = now_us() - icc0;

  std::printf("startup_parts_bench (microseconds)\n");
  std::printf("%-52s %10.1f\n", "InitCommonControlsEx", icc_us);

  // Faces: the first choice per list enumerates each face it tries; the
  // program's dozen fonts then come from the cache.
  const FaceList lists[] = {
      {"japanese ui", ui_faces_japanese_ui}, {"japanese text", ui_faces_japanese_text},
      {"english ui", ui_faces_english_ui},   {"english text", ui_faces_english_text},
      {"monospace", ui_faces_monospace},
  };
  double first_total = 0;
  for (const FaceList& list : lists) {
    const double t0 = now_us();
    const wchar_t* face = ui_choose_face(list.faces);
    const double first = now_us() - t0;
    first_total += first;
    std::vector<double> again;
    for (int i = 0; i < 20; ++i) {
      const double t1 = now_us();
      ui_choose_face(list.faces);
      again.push_back(now_us() - t1);
    }
    char label[80];
    std::snprintf(label, sizeof label, "ui_choose_face %s: first / cached", list.name);
    std::printf("%-52s %10.1f %10.1f   (%ls)\n", label, first, median(again), face);
  }
  std::vector<double> probes;
  for (int i = 0; i < 20; ++i) probes.push_back(probe_us(L"Meiryo UI"));
  std::printf("%-52s %10.1f\n", "one face probe (EnumFontFamiliesExW), uncached", median(probes));
  std::printf("%-52s %10.1f\n", "  start-up's 11 fonts probed without the cache, about",
              11 * 2 * median(probes));
  std::printf("%-52s %10.1f\n", "  the five lists chosen once, with the cache", first_total);

  // The start-up fonts: creation, then the first selection and metrics, where
  // the font is realised.
  struct FontSpec {
    const wchar_t* const* faces;
    int height;
    int bold;
  };
  const FontSpec fonts[] = {
      {ui_faces_japanese_ui, 14, 0},   {ui_faces_japanese_text, 26, 0},
      {ui_faces_japanese_text, 18, 0}, {ui_faces_monospace, 22, 0},
      {ui_faces_japanese_text, 14, 0}, {ui_faces_monospace, 18, 0},
      {ui_faces_japanese_text, 18, 0}, {ui_faces_japanese_ui, 12, 0},
      {ui_faces_monospace, 13, 0},     {ui_faces_japanese_text, 13, 1},
      {ui_faces_japanese_text, 13, 0},
  };
  double create_total = 0;
  double realise_total = 0;
  HDC screen = GetDC(nullptr);
  std::vector<HFONT> made;
  for (const FontSpec& f : fonts) {
    const double t0 = now_us();
    HFONT font = ui_create_font(f.faces, f.height, f.bold);
    const double t1 = now_us();
    const HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(screen, &tm);
    SelectObject(screen, old);
    const double t2 = now_us();
    create_total += t1 - t0;
    realise_total += t2 - t1;
    made.push_back(font);
  }
  ReleaseDC(nullptr, screen);
  std::printf("%-52s %10.1f\n", "11 start-up fonts: ui_create_font, total", create_total);
  std::printf("%-52s %10.1f\n", "11 start-up fonts: first select + metrics, total", realise_total);

  // The main window's standard controls, in a hidden parent.
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  struct ControlSpec {
    const char* name;
    const wchar_t* cls;
    DWORD style;
    int count;  // as many as the main window has
  };
  const ControlSpec controls[] = {
      {"STATIC label", L"STATIC", SS_NOPREFIX, 5},
      {"BUTTON push button", L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 7},
      {"ComboBox drop-down list (3 items)", L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 3},
      {"EDIT single line", L"EDIT", ES_AUTOHSCROLL, 1},
      {"SysListView32 report", WC_LISTVIEWW, LVS_REPORT, 1},
  };
  double controls_total = 0;
  for (const ControlSpec& c : controls) {
    std::vector<double> times;
    for (int i = 0; i < 1 + 10; ++i) {
      const double t0 = now_us();
      HWND w = CreateWindowExW(0, c.cls, L"Text", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 24,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
      SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(made[0]), FALSE);
      if (c.cls[0] == L'C') {
        for (const wchar_t* item : {L"one", L"two", L"three"}) {
          SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
      }
      times.push_back(now_us() - t0);
    }
    const double first = times.front();
    times.erase(times.begin());
    controls_total += first + median(times) * (c.count - 1);
    char label[80];
    std::snprintf(label, sizeof label, "%s: first / next", c.name);
    std::printf("%-52s %10.1f %10.1f\n", label, first, median(times));
  }
  std::printf("%-52s %10.1f\n", "  the main window's standard controls, about", controls_total);
  DestroyWindow(parent);
  for (HFONT f : made) DeleteObject(f);
  return 0;
}
