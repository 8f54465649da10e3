// The steps from one schema version of the history file to the next.
#include "history/history_schema.h"

#include <string>

#include "history/sql_statement.h"

namespace {

// Group A with the events table of versions 1 and 2.
bool run_rowid_group_a(sqlite3* db) noexcept {
  try {
    std::string sql = kHistorySchemaGroupA;
    sql.resize(sql.rfind("CREATE TABLE events("));
    sql += kHistoryEventsRowidSql;
    return history_exec(db, sql.c_str());
  } catch (...) {
    return false;
  }
}

}  // namespace

bool history_schema_run_steps(sqlite3* db, std::int64_t from, std::int64_t to) noexcept {
  if (db == nullptr || from < 0 || to > HISTORY_SCHEMA_VERSION) return false;
  if (from < 1 && to >= 1) {
    const bool ok = to == HISTORY_SCHEMA_VERSION ? history_exec(db, kHistorySchemaGroupA)
                                                 : run_rowid_group_a(db);
    if (!ok) return false;
  }
  if (from < 2 && to >= 2 && !history_exec(db, kHistorySchemaGroupB)) return false;
  if (from < 3 && to >= 3 && !history_exec(db, kHistorySchemaGroupC)) return false;
  if (from < 4 && to >= 4 && !history_exec(db, kHistorySchemaGroupD)) return false;
  return true;
}
