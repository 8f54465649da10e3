// Deleting a session: it goes with every row of every table that refers to it,
// the other sessions stay exactly as they were, and an unknown id changes
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_delete.h"
#include "history/history_query.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// The tables with a session_id column, found in the file itself, so that
// tables added to the schema later are covered too.
std::vector<std::string> session_tables(RawDb& db) {
  std::vector<std::string> tables;
  const std::string names = db.rows(
      "SELECT m.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS c "
      "WHERE m.type = 'table' AND c.name = 'session_id' ORDER BY m.name;");
  std::size_t start = 0;
  while (start < names.size()) {
    const std::size_t end = names.find('\n', start);
    tables.push_back(
        names.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return tables;
}

// Every row that belongs to session `id`, table by table, as text.
std::string rows_of(RawDb& db, std::int64_t id) {
  const std::string key = std::to_string(id);
  std::string out = db.rows("SELECT * FROM sessions WHERE id = " + key + ";");
  for (const std::string& table : session_tables(db))
    out += "\n" + table + ":\n" +
           db.rows("SELECT * FROM " + table + " WHERE session_id = " + key + " ORDER BY 1, 2;");
  return out;
}

}  // namespace

TEST(HistoryDelete, RemovesTheSessionAndEverythingThatRefersToIt) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  RunScript script;
  script.exercises = {"abc", "日本語"};
  script.typos = 2;
  const std::int64_t first = save_run(store.get(), script);
  const std::int64_t doomed = save_run(store.get(), script);
  const std::int64_t last = save_run(store.get(), script, record_info("other"));

  RawDb db(path);
  ASSERT_GE(session_tables(db).size(), 2u);  // at least the exercises and the keystrokes
  const std::string kept_first = rows_of(db, first);
  const std::string kept_last = rows_of(db, last);
  const std::string gone = rows_of(db, doomed);
  EXPECT_NE(gone, rows_of(db, 999));

  ASSERT_EQ(history_delete_session(store.get(), doomed), StatusOk);
  EXPECT_EQ(rows_of(db, doomed), rows_of(db, 999));
  EXPECT_EQ(rows_of(db, first), kept_first);
  EXPECT_EQ(rows_of(db, last), kept_last);
  EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
  EXPECT_EQ(db.rows("PRAGMA foreign_key_check;"), "");
  HistoryTotals totals{};
  ASSERT_EQ(history_totals(store.get(), nullptr, &totals), StatusOk);
  EXPECT_EQ(totals.session_count, 2);

  // Gone already, never there, or no store: nothing changes.
  const std::string before = read_file(path);
  for (std::int64_t id : {doomed, std::int64_t{0}, std::int64_t{-1}, std::int64_t{999}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(history_delete_session(store.get(), id), StatusNoData);
  }
  EXPECT_EQ(history_delete_session(nullptr, first), StatusInvalidArgument);
  EXPECT_EQ(read_file(path), before);

  // The last one may go too, and the store records again afterwards.
  ASSERT_EQ(history_delete_session(store.get(), first), StatusOk);
  ASSERT_EQ(history_delete_session(store.get(), last), StatusOk);
  for (const std::string& table : session_tables(db))
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM " + table + ";"), 0) << table;
  EXPECT_GT(save_run(store.get(), script), 0);
}
