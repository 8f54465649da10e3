// Calls of the formatters, one set per MISMATCH_CASE. Case 0 holds calls
// whose arguments fit their catalog texts and must compile; every other case
// is one call whose arguments do not fit and must not compile
// (message_mismatch_check.cmake builds each).
#include <string>

#include "messages/message_count.h"
#include "messages/messages.h"

int main() {
#if MISMATCH_CASE == 0
  const std::string fitting[] = {
      message_format(MsgAboutTitle, "Tapwise"),
      message_format(MsgGoalTooShort, 10u),
      message_format_in(LanguageEnglish, MsgDurationHoursMinutes, 1, 5),
      message_count(MsgCountSession, MsgCountSessions, 2),
      message_format_either(true, MsgHideApp, MsgQuitApp, "Tapwise"),
      message_format_for_count(MsgImportNothingNewOne, MsgImportNothingNew, 1, 1u),
      message_format_chosen(MsgEdit),
  };
  return static_cast<int>(fitting[0].size() % 2);
#elif MISMATCH_CASE == 1  // a number for %s
  return static_cast<int>(message_format(MsgAboutTitle, 3).size());
#elif MISMATCH_CASE == 2  // a string for %u
  return static_cast<int>(message_format(MsgGoalTooShort, "ten").size());
#elif MISMATCH_CASE == 3  // a std::string for %s
  return static_cast<int>(message_format(MsgAboutTitle, std::string("Tapwise")).size());
#elif MISMATCH_CASE == 4  // an argument the text does not take
  return static_cast<int>(message_format(MsgEdit, "Tapwise").size());
#elif MISMATCH_CASE == 5  // an argument missing
  return static_cast<int>(message_format(MsgAboutTitle).size());
#elif MISMATCH_CASE == 6  // an int for %lld
  return static_cast<int>(message_format(MsgCountSessions, 2).size());
#elif MISMATCH_CASE == 7  // a double for %d, in the other language's formatter
  return static_cast<int>(
      message_format_in(LanguageEnglish, MsgDurationHoursMinutes, 1.5, 5).size());
#elif MISMATCH_CASE == 8  // one of two texts that takes other arguments
  return static_cast<int>(message_format_either(true, MsgAboutTitle, MsgGoalTooShort, "x").size());
#elif MISMATCH_CASE == 9  // a counted noun whose texts take no count
  return static_cast<int>(message_count(MsgEdit, MsgCopy, 2).size());
#endif
}
