// Fuzz target for history_open on a file made of the input's bytes: it either
// opens a store at schema version 2 whose operations report errors cleanly,
// or fails with a database status, leaving nothing open and a newer file as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "history/history_goals.h"
#include "history/history_store.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

bool ok_or_db_error(Status s) {
  return s == StatusOk || s == StatusDatabaseError;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz_temp_path("history.sqlite3");
  static const std::string journal = path + "-journal";
  std::remove(journal.c_str());
  fuzz_write_file(path, data, size);

  HistoryStore* store = reinterpret_cast<HistoryStore*>(&store);
  const Status status = history_open(&store, path.c_str());
  FUZZ_CHECK(status == StatusOk || status == StatusDatabaseError || status == StatusDatabaseTooNew);
  if (status != StatusOk) {
    FUZZ_CHECK(store == nullptr);
    if (status == StatusDatabaseTooNew) {
      std::string now;
      FUZZ_CHECK(fuzz_read_file(path, &now));
      FUZZ_CHECK(now == std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
  }

  FUZZ_CHECK(store != nullptr && store->db != nullptr);
  // Damage that the opening did not step on stays unnoticed, so the version
  // must read back as 2 only from a file that SQLite itself finds sound.
  if (quick_check_ok(store->db)) {
    std::int64_t version = 0;
    int found = 0;
    FUZZ_CHECK(history_query_int64(store->db,
                                   "SELECT CAST(value AS INTEGER) FROM meta WHERE key = "
                                   "'schema_version';",
                                   &version, &found) == StatusOk);
    FUZZ_CHECK(found && version == HISTORY_SCHEMA_VERSION);
  }

  // A file can claim version 2 and still be damaged: every operation must
  // then fail with a status, never crash.
  std::int64_t count = -1;
  FUZZ_CHECK(ok_or_db_error(history_count_sessions(store, &count)));
  FUZZ_CHECK(ok_or_db_error(history_set_setting(store, "keyboard", "us")));
  char value[16];
  FUZZ_CHECK(ok_or_db_error(history_get_setting(store, "keyboard", "jis", value, sizeof value)));
  Goal goal{1, 300, 0, 0};
  FUZZ_CHECK(ok_or_db_error(history_set_goal(store, "set", &goal)));
  FUZZ_CHECK(ok_or_db_error(history_get_goal(store, "set", &goal)));
  history_close(store);
  return 0;
}
