// Opening the history database, bringing earlier files to the current schema
// version, closing, and the shared one-value query and time helpers.
#include "history/history_store.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "history/history_failure.h"
#include "history/history_local_time.h"
#include "history/history_schema.h"
#include "history/history_schema_check.h"
#include "history/history_vfs.h"
#include "history/sql_statement.h"

namespace {

struct StoreCloser {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};
using StoreOwner = std::unique_ptr<HistoryStore, StoreCloser>;

StoreOwner make_store() noexcept {
  try {
    return StoreOwner(std::make_unique<HistoryStore>().release());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

constexpr const char* kReadVersion =
    "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema_version';";
static_assert(HISTORY_SCHEMA_VERSION == 4, "kWriteVersion writes the current version");
constexpr const char* kWriteVersion =
    "INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', '4');";

// Brings the file to the current version in one transaction; a failure
// rolls back all of it. The write lock is taken first and the version read
// again under it: two instances starting together on the same older file
// both saw the old version, and the second must find the first one's work
// done instead of running the same CREATE TABLE statements into an error.
Status migrate(sqlite3* db) noexcept {
  if (!history_exec(db, "BEGIN IMMEDIATE;")) return history_failure_of(db);
  std::int64_t version = 0;
  int found = 0;
  Status status = history_query_int64(db, kReadVersion, &version, &found);
  if (status == StatusOk && version > HISTORY_SCHEMA_VERSION) status = StatusDatabaseTooNew;
  if (status == StatusOk && version < HISTORY_SCHEMA_VERSION) {
    // 0 (a new file) and anything unknown start from nothing; the tables
    // already there then make the first group fail, as they should.
    const std::int64_t from = version >= 1 ? version : 0;
    const bool ok = history_schema_run_steps(db, from, HISTORY_SCHEMA_VERSION) &&
                    history_exec(db, kWriteVersion);
    if (!ok) status = history_failure_of(db);
  }
  if (status == StatusOk && history_exec(db, "COMMIT;")) return StatusOk;
  if (status == StatusOk) status = history_failure_of(db);
  (void)history_exec(db, "ROLLBACK;");
  return status;
}

}  // namespace

Status history_open(HistoryStore** out_store, const char* path) noexcept {
  if (!out_store || !path) return StatusInvalidArgument;
  *out_store = nullptr;

  StoreOwner store = make_store();
  if (!store) return StatusOutOfMemory;
  // A link in the history's place, or in its journal's, is refused before
  // SQLite looks at either: opening would read, roll back into or delete
  // the file it leads to.
  const Status own = history_files_are_own(path);
  if (own != StatusOk) return own;
  const char* layer = history_vfs_name();
  if (layer == nullptr) return StatusDatabaseError;

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, layer);
  store->db = db;  // closed by the owner on every failure below, even a failed open
  if (rc != SQLITE_OK) return StatusDatabaseError;
  // SQLite quietly falls back to reading only when the file cannot be
  // written; such a store would lose every result, so it does not count as
  // open and the caller tells the learner at once.
  if (sqlite3_db_readonly(db, "main") != 0) return StatusDatabaseError;

  // A history file is data: nothing in it may run as code, and nothing may
  // touch its tables before its schema is known to be the program's own.
  Status status = history_connection_harden(db);
  if (status != StatusOk) return status;
  if (!history_register_local_time(db)) return StatusDatabaseError;
  sqlite3_busy_timeout(db, HISTORY_BUSY_TIMEOUT_MS);
  if (!history_exec(db, "PRAGMA foreign_keys = ON;")) return StatusDatabaseError;
  // Reads through a mapping of the file (up to SQLite's largest, 2 GB)
  // instead of a read call for each page: a window's first look at a long
  // history (the filter list's walk of the condition index at 200,000
  // sessions, the summaries of 50 million events) reads thousands of pages,
  // and each read call is costly under Wine. Writes still go through the
  // file layer. Without it (SQLite may refuse) the pages are read.
  (void)history_exec(db, "PRAGMA mmap_size = 2147418112;");
  std::int64_t version = 0;
  status = history_schema_check(db, &version);
  if (status != StatusOk) return status;

  // Outside any transaction on purpose: it is the anchor that the version
  // check needs, and it changes nothing in a file that already has it.
  if (!history_exec(db, kHistoryCreateMetaSql)) return history_failure_of(db);
  int found = 0;
  version = 0;
  status = history_query_int64(db, kReadVersion, &version, &found);
  if (status != StatusOk) return status;
  if (version > HISTORY_SCHEMA_VERSION) return StatusDatabaseTooNew;
  if (version != HISTORY_SCHEMA_VERSION) {
    status = migrate(db);
    if (status != StatusOk) return status;
  }

  *out_store = store.release();
  return StatusOk;
}

void history_close(HistoryStore* store) noexcept {
  if (!store) return;
  if (store->db) sqlite3_close(store->db);
  std::unique_ptr<HistoryStore> owner(store);
}

bool history_is_open(const HistoryStore* store) noexcept {
  return store != nullptr && store->db != nullptr;
}

Status history_count_sessions(HistoryStore* store, std::int64_t* out_count) noexcept {
  if (!store || !store->db || !out_count) return StatusInvalidArgument;
  std::int64_t count = 0;
  int found = 0;
  const Status status =
      history_query_int64(store->db, "SELECT COUNT(*) FROM sessions;", &count, &found);
  if (status != StatusOk) return status;
  if (!found) return StatusDatabaseError;  // COUNT(*) always yields a row
  *out_count = count;
  return StatusOk;
}

void history_format_utc(std::int64_t unix_seconds, char out[HISTORY_TIME_TEXT_SIZE]) noexcept {
  out[0] = '\0';
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  if (static_cast<std::int64_t>(t) != unix_seconds) return;
  const std::tm* utc = std::gmtime(&t);
  if (!utc) return;
  if (std::strftime(out, HISTORY_TIME_TEXT_SIZE, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) out[0] = '\0';
}

namespace {

std::filesystem::path native_path(std::string_view utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

// The names SQLite gives the files it keeps beside a database.
constexpr std::string_view kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

#ifdef _WIN32
// File names compare without regard to case on Windows; the history's own
// names are ASCII, so folding ASCII letters is enough.
bool same_name(std::u8string_view a, std::u8string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char8_t c) { return c >= u8'A' && c <= u8'Z' ? c + (u8'a' - u8'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
#else
bool same_name(std::u8string_view a, std::u8string_view b) {
  return a == b;
}
#endif

// True when `path` is in the folder of `own` under `own`'s name followed by
// one of SQLite's suffixes (the file need not exist yet).
bool names_companion(const std::filesystem::path& path, const std::filesystem::path& own) {
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  if (!std::filesystem::equivalent(folder, own.parent_path(), ec) || ec) return false;
  const std::u8string name = path.filename().u8string();
  const std::u8string base = own.filename().u8string();
  for (const std::string_view suffix : kCompanionSuffixes) {
    std::u8string companion = base;
    companion.append(suffix.begin(), suffix.end());
    if (same_name(name, companion)) return true;
  }
  return false;
}

}  // namespace

bool history_is_store_file(HistoryStore* store, const char* path) noexcept {
  if (!store || !path) return false;
  const char* own = sqlite3_db_filename(store->db, "main");
  if (!own || !*own) return false;
  try {
    std::error_code ec;
    return std::filesystem::equivalent(native_path(path), native_path(own), ec) && !ec;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool history_names_store_file(HistoryStore* store, const char* path) noexcept {
  if (history_is_store_file(store, path)) return true;
  if (!store || !path || !*path) return false;
  const char* own = sqlite3_db_filename(store->db, "main");
  if (!own || !*own) return false;
  try {
    return names_companion(native_path(path), native_path(own));
  } catch (...) {  // memory, or a name the platform cannot convert
    return false;
  }
}
