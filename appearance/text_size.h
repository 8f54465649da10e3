// The learner's text size for the exercise, the input box and the keyboard:
// a percentage of the usual sizes, changed in steps (Ctrl+Plus, Ctrl+Minus,
// Ctrl+0) and kept in the "text_size" setting.
#pragma once

#include <string_view>

inline constexpr const char* kTextSizeSettingKey = "text_size";
inline constexpr int kTextSizeUsual = 100;

// The steps, smallest first.
inline constexpr int kTextSizeSteps[] = {80, 90, 100, 115, 130, 150, 175, 200};

// The next step up or down from `percent` (the largest or smallest step
// stays where it is; a value between steps goes to the neighbouring one).
int text_size_larger(int percent) noexcept;
int text_size_smaller(int percent) noexcept;

// The step a setting's value names ("115"); the usual size for anything else.
int text_size_from_setting(std::string_view value) noexcept;

// A font height of `pixels` at the usual size, at `percent`, rounded.
int text_size_apply(int pixels, int percent) noexcept;
