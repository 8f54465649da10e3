// Calendar arithmetic on day numbers: days since 1970-01-01 in the proleptic
// Gregorian calendar, as the history numbers local days. No time zone is
// involved here; the history places each moment on its local day.
#pragma once

#include <cstdint>

struct CivilDate {
  std::int32_t year;
  std::int32_t month;  // 1-12
  std::int32_t day;    // 1-31
};

// The date of day number `day`, and the day number of a date (any month and
// day values are carried into the next or previous ones, as mktime does).
CivilDate local_days_to_civil(std::int32_t day) noexcept;
std::int32_t local_days_from_civil(CivilDate date) noexcept;

// 0 for Monday to 6 for Sunday (1970-01-01 was a Thursday).
int local_days_weekday(std::int32_t day) noexcept;

// The Monday of the week (Monday to Sunday) that holds `day`.
std::int32_t local_days_week_start(std::int32_t day) noexcept;
