// Plain SQL with one answer.
#include "history/history_sql.h"

#include "history/history_failure.h"
#include "history/sql_statement.h"

// Takes only the first step of the query: a row gives the value, the end of the results gives
// found 0, and another code becomes a failure status. Further rows are not looked at.
Status history_query_int64(sqlite3* db, const char* sql, std::int64_t* out_value,
                           int* out_found) noexcept {
  if (!db || !sql || !out_value || !out_found) return StatusInvalidArgument;
  SqlStatement stmt;
  if (!stmt.prepare(db, sql)) return history_failure_of(db);
  const int rc = stmt.step();
  if (rc == SQLITE_ROW) {
    *out_value = stmt.column_int64(0);
    *out_found = 1;
    return StatusOk;
  }
  if (rc == SQLITE_DONE) {
    *out_found = 0;
    return StatusOk;
  }
  return history_failure_status(rc);
}
