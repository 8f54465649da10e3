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
#include "history/history_sql.h"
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

// Column by column, index by index and reference by reference, one query
// each for all tables; column 0 names the table the row belongs to. The
// views and virtual tables are refused before these run, so that none of
// them is compiled.
struct TableQuery {
  const char* tag;
  const char* sql;
  int kept_case;  // the column whose letter case counts (a default value), or -1
};
constexpr TableQuery kTableQueries[] = {
    {"column ",
     "SELECT m.name, c.cid, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk, c.hidden "
     "FROM main.sqlite_schema AS m, pragma_table_xinfo(m.name, 'main') AS c "
     "WHERE m.type = 'table' ORDER BY m.name, c.cid;",
     5},
    {"index ",
     "SELECT m.name, l.name, l.\"unique\", l.origin, l.partial, x.seqno, x.cid, x.name, "
     "x.\"desc\", x.coll, x.key FROM main.sqlite_schema AS m, "
     "pragma_index_list(m.name, 'main') AS l, pragma_index_xinfo(l.name, 'main') AS x "
     "WHERE m.type = 'table' ORDER BY m.name, l.name, x.seqno;",
     -1},
    {"reference ",
     "SELECT m.name, f.id, f.seq, f.\"table\", f.\"from\", f.\"to\", f.on_update, "
     "f.on_delete, f.match FROM main.sqlite_schema AS m, "
     "pragma_foreign_key_list(m.name, 'main') AS f "
     "WHERE m.type = 'table' ORDER BY m.name, f.id, f.seq;",
     -1},
};

// Appends every row of `query` to the description of its table in `out`.
Status append_table_rows(sqlite3* db, const TableQuery& query, Schema* out) {
  SqlStatement stmt;
  if (!stmt.prepare(db, query.sql)) return history_failure_of(db);
  const int columns = sqlite3_column_count(stmt.get());
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    const auto table = out->find(lower(column_string(stmt, 0)));
    if (table == out->end()) return StatusDatabaseError;
    std::string& description = table->second;
    description += query.tag;
    append_row(stmt, columns, query.kept_case, &description);
  }
  return rc == SQLITE_DONE ? StatusOk : history_failure_status(rc);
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

// Reads the description of every object of the main database: for a table,
// its kind from the table list, its columns, each index with its key
// columns, its foreign keys and the clause words of its statement. Anything
// that is not a plain table or an index of one (a trigger, a view, a virtual
// table, a statement that does not match its entry) gives StatusDatabaseError
// before any pragma looks at it.
Status describe_schema(sqlite3* db, Schema* out) {
  out->clear();
  std::map<std::string, std::vector<std::string>> table_words;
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
        table_words[name] = std::move(words);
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
  if (listed.size() != table_words.size()) return StatusDatabaseError;
  for (const auto& [name, words] : table_words) {
    const auto found = listed.find(name);
    if (found == listed.end() || !found->second.starts_with("table|")) return StatusDatabaseError;
    (*out)[name] = "table " + found->second + "\n";
  }
  for (const TableQuery& query : kTableQueries) {
    status = append_table_rows(db, query, out);
    if (status != StatusOk) return status;
  }
  for (const auto& [name, words] : table_words) {
    std::string& description = (*out)[name];
    description += "clauses";
    for (std::string_view word : kClauseWords) {
      description += ' ';
      description += std::to_string(std::count(words.begin(), words.end(), word));
    }
    description += '\n';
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
// the program's own statements; with `analysed`, as ANALYZE leaves it.
Status made_schema(std::int64_t made, std::int64_t version, bool analysed, Schema* out) {
  MemoryDb memory;
  if (sqlite3_open_v2(":memory:", &memory.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    return history_failure_of(memory.db);
  const Status status = history_connection_harden(memory.db);
  if (status != StatusOk) return status;
  if (!history_exec(memory.db, kHistoryCreateMetaSql) ||
      !history_schema_run_steps(memory.db, 0, made) ||
      !history_schema_run_steps(memory.db, made, version) ||
      (analysed && !history_exec(memory.db, "ANALYZE;")))
    return history_failure_of(memory.db);
  return describe_schema(memory.db, out);
}

// Drops from `file` a statistics table that is exactly as ANALYZE makes it;
// built only for a file that has one.
Status drop_allowed_stat_table(Schema* file) {
  const auto stat = file->find(kStatTable);
  if (stat == file->end()) return StatusOk;
  Schema analysed;
  const Status status = made_schema(0, 0, true, &analysed);
  if (status != StatusOk) return status;
  if (stat->second == analysed[kStatTable]) file->erase(stat);
  return StatusOk;
}

// The objects of `schema` that make up `meta`: the table and its index.
Schema meta_only(const Schema& schema) {
  Schema out;
  for (const auto& [name, description] : schema) {
    if (name == "meta" || description == "index on meta") out.emplace(name, description);
  }
  return out;
}

Status check_in_transaction(sqlite3* db, std::int64_t* out_version) {
  Schema file;
  Status status = describe_schema(db, &file);
  if (status == StatusOk) status = drop_allowed_stat_table(&file);
  if (status != StatusOk) return status;

  // A file without `meta` must be empty. Otherwise `meta` must be the
  // program's own before it is read.
  *out_version = 0;
  if (!file.contains("meta")) return file.empty() ? StatusOk : StatusDatabaseError;
  Schema current;
  status = made_schema(0, HISTORY_SCHEMA_VERSION, false, &current);
  if (status != StatusOk) return status;
  if (file["meta"] != current["meta"]) return StatusDatabaseError;

  // `meta` is now known to be a plain table of the program's shape, and no
  // trigger or view exists anywhere: reading it runs nothing.
  std::int64_t version = 0;
  int found = 0;
  status = history_query_int64(db, kReadVersion, &version, &found);
  if (status != StatusOk) return status;
  if (version > HISTORY_SCHEMA_VERSION) return StatusDatabaseTooNew;
  if (version <= 0) return file == meta_only(current) ? StatusOk : StatusDatabaseError;
  *out_version = version;

  // Every schema a file of this version can have: made at that version, or
  // made at an earlier one and migrated since (a migration may keep an older
  // form). Built one at a time until one matches; a file made at the current
  // version matches the first.
  for (std::int64_t made = 0; made < version; ++made) {
    Schema expected;
    if (made == 0 && version == HISTORY_SCHEMA_VERSION) {
      std::swap(expected, current);  // the current schema is needed no more
    } else {
      status = made_schema(made, version, false, &expected);
      if (status != StatusOk) return status;
    }
    if (file == expected) return StatusOk;
  }
  return StatusDatabaseError;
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
