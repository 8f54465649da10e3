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
// formatted with it (the texts take one %lld). "" when memory runs out.
std::string message_count(MessageId one, MessageId other, long long count) noexcept;
