// Figures as the pictures and their text alternatives write them: speeds,
// rates and dates, with the no-value mark where there is too little to say.
// Portable.
#pragma once

#include <cstdint>
#include <string>

// "%.1f", or the no-value mark for a negative value.
std::string picture_number(double value);
// "%.1f%%", or the no-value mark for a negative value.
std::string picture_percent(double value);
// A local day as "2027-01-15", and as "01/15" for a label along an axis.
std::string picture_date(std::int32_t day);
std::string picture_short_date(std::int32_t day);
// A local day with its weekday, "2027-01-15 (Fri)".
std::string picture_day_name(std::int32_t day);
// The weekday names, Monday first, and the month names, January first, of
// the catalog's lists; "" for an index outside them.
std::string picture_weekday(int weekday);
std::string picture_month(int month);
// The first line of a text alternative: the picture's name.
std::string picture_first_line(const std::string& text);
