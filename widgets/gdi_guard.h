// Scoped owners for GDI resources, each pairing the acquire call with its own
// release (DeleteDC for memory DCs, ReleaseDC for window DCs, EndPaint, ...).
#pragma once

#include <windows.h>

struct GdiObject {  // a pen, brush, font or bitmap this code created
  HGDIOBJ handle;
  explicit GdiObject(HGDIOBJ h) noexcept : handle(h) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ~GdiObject() {
    if (handle != nullptr) DeleteObject(handle);
  }
};

struct SolidBrush : GdiObject {
  explicit SolidBrush(COLORREF color) noexcept : GdiObject(CreateSolidBrush(color)) {}
  HBRUSH get() const noexcept { return static_cast<HBRUSH>(handle); }
};

struct SolidPen : GdiObject {
  SolidPen(int width, COLORREF color) noexcept : GdiObject(CreatePen(PS_SOLID, width, color)) {}
};

struct SelectGuard {  // selects an object into a DC and restores the previous one
  HDC dc;
  HGDIOBJ previous;
  SelectGuard(HDC d, HGDIOBJ object) noexcept
      : dc(d), previous(object != nullptr ? SelectObject(d, object) : nullptr) {}
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  ~SelectGuard() {
    if (previous != nullptr) SelectObject(dc, previous);
  }
};

struct MemoryDc {
  HDC dc;
  explicit MemoryDc(HDC compatible) noexcept : dc(CreateCompatibleDC(compatible)) {}
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  ~MemoryDc() {
    if (dc != nullptr) DeleteDC(dc);
  }
};

struct WindowDc {
  HWND window;
  HDC dc;
  explicit WindowDc(HWND w) noexcept : window(w), dc(GetDC(w)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc != nullptr) ReleaseDC(window, dc);
  }
};

struct PaintGuard {
  HWND window;
  PAINTSTRUCT ps;
  HDC dc;
  explicit PaintGuard(HWND w) noexcept : window(w), ps{}, dc(BeginPaint(w, &ps)) {}
  PaintGuard(const PaintGuard&) = delete;
  PaintGuard& operator=(const PaintGuard&) = delete;
  ~PaintGuard() { EndPaint(window, &ps); }
};
