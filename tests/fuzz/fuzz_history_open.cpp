// Fuzz target for history_open on a file made of the input's bytes. A file is
// data, never code: the schema check decides on a connection that cannot
// write and changes nothing, and a sound file it refuses as damaged or too new
// is refused by history_open too and left byte for byte as it was. A file that opens has
// the program's own schema, and every operation on it reports errors cleanly
// and hands out only finite values in their ranges, whatever the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "history/history_delete.h"
#include "history/history_goals.h"
#include "history/history_query.h"
#include "history/history_record.h"
#include "history/history_schema_check.h"
#include "history/history_store.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

// What any operation may answer on a file that opened but may be damaged.
bool clean_status(Status s) {
  return s == StatusOk || s == StatusDatabaseError || s == StatusNoData;
}

bool quick_check_ok(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const bool ok =
      sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) &&
      std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
  sqlite3_finalize(stmt);
  return ok;
}

// The check's own answer, on a connection that can change nothing, and
// whether SQLite finds the file sound.
Status check_read_only(const std::string& path, bool* out_sound) {
  sqlite3* db = nullptr;
  Status status = StatusDatabaseError;
  *out_sound = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      history_connection_harden(db) == StatusOk) {
    std::int64_t version = -1;
    status = history_schema_check(db, &version);
    if (status == StatusOk) FUZZ_CHECK(version >= 0 && version <= HISTORY_SCHEMA_VERSION);
    *out_sound = quick_check_ok(db);
  }
  sqlite3_close(db);
  return status;
}

bool speed_ok(double v) {
  return std::isfinite(v) && v >= 0;
}
bool accuracy_ok(double v) {
  return v == -1 || (v >= 0 && v <= 100);
}

// The window's queries on every condition the file holds.
void check_queries(HistoryStore* store) {
  HistoryCondition* conditions = nullptr;
  std::size_t condition_count = 0;
  FUZZ_CHECK(clean_status(history_list_conditions(store, &conditions, &condition_count)));
  for (std::size_t c = 0; c < condition_count && c < 4; ++c) {
    for (int period = PeriodEachSession; period <= PeriodMonthly; ++period) {
      HistoryPoint* points = nullptr;
      std::size_t count = 0;
      FUZZ_CHECK(clean_status(history_aggregate(
          store, &conditions[c], static_cast<HistoryPeriod>(period), &points, &count)));
      for (std::size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(speed_ok(points[i].speed_cpm));
        FUZZ_CHECK(speed_ok(points[i].moving_average_cpm));
        FUZZ_CHECK(accuracy_ok(points[i].accuracy));
      }
      history_free(points);
    }
    HistoryTotals totals{};
    FUZZ_CHECK(clean_status(history_totals(store, &conditions[c], &totals)));
    FUZZ_CHECK(totals.total_elapsed_ms >= 0 && totals.total_correct_chars >= 0 &&
               totals.total_attempts >= 0);
    Goal goal{};
    FUZZ_CHECK(clean_status(history_get_goal(store, conditions[c].set_id, &goal)));
    FUZZ_CHECK(!goal.has_target_cpm ||
               (goal.target_cpm > 0 && goal.target_cpm <= HISTORY_GOAL_MAX_CPM));
    FUZZ_CHECK(!goal.has_target_accuracy ||
               (goal.target_accuracy > 0 && goal.target_accuracy <= HISTORY_GOAL_MAX_ACCURACY));
  }
  history_free(conditions);

  HistorySessionRow* rows = nullptr;
  std::size_t row_count = 0;
  FUZZ_CHECK(clean_status(history_list_sessions(store, nullptr, 8, &rows, &row_count)));
  for (std::size_t i = 0; i < row_count; ++i) {
    SessionComparison comparison{};
    const Status compared = history_compare(store, rows[i].id, &comparison);
    FUZZ_CHECK(clean_status(compared) || compared == StatusInvalidArgument);
    FUZZ_CHECK(speed_ok(comparison.best_cpm) && speed_ok(comparison.previous_cpm));
    FUZZ_CHECK(accuracy_ok(comparison.previous_accuracy) || !comparison.has_previous);
  }
  if (row_count > 0) FUZZ_CHECK(clean_status(history_delete_session(store, rows[0].id)));
  history_free(rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz_temp_path("history.sqlite3");
  static const std::string journal = path + "-journal";
  std::remove(journal.c_str());
  fuzz_write_file(path, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  bool sound = false;
  const Status checked = check_read_only(path, &sound);
  FUZZ_CHECK(checked == StatusOk || checked == StatusDatabaseError ||
             checked == StatusDatabaseTooNew);
  std::string now;
  FUZZ_CHECK(fuzz_read_file(path, &now) && now == bytes);

  HistoryStore* store = reinterpret_cast<HistoryStore*>(&store);
  const Status status = history_open(&store, path.c_str());
  FUZZ_CHECK(status == StatusOk || status == StatusDatabaseError || status == StatusDatabaseTooNew);
  // A file SQLite finds sound reads the same every time: one refused by the
  // check is refused by history_open too, before anything touched a table,
  // with the same answer and the same bytes. (Where pages are damaged,
  // SQLite may read what lies beyond a cell differently from one connection
  // to the next, so the two need not agree there.)
  if (sound && checked != StatusOk) {
    FUZZ_CHECK(status == checked);
    FUZZ_CHECK(fuzz_read_file(path, &now) && now == bytes);
  }
  if (status != StatusOk) {
    FUZZ_CHECK(store == nullptr);
    return 0;
  }

  FUZZ_CHECK(store != nullptr && store->db != nullptr);
  // Damage that the opening did not step on stays unnoticed, so the version
  // and the schema must read back as the program's own only from a file that
  // SQLite itself finds sound.
  if (quick_check_ok(store->db)) {
    std::int64_t version = -1;
    FUZZ_CHECK(history_schema_check(store->db, &version) == StatusOk);
    FUZZ_CHECK(version == HISTORY_SCHEMA_VERSION);
  }

  // A file can claim the current version and still be damaged: every
  // operation must then fail with a status, never crash, and never hand out
  // a value out of its range.
  std::int64_t count = -1;
  FUZZ_CHECK(clean_status(history_count_sessions(store, &count)));
  FUZZ_CHECK(clean_status(history_set_setting(store, "keyboard", "us")));
  char value[16];
  FUZZ_CHECK(clean_status(history_get_setting(store, "keyboard", "jis", value, sizeof value)));
  Goal goal{1, 300, 0, 0};
  FUZZ_CHECK(clean_status(history_set_goal(store, "set", &goal)));
  check_queries(store);
  history_close(store);
  return 0;
}
