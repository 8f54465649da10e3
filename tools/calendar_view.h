// The practice calendar control (window class TCCalendar): the last year a
// cell a day, shaded by practice time, with the weeks' totals as bars, a
// line on top (the streak and the year's total) and the legend of the
// shades. A day is chosen with the mouse, or with the arrow keys and Space
// or Enter; choosing it again (or Delete) lets it go. The parent hears of it
// as WM_COMMAND with kCalendarDayChosen. Its state lives in its own window
// state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "analysis/practice_calendar.h"
#include "appearance/color_scheme.h"
#include "tools/calendar_texts.h"

inline constexpr wchar_t kCalendarViewClass[] = L"TCCalendar";
// The notification code of WM_COMMAND when the chosen day changed.
inline constexpr WORD kCalendarDayChosen = 1;

// Registers TCCalendar once for `instance`; true when it is registered (now
// or before). A calendar makes its two fonts with itself.
bool calendar_view_register(HINSTANCE instance) noexcept;

// Shows `calendar` with `texts`. The chosen day stays chosen when the new
// calendar holds it; the keyboard cursor goes to today unless it stays on a
// day still shown. Memory running out leaves the texts empty.
void calendar_view_set(HWND view, const PracticeCalendar& calendar,
                       const CalendarTexts& texts) noexcept;

// Chooses local day `day`, or none with `chosen` false, without telling the
// parent.
void calendar_view_choose(HWND view, bool chosen, std::int32_t day) noexcept;

// Draws in the colours of `scheme` (which must outlive the calendar or the
// next call), or of the light scheme when it is null.
void calendar_view_set_scheme(HWND view, const ColorScheme* scheme) noexcept;

// What the calendar shows now, for the window and for tests; false when
// `view` is not a calendar.
struct CalendarViewState {
  PracticeCalendar calendar;
  bool has_chosen;
  std::int32_t chosen_day;
  std::int32_t cursor_day;
};
bool calendar_view_state(HWND view, CalendarViewState* out) noexcept;
