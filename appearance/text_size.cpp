// Text-size steps and their setting.
#include "appearance/text_size.h"

#include <charconv>
#include <iterator>

// Moves a text size along an ascending table by taking the nearest entry beyond it, so both 100
// and 105 grow to 115, and also reads a stored size and scales font heights.
int text_size_larger(int percent) noexcept {
  for (const int step : kTextSizeSteps)
    if (step > percent) return step;
  return kTextSizeSteps[std::size(kTextSizeSteps) - 1];
}

int text_size_smaller(int percent) noexcept {
  for (auto it = std::rbegin(kTextSizeSteps); it != std::rend(kTextSizeSteps); ++it)
    if (*it < percent) return *it;
  return kTextSizeSteps[0];
}

int text_size_from_setting(std::string_view value) noexcept {
  int percent = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
  // The end test refuses trailing characters such as "115px"; an empty value already fails in
  // from_chars.
  if (error != std::errc() || end != value.data() + value.size()) return kTextSizeUsual;
  for (const int step : kTextSizeSteps)
    if (step == percent) return percent;
  return kTextSizeUsual;
}

int text_size_apply(int pixels, int percent) noexcept {
  // Adding 50 rounds to nearest: 15 pixels at 115 give 1775 / 100 = 17.
  return (pixels * percent + 50) / 100;
}
