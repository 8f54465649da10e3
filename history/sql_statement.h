// Owner of one prepared statement, and the binding and command helpers that
// the history operations share. Internal to the history library.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <new>
#include <string_view>

#include "core/status.h"
#include "history/history_failure.h"

// Finalises its statement when it goes out of scope, so that every early
// return of an operation releases it.
class SqlStatement {
 public:
  SqlStatement() = default;
  ~SqlStatement() { sqlite3_finalize(stmt_); }  // null-safe
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  // Prepares `sql` (replacing any statement held); false on failure.
  bool prepare(sqlite3* db, const char* sql) noexcept {
    finalize();
    return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK && stmt_ != nullptr;
  }
  void finalize() noexcept {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const noexcept { return stmt_; }
  int step() noexcept { return sqlite3_step(stmt_); }
  void reset() noexcept { sqlite3_reset(stmt_); }

  // Text is copied by SQLite; a null text is bound as "".
  bool bind_text(int index, const char* text) noexcept {
    return sqlite3_bind_text(stmt_, index, text ? text : "", -1, SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bind_int64(int index, std::int64_t value) noexcept {
    return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
  }
  // Unsigned 32-bit counters are stored zero-extended.
  bool bind_u32(int index, std::uint32_t value) noexcept {
    return sqlite3_bind_int64(stmt_, index, static_cast<std::int64_t>(value)) == SQLITE_OK;
  }
  bool bind_double(int index, double value) noexcept {
    return sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
  }
  bool bind_null(int index) noexcept { return sqlite3_bind_null(stmt_, index) == SQLITE_OK; }

  std::int64_t column_int64(int column) const noexcept {
    return sqlite3_column_int64(stmt_, column);
  }
  std::uint32_t column_u32(int column) const noexcept {
    return static_cast<std::uint32_t>(sqlite3_column_int64(stmt_, column));
  }
  double column_double(int column) const noexcept { return sqlite3_column_double(stmt_, column); }
  const unsigned char* column_text(int column) const noexcept {
    return sqlite3_column_text(stmt_, column);
  }
  // The column's text, empty for NULL; valid until the next step or reset.
  std::string_view column_view(int column) const noexcept {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
  }
  bool column_is_null(int column) const noexcept {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs a plain command or a multi-statement schema text; SQLite's error text
// is never asked for.
inline bool history_exec(sqlite3* db, const char* sql) noexcept {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs `read()` (a Status; it may throw std::bad_alloc, which gives
// StatusOutOfMemory) inside one read transaction, unless the caller holds
// one already: one snapshot for all its statements, and the file locked and
// unlocked once instead of once per statement (a system call each, costly
// under Wine).
template <class Read>
Status history_in_read_transaction(sqlite3* db, Read&& read) noexcept {
  const bool own_transaction = sqlite3_get_autocommit(db) != 0;
  if (own_transaction && !history_exec(db, "BEGIN;")) return history_failure_of(db);
  Status s;
  try {
    s = read();
  } catch (const std::bad_alloc&) {
    s = StatusOutOfMemory;
  }
  if (own_transaction) (void)history_exec(db, "COMMIT;");
  return s;
}
