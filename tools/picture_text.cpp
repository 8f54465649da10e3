// Writing the pictures' figures.
#include "tools/picture_text.h"

#include <algorithm>
#include <string_view>

#include "analysis/local_days.h"
#include "messages/messages.h"

namespace {

// Item `index` of a catalog list written "a|b|c".
std::string list_item(MessageId list, int index) {
  std::string_view items = message_text(list);
  // Each pass drops one item and its bar. In "a|b|c" index 2 leaves "c", while index 3 finds no
  // bar on its third pass and gives "".
  for (int i = 0; i < index; ++i) {
    const std::size_t bar = items.find('|');
    if (bar == std::string_view::npos) return {};
    items.remove_prefix(bar + 1);
  }
  // The last item has no bar after it, so find returns npos and substr takes the rest. A negative
  // index skips the loop and is caught here.
  return index < 0 ? std::string() : std::string(items.substr(0, items.find('|')));
}

}  // namespace

std::string picture_number(double value) {
  return value < 0 ? message_text(MsgPictureNoValue) : text_format("%.1f", value);
}

std::string picture_percent(double value) {
  return value < 0 ? message_text(MsgPictureNoValue) : text_format("%.1f%%", value);
}

std::string picture_date(std::int32_t day) {
  const CivilDate d = local_days_to_civil(day);
  return text_format("%04d-%02d-%02d", d.year, d.month, d.day);
}

std::string picture_short_date(std::int32_t day) {
  const CivilDate d = local_days_to_civil(day);
  return text_format("%02d/%02d", d.month, d.day);
}

std::string picture_day_name(std::int32_t day) {
  return message_format(MsgCalendarDate, picture_date(day).c_str(),
                        picture_weekday(local_days_weekday(day)).c_str());
}

std::string picture_weekday(int weekday) {
  return list_item(MsgCalendarWeekdays, weekday);
}

std::string picture_month(int month) {
  // Months count from 1 and the list from 0; month 0 becomes index -1 and gives "".
  return list_item(MsgCalendarMonths, month - 1);
}

std::string picture_first_line(const std::string& text) {
  // npos is the largest size, so min picks whichever break comes first, and a text without one is
  // returned whole.
  return text.substr(0, std::min(text.find('\r'), text.find('\n')));
}
