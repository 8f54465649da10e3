// The SQL of the sessions' tallies for the weak-spot analysis
// (history_tally_periods), shared with its benchmark so that the baselines
// step exactly the statements the history runs.
#pragma once

#include "history/history_summary.h"

// ?1, ?2: seconds since 1970 of the current and previous period starts.
inline constexpr const char kTallyPeriodBoundsSql[] =
    "SELECT strftime('%Y-%m-%dT%H:%M:%SZ', ?1, 'unixepoch'),"
    "       strftime('%Y-%m-%dT%H:%M:%SZ', ?2, 'unixepoch');";

// A statement in two forms: with a set, the filter names set_id alone, so
// that SQLite finds the set's sessions through the sessions_condition index
// instead of reading every session of the history.
struct TallySql {
  const char* every_set;
  const char* one_set;
  constexpr const char* of(const char* set_id) const noexcept {
    return set_id != nullptr ? one_set : every_set;
  }
};

// ?1: current period start; ?2: set id or NULL; ?3: input method or NULL.
#define TALLY_SESSION_COUNT(SET_FILTER)                                  \
  "SELECT COUNT(*) FROM sessions WHERE started_at >= ?1 AND " SET_FILTER \
  " AND (?3 IS NULL OR input_method = ?3);"
inline constexpr TallySql kTallySessionCountSql{TALLY_SESSION_COUNT("(?2 IS NULL OR set_id = ?2)"),
                                                TALLY_SESSION_COUNT("set_id = ?2")};
#undef TALLY_SESSION_COUNT

// The sessions of both periods with their summaries (NULL when there is
// none). ?1: current period start; ?2: previous period start; ?3: set id or
// NULL; ?4: input method or NULL. Columns: session id, in the current
// period, judge, summary format, summary, input method, and the number of
// events the session holds (HISTORY_SESSION_EVENTS_SQL).
#define TALLY_SUMMARY(SET_FILTER)                                                \
  "SELECT s.id, s.started_at >= ?1, s.judge, m.format, m.summary, "              \
  "s.input_method, " HISTORY_SESSION_EVENTS_SQL                                  \
  " FROM sessions AS s LEFT JOIN session_summaries AS m ON m.session_id = s.id " \
  "WHERE s.started_at >= ?2 AND " SET_FILTER                                     \
  " AND (?4 IS NULL OR s.input_method = ?4) ORDER BY s.id;"
inline constexpr TallySql kTallySummarySql{TALLY_SUMMARY("(?3 IS NULL OR s.set_id = ?3)"),
                                           TALLY_SUMMARY("s.set_id = ?3")};
#undef TALLY_SUMMARY

// ?1: current period start; ?2: previous period start; ?3: set id or NULL;
// ?4: input method or NULL.
// Columns: session id, exercise sequence, pos, expected, actual, kind,
// correct, judge, in the current period, problem_id, exercise text, t_ms,
// reading.
// Rows come in session and event order. Sessions are the outer loop (CROSS
// JOIN keeps SQLite from reordering it), so a recent period reads only the
// events of its own sessions; left free, the planner walks the whole events
// index for the ORDER BY. Ordering by s.id instead of e.session_id (equal in
// every row) lets the rowid scan of sessions and the events key search
// deliver that order without a sort.
inline constexpr const char kTallyEventScanSql[] =
    "SELECT e.session_id, e.problem_seq, e.pos, e.expected, e.actual, e.kind, e.correct,"
    "       s.judge, s.started_at >= ?1, sp.problem_id, sp.text, e.t_ms, sp.reading "
    "FROM sessions AS s CROSS JOIN events AS e ON e.session_id = s.id "
    "JOIN session_problems AS sp ON sp.session_id = e.session_id AND sp.seq = e.problem_seq "
    "WHERE s.started_at >= ?2 AND (?3 IS NULL OR s.set_id = ?3) "
    "AND (?4 IS NULL OR s.input_method = ?4) "
    "ORDER BY s.id, e.seq;";

// The exercise text of a first occurrence. ?1: session id; ?2: sequence.
inline constexpr const char kTallyExerciseTextSql[] =
    "SELECT text FROM session_problems WHERE session_id = ?1 AND seq = ?2;";
