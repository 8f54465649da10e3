// Choosing the form of a counted text.
#include "messages/message_count.h"

MessageId message_for_count(MessageId one, MessageId other, long long count) noexcept {
  // Only exactly 1 takes `one`; 0 and negative counts take `other`, so a count of 0 gives "0
  // sessions".
  return count == 1 ? one : other;
}

std::string message_count(MessageFormatId<long long> one, MessageFormatId<long long> other,
                          long long count) noexcept {
  return message_format_either(count == 1, one, other, count);
}
