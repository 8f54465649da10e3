// Building the calendar of the last year from the practice days.
#include "analysis/practice_calendar.h"

#include "analysis/local_days.h"

// Adds the practice days up on a fixed grid of whole weeks ending with the week of `today`, then
// walks the same list backwards for the streak. practice_calendar_index decides which days have a
// cell, so today and first_day must be set before it is called.
PracticeCalendar practice_calendar_build(std::span<const HistoryDay> days,
                                         std::int32_t today) noexcept {
  PracticeCalendar c;
  c.today = today;
  c.first_day = local_days_week_start(today) - (kCalendarWeeks - 1) * 7;
  for (const HistoryDay& d : days) {
    const int i = practice_calendar_index(c, d.day);
    if (i < 0 || d.session_count <= 0) continue;
    c.day_ms[i] += d.elapsed_ms;
    c.day_sessions[i] += d.session_count;
    c.week_ms[i / 7] += d.elapsed_ms;
    c.total_ms += d.elapsed_ms;
  }
  for (std::int64_t sessions : c.day_sessions) c.practice_days += sessions > 0;

  // Walk back from the newest day with a session, which must be today or
  // yesterday for a streak to be alive.
  std::size_t k = days.size();
  while (k > 0 && (days[k - 1].day > today || days[k - 1].session_count <= 0)) --k;
  if (k == 0 || days[k - 1].day < today - 1) return c;
  c.streak_includes_today = days[k - 1].day == today;
  // The streak follows the list, not the grid, so it can reach back before first_day.
  std::int32_t expected = days[k - 1].day;
  for (; k > 0; --k) {
    const HistoryDay& d = days[k - 1];
    if (d.session_count <= 0) continue;
    if (d.day != expected) break;
    ++c.streak_days;
    --expected;
  }
  return c;
}

int practice_calendar_index(const PracticeCalendar& calendar, std::int32_t day) noexcept {
  if (day < calendar.first_day || day > calendar.today) return -1;
  // Subtracted in 64 bits, so that distant days cannot overflow.
  const std::int64_t i = static_cast<std::int64_t>(day) - calendar.first_day;
  return i < kCalendarDays ? static_cast<int>(i) : -1;
}

int practice_calendar_level(std::int64_t elapsed_ms, std::int64_t sessions) noexcept {
  if (sessions <= 0) return 0;
  const std::int64_t minutes = elapsed_ms / 60000;
  int level = 1;
  // Each bound reached adds one: 25 minutes passes 10 and 20 but not 40, giving shade 3.
  for (int bound : kCalendarLevelMinutes) level += minutes >= bound;
  return level;
}
