// Day numbers to dates and back (Howard Hinnant's civil-date algorithms),
// weekdays and week starts.
#include "analysis/local_days.h"

// Turns day numbers into dates and back by counting years from 1 March, which puts the leap day
// last, in eras of 400 years or 146097 days. Weekdays and week starts need only the day number.
// Nothing is stored between calls.
CivilDate local_days_to_civil(std::int32_t day) noexcept {
  const std::int64_t z = static_cast<std::int64_t>(day) + 719468;
  // Division truncates toward zero, so negative values are shifted first to round down.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                       // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March: day 0 has mp 10, so January, and the year moves on to 1970.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

std::int32_t local_days_from_civil(CivilDate date) noexcept {
  // Months outside 1-12 move the year; days outside the month are counted on.
  std::int64_t y = date.year;
  std::int64_t m = date.month - 1;
  // Rounds down too: month 0 becomes December of the year before.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12 + 1;
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int32_t>(era * 146097 + doe - 719468 + (date.day - 1));
}

int local_days_weekday(std::int32_t day) noexcept {
  const std::int64_t shifted = static_cast<std::int64_t>(day) + 3;  // day 0 was a Thursday
  // The remainder can be negative, hence the second step: day -4 gives -1, then 6, a Sunday.
  return static_cast<int>(((shifted % 7) + 7) % 7);
}

std::int32_t local_days_week_start(std::int32_t day) noexcept {
  return day - local_days_weekday(day);
}
