// The filter of one practice condition in SQL over `sessions`, and its
// binding: shared by the history queries. Internal to the history library.
#pragma once

#include "history/history_condition.h"
#include "history/history_values.h"
#include "history/sql_statement.h"

// ?1-?5: set id, practice, judge, input method, time limit. The time limit
// is read clamped, as history_list_conditions reads it.
inline constexpr const char kHistoryConditionFilter[] =
    "WHERE set_id = ?1 AND practice = ?2 AND judge = ?3 AND input_method = ?4 "
    "AND " HISTORY_SQL_COUNTER("time_limit_ms") " = ?5 ";

// Binds the condition to ?1-?5; false when a value cannot be bound.
inline bool history_bind_condition(SqlStatement& stmt, const HistoryCondition& c) noexcept {
  return stmt.bind_text(1, c.set_id) && stmt.bind_text(2, c.practice) &&
         stmt.bind_text(3, c.judge) && stmt.bind_text(4, c.input_method) &&
         stmt.bind_u32(5, c.time_limit_ms);
}
