// Copying the sessions of one history file into another (see the header).
// The tables and columns come from the receiving file's own schema, which
// history_open has checked to be the program's: every table that refers to
// `sessions` through `session_id` goes with its session.
#include "history/history_merge.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_failure.h"
#include "history/history_summary.h"
#include "history/sql_statement.h"

namespace {

// The types a column's declaration stands for, by SQLite's affinity rules.
enum class ColumnKind { Integer, Real, Numeric, Text, Blob };

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Blob;
  bool not_null = false;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::size_t key = 0;  // the id column of `sessions`, the session_id column of the others
};

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

ColumnKind kind_of(std::string declared) {
  for (char& c : declared)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (contains(declared, "INT")) return ColumnKind::Integer;
  if (contains(declared, "CHAR") || contains(declared, "CLOB") || contains(declared, "TEXT"))
    return ColumnKind::Text;
  if (declared.empty() || contains(declared, "BLOB")) return ColumnKind::Blob;
  if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB"))
    return ColumnKind::Real;
  return ColumnKind::Numeric;
}

// A value the receiving column would hold as it is, with no conversion: a
// file whose values do not fit is damaged, not a source of repairs.
bool fits(const Column& column, sqlite3_value* value) {
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) return !column.not_null;
  switch (column.kind) {
    case ColumnKind::Integer:
      return type == SQLITE_INTEGER;
    case ColumnKind::Real:
    case ColumnKind::Numeric:
      return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    case ColumnKind::Text:
      return type == SQLITE_TEXT;
    case ColumnKind::Blob:
      return type == SQLITE_BLOB;
  }
  return false;
}

std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

std::string text_of(const SqlStatement& stmt, int column) {
  const unsigned char* text = stmt.column_text(column);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The columns of `table` in `db`, in their order; `key` names the column to
// find. False when the table has no such column or a statement failed.
bool read_columns(sqlite3* db, Table& table, std::string_view key) {
  SqlStatement stmt;
  if (!stmt.prepare(db,
                    "SELECT name, type, \"notnull\" FROM pragma_table_info(?1) ORDER BY cid;") ||
      !stmt.bind_text(1, table.name.c_str()))
    return false;
  bool found = false;
  int rc = SQLITE_ROW;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    Column column;
    column.name = text_of(stmt, 0);
    column.kind = kind_of(text_of(stmt, 1));
    column.not_null = stmt.column_int64(2) != 0;
    if (same_name(column.name, key)) {
      table.key = table.columns.size();
      found = true;
    }
    table.columns.push_back(std::move(column));
  }
  return rc == SQLITE_DONE && found;
}

// `sessions` first, then every table with a foreign key from session_id to
// sessions(id), by name.
Status read_tables(sqlite3* db, std::vector<Table>& tables) {
  Table sessions;
  sessions.name = "sessions";
  if (!read_columns(db, sessions, "id")) return history_failure_of(db);
  tables.push_back(std::move(sessions));
  SqlStatement stmt;
  if (!stmt.prepare(db,
                    "SELECT m.name FROM sqlite_schema AS m, pragma_foreign_key_list(m.name) AS f "
                    "WHERE m.type = 'table' AND f.\"table\" = 'sessions' "
                    "AND f.\"from\" = 'session_id' ORDER BY m.name;"))
    return history_failure_of(db);
  int rc = SQLITE_ROW;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    Table child;
    child.name = text_of(stmt, 0);
    if (!read_columns(db, child, "session_id")) return history_failure_of(db);
    tables.push_back(std::move(child));
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

std::string column_list(const Table& table, bool with_key) {
  std::string out;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (!with_key && i == table.key) continue;
    if (!out.empty()) out += ", ";
    out += quoted(table.columns[i].name);
  }
  return out;
}

std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 1; i <= count; ++i) out += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return out;
}

// The statements that copy one table: its rows read from the other file,
// written into the history.
struct TableCopy {
  const Table* table = nullptr;
  SqlStatement read;   // from: the rows (of one session, for a child table)
  SqlStatement write;  // into: one row
};

// Binds every column of the current row of `read` but the key to `write`,
// the key as `key_value` (children) or left out (sessions: a new id).
// StatusDatabaseError when a value does not fit its column.
Status bind_row(TableCopy& copy, bool keep_key_column, std::int64_t key_value) {
  const Table& table = *copy.table;
  int index = 1;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sqlite3_value* value = sqlite3_column_value(copy.read.get(), static_cast<int>(i));
    if (i == table.key) {
      if (!keep_key_column) continue;
      if (!copy.write.bind_int64(index++, key_value)) return StatusOutOfMemory;
      continue;
    }
    if (!fits(table.columns[i], value)) return StatusDatabaseError;
    if (sqlite3_bind_value(copy.write.get(), index++, value) != SQLITE_OK) return StatusOutOfMemory;
  }
  return StatusOk;
}

// Runs `write` once; its failure is the receiving connection's.
Status step_write(sqlite3* into, SqlStatement& write) {
  const int rc = write.step();
  write.reset();
  if (rc == SQLITE_DONE) return StatusOk;
  return history_failure_of(into);
}

class Merge {
 public:
  // Without `write`, the sessions are only counted, as a merge would count
  // them.
  Merge(sqlite3* into, sqlite3* from, bool write = true)
      : into_(into), from_(from), write_(write) {}

  // Copies the sessions after cursor.after_id, whole, until `row_budget`
  // rows are written (at least one session).
  Status run(std::int64_t row_budget, HistoryMergeCursor& cursor, HistoryMergeCounts& counts) {
    Status status = read_tables(into_, tables_);
    if (status != StatusOk) return status;
    status = prepare();
    if (status != StatusOk) return status;
    TableCopy& sessions = copies_[0];
    if (!sessions.read.bind_int64(1, cursor.after_id)) return StatusOutOfMemory;
    int rc = SQLITE_ROW;
    while ((rc = sessions.read.step()) == SQLITE_ROW) {
      status = copy_session(counts);
      if (status != StatusOk) return status;
      cursor.after_id = sessions.read.column_int64(static_cast<int>(sessions.table->key));
      if (counts.rows >= row_budget) return StatusOk;
    }
    if (rc != SQLITE_DONE) return history_failure_of(from_);
    cursor.done = true;
    return StatusOk;
  }

 private:
  Status prepare() {
    copies_ = std::vector<TableCopy>(tables_.size());
    for (std::size_t t = 0; t < tables_.size(); ++t) {
      const Table& table = tables_[t];
      TableCopy& copy = copies_[t];
      copy.table = &table;
      const bool parent = t == 0;
      std::string read = "SELECT " + column_list(table, true) + " FROM " + quoted(table.name);
      const std::string key = quoted(table.columns[table.key].name);
      read += " WHERE ";
      read += key;
      read += parent ? " > ?1 ORDER BY " : " = ?1";
      if (parent) read += key;
      const std::size_t written = table.columns.size() - (parent ? 1 : 0);
      const std::string write = "INSERT INTO " + quoted(table.name) + "(" +
                                column_list(table, !parent) + ") VALUES(" + placeholders(written) +
                                ");";
      if (!copy.read.prepare(from_, read.c_str())) return history_failure_of(from_);
      if (!copy.write.prepare(into_, write.c_str())) return history_failure_of(into_);
    }
    // The same session: every column of `sessions` but the id compares
    // equal (IS, so that NULL matches NULL).
    const Table& sessions = tables_[0];
    std::string find = "SELECT 1 FROM " + quoted(sessions.name) + " WHERE ";
    int index = 1;
    for (std::size_t i = 0; i < sessions.columns.size(); ++i) {
      if (i == sessions.key) continue;
      if (index > 1) find += " AND ";
      find += quoted(sessions.columns[i].name) + " IS ?" + std::to_string(index++);
    }
    find += " LIMIT 1;";
    if (!find_same_.prepare(into_, find.c_str())) return history_failure_of(into_);
    return StatusOk;
  }

  // True in *out when the history holds the session `read` is on.
  Status held_already(bool* out) {
    TableCopy& sessions = copies_[0];
    int index = 1;
    for (std::size_t i = 0; i < sessions.table->columns.size(); ++i) {
      if (i == sessions.table->key) continue;
      sqlite3_value* value = sqlite3_column_value(sessions.read.get(), static_cast<int>(i));
      if (sqlite3_bind_value(find_same_.get(), index++, value) != SQLITE_OK)
        return StatusOutOfMemory;
    }
    const int rc = find_same_.step();
    find_same_.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return history_failure_of(into_);
    *out = rc == SQLITE_ROW;
    return StatusOk;
  }

  // Copies the session `read` is on; counts.rows grows by the rows written
  // (and by one for a session held already, which costs a look).
  Status copy_session(HistoryMergeCounts& counts) {
    TableCopy& sessions = copies_[0];
    const std::int64_t old_id = sessions.read.column_int64(static_cast<int>(sessions.table->key));
    if (sqlite3_column_type(sessions.read.get(), static_cast<int>(sessions.table->key)) !=
        SQLITE_INTEGER)
      return StatusDatabaseError;
    Status status = bind_row(sessions, false, 0);
    if (status != StatusOk) return status;
    bool held = false;
    status = held_already(&held);
    if (status != StatusOk) return status;
    ++counts.rows;
    if (held) {
      ++counts.already;
      return StatusOk;
    }
    if (!write_) {
      ++counts.copied;
      return StatusOk;
    }
    status = step_write(into_, sessions.write);
    if (status != StatusOk) return status;
    const std::int64_t new_id = sqlite3_last_insert_rowid(into_);
    for (std::size_t t = 1; t < copies_.size(); ++t) {
      status = copy_children(copies_[t], old_id, new_id, &counts.rows);
      if (status != StatusOk) return status;
    }
    ++counts.copied;
    return StatusOk;
  }

  Status copy_children(TableCopy& copy, std::int64_t old_id, std::int64_t new_id,
                       std::int64_t* rows) {
    copy.read.reset();
    if (!copy.read.bind_int64(1, old_id)) return StatusOutOfMemory;
    int rc = SQLITE_ROW;
    while ((rc = copy.read.step()) == SQLITE_ROW) {
      Status status = bind_row(copy, true, new_id);
      if (status == StatusOk) status = step_write(into_, copy.write);
      if (status != StatusOk) return status;
      ++*rows;
    }
    return rc == SQLITE_DONE ? StatusOk : history_failure_of(from_);
  }

  sqlite3* into_;
  sqlite3* from_;
  bool write_;
  std::vector<Table> tables_;
  std::vector<TableCopy> copies_;
  SqlStatement find_same_;
};

// Ends the read transaction of the file merged from on every path.
struct ReadTransaction {
  sqlite3* db = nullptr;
  ReadTransaction() = default;
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  ~ReadTransaction() {
    if (db) (void)history_exec(db, "COMMIT;");
  }
};

}  // namespace

Status history_merge_step(HistoryStore* into, HistoryStore* from, std::int64_t row_budget,
                          HistoryMergeCursor* cursor, HistoryMergeCounts* counts) noexcept {
  if (!into || !from || !into->db || !from->db || into == from || into->db == from->db || !cursor ||
      !counts || row_budget < 1)
    return StatusInvalidArgument;
  if (cursor->done) return StatusOk;
  // The write lock first: two instances merging the same file one after the
  // other must see each other's sessions, or both would copy them.
  if (!history_exec(into->db, "BEGIN IMMEDIATE;")) return history_failure_of(into->db);
  HistoryMergeCursor next = *cursor;
  HistoryMergeCounts step;
  Status status = StatusOk;
  {
    ReadTransaction read;
    if (history_exec(from->db, "BEGIN;")) {
      read.db = from->db;
      try {
        Merge merge(into->db, from->db);
        status = merge.run(row_budget, next, step);
      } catch (const std::bad_alloc&) {
        status = StatusOutOfMemory;
      }
    } else {
      status = history_failure_of(from->db);
    }
  }
  // Merged sessions may bring summaries of an older format, or none.
  if (status == StatusOk && step.copied > 0) status = history_summary_mark_incomplete(into->db);
  if (status == StatusOk && !history_exec(into->db, "COMMIT;"))
    status = history_failure_of(into->db);
  if (status != StatusOk) {
    (void)history_exec(into->db, "ROLLBACK;");
    return status;
  }
  *cursor = next;
  counts->copied += step.copied;
  counts->already += step.already;
  counts->rows += step.rows;
  return StatusOk;
}

Status history_merge_sessions(HistoryStore* into, HistoryStore* from,
                              HistoryMergeCounts* out) noexcept {
  if (out) *out = HistoryMergeCounts{};
  HistoryMergeCursor cursor;
  HistoryMergeCounts counts;
  const Status status = history_merge_step(into, from, INT64_MAX, &cursor, &counts);
  if (status == StatusOk && out) *out = counts;
  return status;
}

Status history_merge_preview(HistoryStore* into, HistoryStore* from,
                             HistoryMergeCounts* out) noexcept {
  if (out) *out = HistoryMergeCounts{};
  if (!into || !from || !into->db || !from->db || into == from || into->db == from->db)
    return StatusInvalidArgument;
  if (!history_exec(into->db, "BEGIN;")) return history_failure_of(into->db);
  HistoryMergeCounts counts;
  Status status = StatusOk;
  {
    ReadTransaction read;
    if (history_exec(from->db, "BEGIN;")) {
      read.db = from->db;
      try {
        Merge merge(into->db, from->db, false);
        HistoryMergeCursor cursor;
        status = merge.run(INT64_MAX, cursor, counts);
      } catch (const std::bad_alloc&) {
        status = StatusOutOfMemory;
      }
    } else {
      status = history_failure_of(from->db);
    }
  }
  (void)history_exec(into->db, "ROLLBACK;");
  if (status != StatusOk) return status;
  if (out) *out = counts;
  return StatusOk;
}
