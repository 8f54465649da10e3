// A practice condition: the sessions of one exercise set practised in one
// mode, judge, input method and time limit. The queries hand them out and
// take them back (history_query.h, history_condition_sql.h).
#pragma once

#include <cstdint>

// One practice condition found in `sessions`.
struct HistoryCondition {
  char set_id[128];
  char genre[128];  // the category as the condition's newest session names it
  char practice[16];
  char judge[16];
  char input_method[32];
  std::uint32_t time_limit_ms;
  std::int64_t session_count;
  // The condition's totals, as history_totals gives them.
  std::int64_t total_elapsed_ms;
  std::int64_t total_correct_chars;
  std::int64_t total_attempts;
};
