// Bringing untrusted values from the history file into range (see the header).
#include "history/history_values.h"

#include <cmath>
#include <limits>

std::uint32_t history_counter(std::int64_t stored) noexcept {
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (stored < 0) return 0;
  return static_cast<std::uint32_t>(stored > kMax ? kMax : stored);
}

std::int64_t history_total_to_int64(double total) noexcept {
  // 2^63 exactly; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(total > 0)) return 0;  // NaN too
  if (total >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(total);
}

double history_speed_value(double speed) noexcept {
  return std::isfinite(speed) && speed > 0 ? speed : 0;
}

double history_accuracy_value(double accuracy) noexcept {
  if (!std::isfinite(accuracy) || accuracy == -1) return -1;
  if (accuracy < 0) return 0;
  return accuracy > 100 ? 100 : accuracy;
}

double history_day_value(double day) noexcept {
  // SQLite places dates from the year 0 to 9999: about 720,000 days either side.
  constexpr double kLimit = 1e6;
  if (!std::isfinite(day)) return 0;
  return day < -kLimit ? -kLimit : day > kLimit ? kLimit : day;
}
