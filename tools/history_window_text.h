// Texts of the Practice History window: practice-mode, judge and input-method
// labels, filter entries, practice time, digit grouping, and reading a goal box.
// The labels and entries throw std::bad_alloc when memory runs out.
#pragma once

#include <cstdint>
#include <string>

#include "history/history_query.h"

// "5-minute test" / "90-second test" for "timed", "Weak spots" for "weak",
// "Guided" for "guided", "Free practice" for anything else (catalog texts).
std::string practice_mode_label(const char* practice, std::uint32_t time_limit_ms);

// "Stop on error", or "Keep errors" when `judge` is "free".
std::string judge_label(const char* judge);

// "Romaji" for "romaji", "Kana (JIS)" for "kana", "" for the text and IME
// input ("" or null), and any other stored value as it is.
std::string input_method_label(const char* input_method);

// The filter list's entry for a condition: category, mode and typos, the
// input method when it is not the text input, and the session count.
std::string history_condition_text(const HistoryCondition& condition);

// A condition's name in the chart of all records: category and mode, and
// the input method when it is not the text input.
std::string history_condition_name(const HistoryCondition& condition);

// A total practice time: hours and minutes from one hour, minutes from one
// minute (whole, cut toward zero), otherwise seconds with their tenths (cut
// toward zero too).
std::string history_practice_time_text(std::int64_t elapsed_ms) noexcept;

// The length of one session in seconds with their tenths, cut toward zero
// ("0.6 s").
std::string history_seconds_text(std::uint32_t elapsed_ms) noexcept;

// A session as the learner recognises it among runs of the same minute: its
// start to the second, category, mode, speed and length.
std::string history_session_description(const HistorySessionRow& row);

// The decimal digits of `value` with a comma before every group of three from
// the right: 1234567 gives "1,234,567", -1234 gives "-1,234".
std::string history_grouped_digits(std::int64_t value) noexcept;

// Reads the text of a goal box: 1 with *out set to the number, 0 when it holds
// nothing but blanks, -1 when it is not a number. Full-width digits and full
// stop count as their ASCII forms; spaces, tabs and ideographic spaces are
// dropped wherever they are; the first 63 characters are read.
int goal_input_parse(const wchar_t* text, double* out) noexcept;
