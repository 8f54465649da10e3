// CSV and JSON export of the whole history. Both read the sessions in chunks
// keyed by id, each chunk its own short read transaction, and stream through
// a fixed output buffer into an AtomicFile.
#include "history/history_export.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/text.h"
#include "history/export_local_time.h"
#include "history/export_temp_record.h"
#include "history/sql_statement.h"

namespace {

// Column 1, the local start time, is worked out from column 2 by
// ExportLocalTime; it stays in the list so that the columns keep their places.
constexpr const char* kSessionChunkQuery =
    "SELECT id, NULL, started_at, set_id, "
    "set_version, genre, practice, judge, input_method, time_limit_ms, elapsed_ms, "
    "correct_chars, attempts, correct_attempts, misses, corrections, completed, "
    "CASE WHEN elapsed_ms > 0 THEN printf('%.1f', correct_chars * 60000.0 / elapsed_ms) "
    "ELSE '' END, "
    "CASE WHEN attempts > 0 THEN printf('%.1f', correct_attempts * 100.0 / attempts) "
    "ELSE '' END, platform, app_version FROM sessions WHERE id > ?1 AND id <= ?2 "
    "ORDER BY id LIMIT ?3;";
constexpr const char* kBoundsQuery = "SELECT COUNT(*), MAX(id) FROM sessions;";
constexpr const char* kProblemQuery =
    "SELECT seq, problem_id, text, reading FROM session_problems WHERE session_id = ? ORDER BY "
    "seq;";
constexpr const char* kEventQuery =
    "SELECT t_ms, problem_seq, pos, expected, actual, kind, correct FROM events "
    "WHERE session_id = ? ORDER BY seq;";

constexpr const char* kJsonKeys[] = {
    "id",          "started_local", "started_utc", "set_id",           "set_version",
    "genre",       "practice",      "judge",       "input_method",     "time_limit_ms",
    "elapsed_ms",  "correct_chars", "attempts",    "correct_attempts", "misses",
    "corrections", "completed",     "speed_cpm",   "accuracy",         "platform",
    "app_version",
};
constexpr int kSessionColumns = 21;
static_assert(std::size(kJsonKeys) == kSessionColumns);
constexpr int kLocalColumn = 1;
constexpr int kUtcColumn = 2;
constexpr int kSpeedColumn = 17;
constexpr int kAccuracyColumn = 18;

// A chunk is read in one go while its read lock is held; a recording by
// another program waits at most that long. Sessions per CSV chunk, and rows
// (sessions, exercises and events) after which a JSON chunk ends.
constexpr std::int64_t kCsvChunkSessions = 4096;
constexpr std::int64_t kJsonChunkRows = 20000;

constexpr std::size_t kBufferSize = 64 * 1024;

// Where the buffered bytes go: an AtomicFile, or a plain stream for
// json_write_string.
using SinkWrite = Status (*)(void* sink, const char* data, std::size_t n) noexcept;

Status to_atomic(void* sink, const char* data, std::size_t n) noexcept {
  return atomic_file_write(static_cast<AtomicFile*>(sink), data, n);
}

Status to_stream(void* sink, const char* data, std::size_t n) noexcept {
  return std::fwrite(data, 1, n, static_cast<std::FILE*>(sink)) == n ? StatusOk : StatusWriteFailed;
}

// Collects small writes into a caller's buffer and hands them on in large
// blocks; keeps the first failure and then drops everything.
class OutBuffer {
 public:
  OutBuffer(SinkWrite write, void* sink, char* storage, std::size_t size) noexcept
      : write_(write), sink_(sink), buf_(storage), size_(size) {}
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void put(std::string_view s) noexcept {
    if (s.empty()) return;  // an empty view may carry a null pointer
    if (s.size() > size_ - used_) {
      flush();
      if (s.size() > size_) {
        write_out(s.data(), s.size());
        return;
      }
    }
    std::memcpy(buf_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void put(char c) noexcept {
    if (used_ == size_) flush();
    buf_[used_++] = c;
  }
  void put_int(std::int64_t value) noexcept {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void flush() noexcept {
    write_out(buf_, used_);
    used_ = 0;
  }
  Status status() const noexcept { return status_; }

 private:
  void write_out(const char* data, std::size_t n) noexcept {
    if (n != 0 && status_ == StatusOk) status_ = write_(sink_, data, n);
  }

  SinkWrite write_;
  void* sink_;
  char* buf_;
  std::size_t size_;
  std::size_t used_ = 0;
  Status status_ = StatusOk;
};

// A speed or accuracy text that is a plain decimal number. A damaged file
// can make SQLite's printf write "Inf" or "NaN", which neither a spreadsheet
// nor JSON should receive as a number.
std::string_view plain_number(std::string_view text) noexcept {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits_from = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits_from) return {};
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction_from = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction_from) return {};
  }
  return i == text.size() ? text : std::string_view();
}

void write_json_string(OutBuffer& out, std::string_view text) noexcept {
  static constexpr char kHex[] = "0123456789abcdef";
  out.put('"');
  std::size_t plain = 0;  // start of the run of bytes that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.put(text.substr(plain, i - plain));
    plain = i + 1;
    switch (byte) {
      case '\r':
        out.put("\\r");
        break;
      case '\n':
        out.put("\\n");
        break;
      case '\t':
        out.put("\\t");
        break;
      case '"':
        out.put("\\\"");
        break;
      case '\\':
        out.put("\\\\");
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
        out.put(std::string_view(escape, sizeof escape));
      }
    }
  }
  out.put(text.substr(plain));
  out.put('"');
}

// One pass over the bytes (find_first_of would search the set for each byte).
bool needs_csv_quotes(std::string_view value) noexcept {
  for (const char c : value) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

void write_csv_text(OutBuffer& out, std::string_view value) noexcept {
  if (!needs_csv_quotes(value)) {
    out.put(value);
    return;
  }
  out.put('"');
  std::size_t start = 0;
  for (std::size_t quote; (quote = value.find('"', start)) != std::string_view::npos;
       start = quote + 1) {
    out.put(value.substr(start, quote + 1 - start));
    out.put('"');
  }
  out.put(value.substr(start));
  out.put('"');
}

// What both formats share for one session row: its local start time.
struct Row {
  char local[kLocalTimeTextSize];
  std::size_t local_length;
};

// A stored real that is infinite or not a number (a damaged file) is written
// as no value at all.
bool non_finite(const SqlStatement& stmt, int column) noexcept {
  return sqlite3_column_type(stmt.get(), column) == SQLITE_FLOAT &&
         !std::isfinite(stmt.column_double(column));
}

void write_csv_field(OutBuffer& out, const SqlStatement& stmt, int column,
                     const Row& row) noexcept {
  if (column == kLocalColumn) {
    out.put(std::string_view(row.local, row.local_length));
  } else if (sqlite3_column_type(stmt.get(), column) == SQLITE_INTEGER) {
    out.put_int(stmt.column_int64(column));
  } else if (non_finite(stmt, column)) {
    return;
  } else if (column == kSpeedColumn || column == kAccuracyColumn) {
    out.put(plain_number(stmt.column_view(column)));
  } else {
    write_csv_text(out, stmt.column_view(column));
  }
}

void write_json_member(OutBuffer& out, const SqlStatement& stmt, int column,
                       const Row& row) noexcept {
  out.put('"');
  out.put(kJsonKeys[column]);
  out.put("\": ");
  const int type = sqlite3_column_type(stmt.get(), column);
  if (column == kLocalColumn) {
    if (row.local_length == 0) {
      out.put("null");
    } else {
      write_json_string(out, std::string_view(row.local, row.local_length));
    }
  } else if (type == SQLITE_INTEGER) {
    out.put_int(stmt.column_int64(column));
  } else if (type == SQLITE_NULL || non_finite(stmt, column)) {
    out.put("null");
  } else if (column == kSpeedColumn || column == kAccuracyColumn) {
    const std::string_view number = plain_number(stmt.column_view(column));
    out.put(number.empty() ? std::string_view("null") : number);
  } else {
    write_json_string(out, stmt.column_view(column));
  }
}

// Writes the exercises of one session and returns the step result that ended
// them (SQLITE_DONE when all were read); adds the rows to *rows.
int write_problems(OutBuffer& out, SqlStatement& stmt, std::int64_t session_id,
                   std::int64_t* rows) noexcept {
  stmt.reset();
  if (!stmt.bind_int64(1, session_id)) return SQLITE_ERROR;
  int rc;
  for (bool first = true; (rc = stmt.step()) == SQLITE_ROW; first = false) {
    out.put(first ? "{\"seq\": " : ", {\"seq\": ");
    out.put_int(stmt.column_int64(0));
    out.put(", \"problem_id\": ");
    write_json_string(out, stmt.column_view(1));
    out.put(", \"text\": ");
    write_json_string(out, stmt.column_view(2));
    // The kana a romaji or kana run judged, where it is not the text itself.
    if (const std::string_view reading = stmt.column_view(3); !reading.empty()) {
      out.put(", \"reading\": ");
      write_json_string(out, reading);
    }
    out.put('}');
    ++*rows;
  }
  stmt.reset();
  return rc;
}

// Writes the events of one session, as write_problems.
int write_events(OutBuffer& out, SqlStatement& stmt, std::int64_t session_id,
                 std::int64_t* rows) noexcept {
  stmt.reset();
  if (!stmt.bind_int64(1, session_id)) return SQLITE_ERROR;
  int rc;
  for (bool first = true; (rc = stmt.step()) == SQLITE_ROW; first = false) {
    out.put(first ? "[" : ",[");
    for (int c = 0; c < 7; ++c) {
      if (c) out.put(',');
      out.put_int(stmt.column_int64(c));
    }
    out.put(']');
    ++*rows;
  }
  stmt.reset();
  return rc;
}

Status step_failure(int rc) noexcept {
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? StatusBusy : StatusDatabaseError;
}

// The state every export shares: the statements, the target's new version,
// the buffer in front of it, the position reached and the caller's progress.
class Export {
 public:
  Export(HistoryStore* store, HistoryExportProgress progress, void* context) noexcept
      : db_(store->db), progress_(progress), context_(context), local_(store->db) {}

  // Prepares the chunk query and reads how many sessions there are and the
  // last id: the sessions that exist now are the ones exported.
  Status prepare() noexcept {
    SqlStatement bounds;
    if (!sessions_.prepare(db_, kSessionChunkQuery) || !bounds.prepare(db_, kBoundsQuery))
      return StatusDatabaseError;
    const int rc = bounds.step();
    if (rc != SQLITE_ROW) return step_failure(rc);
    total_ = bounds.column_int64(0);
    last_id_ = bounds.column_int64(1);
    return StatusOk;
  }

  // Forgets the note of the temporary file, whatever became of the export.
  ~Export() {
    if (!noted_.empty()) export_temp_forget(db_, noted_);
  }

  // Starts the new version of the target, and notes its temporary file so
  // that it is removed at the next start should the export be cut off.
  Status open(const char* path) noexcept {
    const Status s = atomic_file_begin(&file_, path);
    if (s != StatusOk) return s;
    try {
      noted_ = file_.temp_path;
    } catch (const std::bad_alloc&) {
      return StatusOk;  // written without the note
    }
    const Status noted = export_temp_remember(db_, noted_);
    if (noted != StatusOk) noted_.clear();
    return noted;
  }
  OutBuffer& out() noexcept { return out_; }
  SqlStatement& sessions() noexcept { return sessions_; }
  sqlite3* db() const noexcept { return db_; }

  // Starts the next chunk of at most `limit` sessions; false when every
  // session has been read.
  bool begin_chunk(std::int64_t limit) noexcept {
    if (done_ >= total_ && done_ > 0) return false;
    sessions_.reset();
    return sessions_.bind_int64(1, after_id_) && sessions_.bind_int64(2, last_id_) &&
           sessions_.bind_int64(3, limit);
  }

  // The row just stepped: remembers its id and works out its local time.
  Row take_row() {
    Row row;
    after_id_ = sessions_.column_int64(0);
    ++done_;
    row.local_length = local_.format(sessions_.column_view(kUtcColumn), row.local);
    return row;
  }

  // Ends a chunk: no statement stays active, so no lock is held while the
  // caller hears of the progress. `more` tells whether the chunk was cut
  // short of the end. A failed write ends the export here rather than after
  // reading the whole history.
  Status end_chunk(int rc, bool more) noexcept {
    sessions_.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return step_failure(rc);
    if (out_.status() != StatusOk) return out_.status();
    if (!more) finished_ = true;
    if (!finished_ && !report()) return StatusCancelled;
    return StatusOk;
  }

  bool finished() const noexcept { return finished_; }

  bool report() noexcept { return progress_ == nullptr || progress_(context_, done_, total_); }

  // Flushes the buffer and puts the new file in place.
  Status commit() noexcept {
    out_.flush();
    if (out_.status() != StatusOk) return out_.status();
    if (progress_ != nullptr && !progress_(context_, done_, total_)) return StatusCancelled;
    return atomic_file_commit(&file_);
  }

 private:
  sqlite3* db_;
  HistoryExportProgress progress_;
  void* context_;
  SqlStatement sessions_;
  ExportLocalTime local_;
  AtomicFile file_;
  std::string noted_;  // the temporary file noted in the settings
  char storage_[kBufferSize];
  OutBuffer out_{to_atomic, &file_, storage_, sizeof storage_};
  std::int64_t total_ = 0;
  std::int64_t last_id_ = 0;   // the highest id that existed at the start
  std::int64_t after_id_ = 0;  // the last id written
  std::int64_t done_ = 0;
  bool finished_ = false;
};

Status run_csv(Export& ex, const char* path, const char* header_line) {
  if (const Status s = ex.prepare(); s != StatusOk) return s;
  if (const Status s = ex.open(path); s != StatusOk) return s;
  OutBuffer& out = ex.out();
  out.put("\xEF\xBB\xBF");
  out.put(header_line);
  if (!ex.report()) return StatusCancelled;
  SqlStatement& sessions = ex.sessions();
  while (!ex.finished() && ex.begin_chunk(kCsvChunkSessions)) {
    int rc;
    std::int64_t rows = 0;
    while ((rc = sessions.step()) == SQLITE_ROW) {
      const Row row = ex.take_row();
      for (int c = 0; c < kSessionColumns; ++c) {
        if (c) out.put(',');
        write_csv_field(out, sessions, c, row);
      }
      out.put("\r\n");
      ++rows;
    }
    if (const Status s = ex.end_chunk(rc, rows == kCsvChunkSessions); s != StatusOk) return s;
  }
  return ex.commit();
}

Status run_json(Export& ex, const char* path) {
  SqlStatement problems, events;
  if (const Status s = ex.prepare(); s != StatusOk) return s;
  if (!problems.prepare(ex.db(), kProblemQuery) || !events.prepare(ex.db(), kEventQuery))
    return StatusDatabaseError;
  if (const Status s = ex.open(path); s != StatusOk) return s;

  char exported_at[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(static_cast<std::int64_t>(std::time(nullptr)), exported_at);
  OutBuffer& out = ex.out();
  out.put("{\n  \"format\": \"mirelane-history\",\n  \"schema_version\": ");
  out.put_int(HISTORY_SCHEMA_VERSION);
  out.put(",\n  \"exported_at\": ");
  write_json_string(out, exported_at);
  out.put(
      ",\n  \"event_fields\": [\"t_ms\", \"problem_seq\", \"pos\", \"expected\", \"actual\", "
      "\"kind\", \"correct\"],\n  \"event_notes\": \"expected/actual are Unicode code points; "
      "kind 0 = character, 1 = backspace, 2 = one key of romaji or kana input (pos: the index in "
      "the exercise's reading, or its text, of the kana the key belongs to; expected: the key the "
      "guide asked for, 8 while a wrong key waits to be deleted; actual: the key typed)\",\n  "
      "\"sessions\": [");
  if (!ex.report()) return StatusCancelled;
  SqlStatement& sessions = ex.sessions();
  bool first = true;
  // The chunk's session statement stays active while its exercises and
  // events are read, so the whole chunk is one read transaction.
  while (!ex.finished() && ex.begin_chunk(kJsonChunkRows)) {
    int rc;
    std::int64_t rows = 0;
    while (rows < kJsonChunkRows && (rc = sessions.step()) == SQLITE_ROW) {
      const Row row = ex.take_row();
      out.put(first ? "\n    {" : ",\n    {");
      first = false;
      for (int c = 0; c < kSessionColumns; ++c) {
        if (c) out.put(", ");
        write_json_member(out, sessions, c, row);
      }
      const std::int64_t id = sessions.column_int64(0);
      ++rows;
      out.put(",\n      \"problems\": [");
      if (const int p = write_problems(out, problems, id, &rows); p != SQLITE_DONE) {
        rc = p;
        break;
      }
      out.put("],\n      \"events\": [");
      if (const int e = write_events(out, events, id, &rows); e != SQLITE_DONE) {
        rc = e;
        break;
      }
      out.put("]}");
    }
    // Cut short by the row budget: the statement still had rows to give.
    const bool more = rows >= kJsonChunkRows && rc == SQLITE_ROW;
    if (rc == SQLITE_ROW && !more) rc = SQLITE_DONE;
    if (const Status s = ex.end_chunk(rc, more); s != StatusOk) return s;
  }
  out.put("\n  ]\n}\n");
  return ex.commit();
}

// What an earlier export cut off left behind goes first; a history busy in
// another program only leaves it for later.
Status clean_up_before(HistoryStore* store) noexcept {
  const Status s = history_export_clean_up(store);
  return s == StatusBusy || s == StatusOutOfMemory ? StatusOk : s;
}

}  // namespace

void json_write_string(std::FILE* file, const char* text) noexcept {
  if (!file) return;
  char storage[256];
  OutBuffer out(to_stream, file, storage, sizeof storage);
  write_json_string(out, text ? std::string_view(text) : std::string_view());
  out.flush();
}

Status history_export_csv(HistoryStore* store, const char* path, const char* header_line,
                          HistoryExportProgress progress, void* context) noexcept {
  if (!store || !store->db || !path || !header_line) return StatusInvalidArgument;
  if (const Status s = clean_up_before(store); s != StatusOk) return s;
  try {
    Export ex(store, progress, context);
    return run_csv(ex, path, header_line);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status history_export_json(HistoryStore* store, const char* path, HistoryExportProgress progress,
                           void* context) noexcept {
  if (!store || !store->db || !path) return StatusInvalidArgument;
  if (const Status s = clean_up_before(store); s != StatusOk) return s;
  try {
    Export ex(store, progress, context);
    return run_json(ex, path);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
