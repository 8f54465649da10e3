// Hardened connections and the schema check on open: the file's schema, read
// through SQLite's pragmas, against the program's own built in memory.
#include "history/history_schema_check.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <new>
#include <utility>

#include "history/history_failure.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history/sql_statement.h"

namespace {

// The normalised description of every schema object, by lower-cased name.
using Schema = std::map<std::string, std::string>;

// Clause words whose effect the pragmas do not fully report; each table's
// statement must hold each of them as often as the program's own.
constexpr std::string_view kClauseWords[] = {"check",      "collate",   "conflict",
                                             "deferrable", "generated", "as"};

// SQLite's statistics table, accepted when it is as ANALYZE makes it.
constexpr const char* kStatTable = "sqlite_stat1";

constexpr const char* kReadVersion =
    "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema_version';";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string column_string(const SqlStatement& stmt, int column) {
  if (stmt.column_is_null(column)) return "<null>";
  const unsigned char* text = stmt.column_text(column);
  const int bytes = sqlite3_column_bytes(stmt.get(), column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes))
              : std::string();
}

// Appends the row as "a|b|c\n"; every column but `kept_case` is lower-cased.
void append_row(const SqlStatement& stmt, int columns, int kept_case, std::string* out) {
  for (int c = 0; c < columns; ++c) {
    if (c) *out += '|';
    const std::string value = column_string(stmt, c);
    *out += c == kept_case ? value : lower(value);
  }
  *out += '\n';
}

bool starts_with(const std::vector<std::string>& words,
                 std::initializer_list<std::string_view> lead) {
  if (words.size() < lead.size()) return false;
  return std::equal(lead.begin(), lead.end(), words.begin());
}

// Prepares `sql` with ?1 bound to `name` and appends every row under `tag`.
Status append_rows(sqlite3* db, const char* sql, const std::string& name, const char* tag,
                   int kept_case, std::string* out, std::vector<std::string>* first_column) {
  SqlStatement stmt;
  if (!stmt.prepare(db, sql)) return history_failure_of(db);
  if (!stmt.bind_text(1, name.c_str())) return StatusDatabaseError;
  const int columns = sqlite3_column_count(stmt.get());
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    *out += tag;
    append_row(stmt, columns, kept_case, out);
    if (first_column) first_column->push_back(column_string(stmt, 0));
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

// One table: its kind from the table list, its columns, each index with its
// key columns, its foreign keys and the clause words of its statement.
Status describe_table(sqlite3* db, const std::string& name, const std::string& listed,
                      const std::vector<std::string>& words, std::string* out) {
  *out = "table " + listed + "\n";
  Status status = append_rows(db,
                              "SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden "
                              "FROM pragma_table_xinfo(?1, 'main');",
                              name, "column ", 4, out, nullptr);
  if (status != StatusOk) return status;
  std::vector<std::string> indexes;
  status = append_rows(db,
                       "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1, "
                       "'main') ORDER BY name;",
                       name, "index ", -1, out, &indexes);
  for (const std::string& index : indexes) {
    if (status != StatusOk) return status;
    status = append_rows(db,
                         "SELECT seqno, cid, name, \"desc\", coll, key FROM "
                         "pragma_index_xinfo(?1, 'main') ORDER BY seqno;",
                         index, "key ", -1, out, nullptr);
  }
  if (status != StatusOk) return status;
  status = append_rows(db,
                       "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete, match "
                       "FROM pragma_foreign_key_list(?1, 'main') ORDER BY id, seq;",
                       name, "reference ", -1, out, nullptr);
  if (status != StatusOk) return status;
  *out += "clauses";
  for (std::string_view word : kClauseWords) {
    *out += ' ';
    *out += std::to_string(std::count(words.begin(), words.end(), word));
  }
  *out += '\n';
  return StatusOk;
}

// The kind, column count and rowid and strict flags of every table SQLite
// itself holds in its schema, by lower-cased name.
Status list_tables(sqlite3* db, std::map<std::string, std::string>* out) {
  SqlStatement stmt;
  if (!stmt.prepare(db,
                    "SELECT name, type, ncol, wr, strict FROM pragma_table_list "
                    "WHERE schema = 'main' AND name <> 'sqlite_schema';"))
    return history_failure_of(db);
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    std::string row;
    append_row(stmt, 5, -1, &row);
    const std::size_t bar = row.find('|');
    (*out)[row.substr(0, bar)] = row.substr(bar + 1, row.size() - bar - 2);
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
}

// Reads the description of every object of the main database. Anything that
// is not a plain table or an index of one (a trigger, a view, a virtual
// table, a statement that does not match its entry) gives StatusDatabaseError
// before any pragma looks at it.
Status describe_schema(sqlite3* db, Schema* out) {
  out->clear();
  struct Table {
    std::string name;
    std::vector<std::string> words;
  };
  std::vector<Table> tables;
  {
    SqlStatement stmt;
    if (!stmt.prepare(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema;"))
      return history_failure_of(db);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
      const std::string type = column_string(stmt, 0);
      const std::string name = lower(column_string(stmt, 1));
      const std::string owner = lower(column_string(stmt, 2));
      const bool has_sql = !stmt.column_is_null(3);
      std::vector<std::string> words = history_sql_words(has_sql ? column_string(stmt, 3) : "");
      std::string description;
      if (type == "table" && has_sql && name == owner && starts_with(words, {"create", "table"})) {
        tables.push_back({name, std::move(words)});
        description = "table";
      } else if (type == "index" && (has_sql ? starts_with(words, {"create", "index"}) ||
                                                   starts_with(words, {"create", "unique", "index"})
                                             : name.starts_with("sqlite_autoindex_"))) {
        description = "index on " + owner;
      } else {
        return StatusDatabaseError;
      }
      if (!out->emplace(name, std::move(description)).second) return StatusDatabaseError;
    }
    if (rc != SQLITE_DONE) return history_failure_status(rc);
  }

  // SQLite's own list must name exactly the same tables, all of them plain.
  std::map<std::string, std::string> listed;
  Status status = list_tables(db, &listed);
  if (status != StatusOk) return status;
  if (listed.size() != tables.size()) return StatusDatabaseError;
  for (const Table& table : tables) {
    const auto found = listed.find(table.name);
    if (found == listed.end() || !found->second.starts_with("table|")) return StatusDatabaseError;
    status = describe_table(db, table.name, found->second, table.words, &(*out)[table.name]);
    if (status != StatusOk) return status;
  }
  return StatusOk;
}

// Owns a private in-memory database.
struct MemoryDb {
  sqlite3* db = nullptr;
  MemoryDb() = default;
  MemoryDb(const MemoryDb&) = delete;
  MemoryDb& operator=(const MemoryDb&) = delete;
  ~MemoryDb() { sqlite3_close(db); }  // null-safe
};

// The schema of a file made at version `made` and stepped on to `version` by
// the program's own statements; with `stat_table`, also the statistics table
// that ANALYZE adds to it.
Status made_schema(std::int64_t made, std::int64_t version, Schema* out, std::string* stat_table) {
  MemoryDb memory;
  if (sqlite3_open_v2(":memory:", &memory.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    return history_failure_of(memory.db);
  Status status = history_connection_harden(memory.db);
  if (status != StatusOk) return status;
  if (!history_exec(memory.db, kHistoryCreateMetaSql) ||
      !history_schema_run_steps(memory.db, 0, made) ||
      !history_schema_run_steps(memory.db, made, version))
    return history_failure_of(memory.db);
  status = describe_schema(memory.db, out);
  if (status != StatusOk || !stat_table) return status;
  if (!history_exec(memory.db, "ANALYZE;")) return history_failure_of(memory.db);
  Schema analysed;
  status = describe_schema(memory.db, &analysed);
  if (status != StatusOk) return status;
  *stat_table = analysed[kStatTable];
  return StatusOk;
}

// Every schema a file of `version` can have: made at that version, or made
// at any earlier one and migrated since (a migration may keep an older form,
// so the shapes can differ). Version 0 is `meta` alone.
Status expected_schemas(std::int64_t version, std::vector<Schema>* out) {
  out->clear();
  for (std::int64_t made = 0; made < version || made == 0; ++made) {
    Schema schema;
    const Status status = made_schema(made, version, &schema, nullptr);
    if (status != StatusOk) return status;
    if (std::find(out->begin(), out->end(), schema) == out->end())
      out->push_back(std::move(schema));
  }
  return StatusOk;
}

// The file's objects, less an allowed statistics table, against one of the
// program's own schemas.
bool matches(Schema file, const std::vector<Schema>& expected, const std::string& stat_table) {
  const auto stat = file.find(kStatTable);
  if (stat != file.end() && stat->second == stat_table) file.erase(stat);
  return std::find(expected.begin(), expected.end(), file) != expected.end();
}

Status check_in_transaction(sqlite3* db, std::int64_t* out_version) {
  Schema file;
  Status status = describe_schema(db, &file);
  if (status != StatusOk) return status;

  // The current schema gives the shape of `meta` and of the statistics table.
  Schema current;
  std::string stat_table;
  status = made_schema(0, HISTORY_SCHEMA_VERSION, &current, &stat_table);
  if (status != StatusOk) return status;
  *out_version = 0;
  if (!file.contains("meta"))
    return matches(std::move(file), {Schema{}}, stat_table) ? StatusOk : StatusDatabaseError;
  if (file["meta"] != current["meta"]) return StatusDatabaseError;

  // `meta` is now known to be a plain table of the program's shape, and no
  // trigger or view exists anywhere: reading it runs nothing.
  std::int64_t version = 0;
  int found = 0;
  status = history_query_int64(db, kReadVersion, &version, &found);
  if (status != StatusOk) return status;
  if (version > HISTORY_SCHEMA_VERSION) return StatusDatabaseTooNew;
  if (version < 0) version = 0;
  std::vector<Schema> expected;
  status = expected_schemas(version, &expected);
  if (status != StatusOk) return status;
  *out_version = version;
  return matches(std::move(file), expected, stat_table) ? StatusOk : StatusDatabaseError;
}

}  // namespace

Status history_connection_harden(sqlite3* db) noexcept {
  if (!db) return StatusDatabaseError;
  struct Setting {
    int option;
    int value;
  };
  constexpr Setting kSettings[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
      {SQLITE_DBCONFIG_ENABLE_FKEY, 1},
  };
  for (const Setting& s : kSettings) {
    int now = -1;
    if (sqlite3_db_config(db, s.option, s.value, &now) != SQLITE_OK || now != s.value)
      return StatusDatabaseError;
  }
  return StatusOk;
}

Status history_schema_check(sqlite3* db, std::int64_t* out_version) noexcept {
  if (!db || !out_version) return StatusInvalidArgument;
  try {
    // One read transaction, so that the schema and the version come from the
    // same state of the file even while another instance migrates it.
    if (!history_exec(db, "BEGIN;")) return history_failure_of(db);
    const Status status = check_in_transaction(db, out_version);
    const Status ended = history_exec(db, "COMMIT;") ? StatusOk : history_failure_of(db);
    if (ended != StatusOk) (void)history_exec(db, "ROLLBACK;");
    return status != StatusOk ? status : ended;
  } catch (const std::bad_alloc&) {
    (void)history_exec(db, "ROLLBACK;");
    return StatusOutOfMemory;
  }
}

std::vector<std::string> history_sql_words(std::string_view sql) {
  std::vector<std::string> words;
  const auto word_byte = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
  };
  // Skips a run closed by `close`, where a doubled `close` stands for itself.
  const auto skip_quoted = [&](std::size_t i, char close, bool doubled) {
    for (++i; i < sql.size(); ++i) {
      if (sql[i] != close) continue;
      if (doubled && i + 1 < sql.size() && sql[i + 1] == close) {
        ++i;
        continue;
      }
      return i + 1;
    }
    return sql.size();
  };
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = skip_quoted(i, c, true);
    } else if (c == '[') {
      i = skip_quoted(i, ']', false);
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (word_byte(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < sql.size() && word_byte(static_cast<unsigned char>(sql[end]))) ++end;
      words.push_back(lower(sql.substr(i, end - i)));
      i = end;
    } else {
      ++i;
    }
  }
  return words;
}
