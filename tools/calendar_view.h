// The practice calendar control (window class TCCalendar): the last year a
// cell a day, shaded by practice time, with the weeks' totals as bars, a
// line on top (the streak and the year's total) and the legend of the
// shades. A day is chosen with the mouse, or with the arrow keys and Space
// or Enter; choosing it again (or Delete) lets it go. The parent hears of it
// as WM_COMMAND with kCalendarDayChosen. Its state lives in its own window
// state.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/practice_calendar.h"

inline constexpr wchar_t kCalendarViewClass[] = L"TCCalendar";
// The notification code of WM_COMMAND when the chosen day changed.
inline constexpr WORD kCalendarDayChosen = 1;

// Registers TCCalendar once for `instance`; true when it is registered (now
// or before). A calendar makes its two fonts with itself.
bool calendar_view_register(HINSTANCE instance) noexcept;

// The words a calendar shows: all of them made by the caller in the
// display language.
struct CalendarTexts {
  std::string header;                      // the line on top
  std::array<std::string, 12> months;      // month names, January first
  std::array<std::string, 7> weekdays;     // Monday first; rows 0, 2 and 4 are labelled
  std::string less;                        // the legend's ends
  std::string more;
  std::vector<std::string> day_texts;      // per position: what the day holds (the bottom line)
  std::string text_alternative;            // first line: the calendar's name
};

// Shows `calendar` with `texts`. The chosen day stays chosen when the new
// calendar holds it; the keyboard cursor goes to today unless it stays on a
// day still shown. Memory running out leaves the texts empty.
void calendar_view_set(HWND view, const PracticeCalendar& calendar,
                       const CalendarTexts& texts) noexcept;

// Chooses local day `day`, or none with `chosen` false, without telling the
// parent.
void calendar_view_choose(HWND view, bool chosen, std::int32_t day) noexcept;

// What the calendar shows now, for the window and for tests; false when
// `view` is not a calendar.
struct CalendarViewState {
  PracticeCalendar calendar;
  bool has_chosen;
  std::int32_t chosen_day;
  std::int32_t cursor_day;
};
bool calendar_view_state(HWND view, CalendarViewState* out) noexcept;
