// The words of the practice calendar in the display language: the line on
// top (the streak and the year's total), the month and weekday names, the
// legend, what each day holds, and the text alternative (the weeks as a
// table). Portable.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "analysis/practice_calendar.h"

struct CalendarTexts {
  std::string header;                   // the line on top
  std::array<std::string, 12> months;   // month names, January first
  std::array<std::string, 7> weekdays;  // Monday first; rows 0, 2 and 4 are labelled
  std::string less;                     // the legend's ends
  std::string more;
  std::vector<std::string> day_texts;  // per position: what the day holds (the bottom line)
  std::string text_alternative;        // first line: the calendar's name
};

// Throws std::bad_alloc.
CalendarTexts calendar_texts(const PracticeCalendar& calendar);

// What one day holds, "2027-01-15 (Fri): 35 min, 3 sessions".
std::string calendar_day_text(const PracticeCalendar& calendar, int index);
