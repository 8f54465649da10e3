// The practice calendar's words.
#include "tools/calendar_texts.h"

#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/history_window_text.h"
#include "tools/picture_text.h"

namespace {

// message_count gets both the singular and the plural message and picks by `count`.
std::string days(int count) {
  return message_count(MsgCountDay, MsgCountDays, count);
}

// One decimal is kept, so 90000 ms reads "1.5".
std::string minutes(std::int64_t ms) {
  return text_format("%.1f", static_cast<double>(ms) / 60000.0);
}

// Builds one TAB-separated row per week: the date of its first day, the week's minutes, then each
// day's minutes. `not_yet` is passed in so that the summary and the header say the same about
// today.
std::string text_alternative(const PracticeCalendar& c, const std::string& not_yet) {
  std::string text = message_format(MsgCalendarSummary, days(c.practice_days).c_str(),
                                    history_practice_time_text(c.total_ms).c_str(),
                                    days(c.streak_days).c_str(), not_yet.c_str());
  text += "\r\n";
  text += message_text(MsgCalendarTableHeader);
  for (int week = 0; week < kCalendarWeeks; ++week) {
    const std::int32_t monday = c.first_day + week * 7;
    // Appended piece by piece: GCC 12 warns, wrongly, on "literal" + string here.
    text += "\r\n";
    text += picture_date(monday);
    text += '\t';
    text += minutes(c.week_ms[week]);
    // Days after today get no column, so the current week's row is shorter: when today is its
    // third day, it has three day values.
    for (int d = 0; d < 7 && monday + d <= c.today; ++d) {
      text += '\t';
      text += minutes(c.day_ms[static_cast<std::size_t>(week) * 7 + static_cast<std::size_t>(d)]);
    }
  }
  return text;
}

}  // namespace

std::string calendar_day_text(const PracticeCalendar& c, int index) {
  // An index outside the calendar gives an empty string, which also protects the array reads
  // below.
  if (index < 0 || index >= kCalendarDays) return {};
  const std::string day = picture_day_name(c.first_day + index);
  const auto i = static_cast<std::size_t>(index);
  // Sessions decide, not time: a day with a session of 0 ms still gets the full line.
  if (c.day_sessions[i] <= 0) return message_format(MsgCalendarDayNone, day.c_str());
  return message_format(
      MsgCalendarDayLine, day.c_str(), history_practice_time_text(c.day_ms[i]).c_str(),
      message_count(MsgCountSession, MsgCountSessions, c.day_sessions[i]).c_str());
}

CalendarTexts calendar_texts(const PracticeCalendar& c) {
  CalendarTexts t;
  // The remark is added only when a streak is running and today is not yet part of it; otherwise
  // it is an empty string.
  const std::string not_yet =
      c.streak_days > 0 && !c.streak_includes_today ? message_text(MsgCalendarNotYetToday) : "";
  t.header =
      message_format(MsgCalendarHeader, days(c.streak_days).c_str(), not_yet.c_str(),
                     history_practice_time_text(c.total_ms).c_str(), days(c.practice_days).c_str());
  for (int m = 1; m <= 12; ++m) t.months[static_cast<std::size_t>(m - 1)] = picture_month(m);
  for (int d = 0; d < 7; ++d) t.weekdays[static_cast<std::size_t>(d)] = picture_weekday(d);
  t.less = message_text(MsgCalendarLess);
  t.more = message_text(MsgCalendarMore);
  t.day_texts.reserve(kCalendarDays);
  // The list ends at today, so it can hold fewer than kCalendarDays entries. Whoever indexes it by
  // position must check its size, as the view's bottom line does.
  for (int i = 0; i < kCalendarDays && c.first_day + i <= c.today; ++i) {
    t.day_texts.push_back(calendar_day_text(c, i));
  }
  t.text_alternative = text_alternative(c, not_yet);
  return t;
}
