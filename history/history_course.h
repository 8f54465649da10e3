// The course as the history answers it: whether the recorded sessions of a
// category ever reached a pass mark.
#pragma once

#include <string_view>

#include "core/status.h"
#include "history/history_store.h"

// Whether any recorded session of `set_id` (under any settings) of at least
// HISTORY_MIN_COMPARE_MS reached `cpm` characters per minute and `accuracy`
// percent; *reached receives the answer.
// StatusOk; StatusInvalidArgument; StatusDatabaseError.
[[nodiscard]] Status history_set_reached(HistoryStore* history, std::string_view set_id, double cpm,
                                         double accuracy, bool* reached) noexcept;
