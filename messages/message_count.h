// Texts that hold a count: the form for a count of one or for any other
// (English plurals, and a verb that agrees with them), chosen by the count.
// A Japanese text has one form, so both ids of a pair hold the same
// Japanese text.
#pragma once

#include <string>

#include "messages/messages.h"

// `one` for a count of 1, `other` for any other count.
MessageId message_for_count(MessageId one, MessageId other, long long count) noexcept;

// A counted noun ("1 session", "3 sessions", "3 回"): the form for `count`,
// formatted with it (both texts take one %lld, which the compiler checks).
// "" when memory runs out.
std::string message_count(MessageFormatId<long long> one, MessageFormatId<long long> other,
                          long long count) noexcept;

// A counted text formatted with `args`: `one` for a count of 1, `other` for
// any other; both checked against `args` as message_format checks its id.
template <class... Args>
std::string message_format_for_count(MessageFormatId<std::type_identity_t<Args>...> one,
                                     MessageFormatId<std::type_identity_t<Args>...> other,
                                     long long count, Args... args) noexcept {
  return message_format_either(count == 1, one, other, args...);
}
