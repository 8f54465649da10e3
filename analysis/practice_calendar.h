// Every day at a glance: the last year of practice as a calendar of weeks
// (Monday to Sunday) with the practice time of each day and week, the shade
// of each day, and the current streak of practice days.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "history/history_days.h"

inline constexpr int kCalendarWeeks = 53;  // this week and the 52 before it
inline constexpr int kCalendarDays = kCalendarWeeks * 7;
inline constexpr int kCalendarLevels = 5;  // 0: no practice, 1-4: more and more

struct PracticeCalendar {
  std::int32_t today = 0;
  std::int32_t first_day = 0;                        // the Monday of the first week
  std::array<std::int64_t, kCalendarDays> day_ms{};  // practice time per day, column by column
  std::array<std::int64_t, kCalendarDays> day_sessions{};
  std::array<std::int64_t, kCalendarWeeks> week_ms{};
  std::int64_t total_ms = 0;  // over the calendar's days
  int practice_days = 0;      // days of the calendar with a session
  // Days in a row with a session, up to today, or up to yesterday while
  // today has none yet (the streak is still alive until the day ends).
  int streak_days = 0;
  bool streak_includes_today = false;
};

// The calendar of the weeks up to `today` (a local day number) from the
// practice days of the history (`days` ascending, as history_practice_days
// gives them; days after today are left out).
PracticeCalendar practice_calendar_build(std::span<const HistoryDay> days,
                                         std::int32_t today) noexcept;

// The position of `day` in the calendar's arrays (week * 7 + weekday), or -1
// when it lies outside the calendar or after today.
int practice_calendar_index(const PracticeCalendar& calendar, std::int32_t day) noexcept;

// The shade of a day's practice time: 0 for none, 1 under 10 minutes, 2
// under 20, 3 under 40, 4 from 40 minutes.
int practice_calendar_level(std::int64_t elapsed_ms, std::int64_t sessions) noexcept;

// The lower bounds of shades 2, 3 and 4, in minutes.
inline constexpr std::array<int, 3> kCalendarLevelMinutes = {10, 20, 40};
