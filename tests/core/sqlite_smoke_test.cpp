// The amalgamation the project fetched links and runs in both builds.
#include <gtest/gtest.h>
#include <sqlite3.h>

// The statement is finalized before the close because sqlite3_close answers SQLITE_BUSY while one
// is still open.
TEST(Sqlite, OpensInMemoryDatabase) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sqlite_version(), 6*7", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // SQLITE_VERSION comes from the header and sqlite_version() from the linked library, so a
  // mismatched pair fails here.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), SQLITE_VERSION);
  EXPECT_EQ(sqlite3_column_int(st, 1), 42);
  sqlite3_finalize(st);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}
