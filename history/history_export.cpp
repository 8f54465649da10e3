// CSV and JSON export of the whole history. Both stream: one session row (and
// its exercises and events) at a time through a fixed output buffer.
#include "history/history_export.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "core/text.h"
#include "history/sql_statement.h"

namespace {

constexpr const char* kSessionQuery =
    "SELECT id, strftime('%Y-%m-%d %H:%M:%S', started_at, 'localtime'), started_at, set_id, "
    "set_version, genre, practice, judge, input_method, time_limit_ms, elapsed_ms, "
    "correct_chars, attempts, correct_attempts, misses, corrections, completed, "
    "CASE WHEN elapsed_ms > 0 THEN printf('%.1f', correct_chars * 60000.0 / elapsed_ms) "
    "ELSE '' END, "
    "CASE WHEN attempts > 0 THEN printf('%.1f', correct_attempts * 100.0 / attempts) "
    "ELSE '' END, platform, app_version FROM sessions ORDER BY id;";
constexpr const char* kProblemQuery =
    "SELECT seq, problem_id, text FROM session_problems WHERE session_id = ? ORDER BY seq;";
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
constexpr int kSpeedColumn = 17;
constexpr int kAccuracyColumn = 18;

// Collects small writes into a caller's buffer and hands them to the file in
// large blocks; remembers whether any block failed to go out.
class OutBuffer {
 public:
  OutBuffer(std::FILE* file, char* storage, std::size_t size) noexcept
      : file_(file), buf_(storage), size_(size) {}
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
  bool failed() const noexcept { return failed_; }

 private:
  void write_out(const char* data, std::size_t n) noexcept {
    if (n != 0 && std::fwrite(data, 1, n, file_) != n) failed_ = true;
  }

  std::FILE* file_;
  char* buf_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

constexpr std::size_t kBufferSize = 64 * 1024;

std::string_view column_view(const SqlStatement& stmt, int column) noexcept {
  const unsigned char* text = stmt.column_text(column);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), column))};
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

void write_csv_field(OutBuffer& out, const SqlStatement& stmt, int column) noexcept {
  if (sqlite3_column_type(stmt.get(), column) == SQLITE_INTEGER) {
    out.put_int(stmt.column_int64(column));
    return;
  }
  const std::string_view value = column_view(stmt, column);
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

void write_json_member(OutBuffer& out, const SqlStatement& stmt, int column) noexcept {
  out.put('"');
  out.put(kJsonKeys[column]);
  out.put("\": ");
  const int type = sqlite3_column_type(stmt.get(), column);
  if (type == SQLITE_INTEGER) {
    out.put_int(stmt.column_int64(column));
  } else if (type == SQLITE_NULL) {
    out.put("null");
  } else if (column == kSpeedColumn || column == kAccuracyColumn) {
    const std::string_view number = column_view(stmt, column);
    out.put(number.empty() ? std::string_view("null") : number);
  } else {
    write_json_string(out, column_view(stmt, column));
  }
}

// Writes the exercises of one session; false when the query failed part-way.
bool write_problems(OutBuffer& out, SqlStatement& stmt, std::int64_t session_id) noexcept {
  stmt.reset();
  if (!stmt.bind_int64(1, session_id)) return false;
  int rc;
  for (bool first = true; (rc = stmt.step()) == SQLITE_ROW; first = false) {
    out.put(first ? "{\"seq\": " : ", {\"seq\": ");
    out.put_int(stmt.column_int64(0));
    out.put(", \"problem_id\": ");
    write_json_string(out, column_view(stmt, 1));
    out.put(", \"text\": ");
    write_json_string(out, column_view(stmt, 2));
    out.put('}');
  }
  return rc == SQLITE_DONE;
}

// Writes the events of one session; false when the query failed part-way.
bool write_events(OutBuffer& out, SqlStatement& stmt, std::int64_t session_id) noexcept {
  stmt.reset();
  if (!stmt.bind_int64(1, session_id)) return false;
  int rc;
  for (bool first = true; (rc = stmt.step()) == SQLITE_ROW; first = false) {
    out.put(first ? "[" : ",[");
    for (int c = 0; c < 7; ++c) {
      if (c) out.put(',');
      out.put_int(stmt.column_int64(c));
    }
    out.put(']');
  }
  return rc == SQLITE_DONE;
}

// Flushes and closes; a write or close failure is a failed export.
bool finish_file(OutBuffer& out, std::FILE* file) noexcept {
  out.flush();
  const bool write_failed = out.failed() || std::ferror(file) != 0;
  const bool close_failed = std::fclose(file) != 0;
  return !write_failed && !close_failed;
}

}  // namespace

void json_write_string(std::FILE* file, const char* text) noexcept {
  if (!file) return;
  char storage[256];
  OutBuffer out(file, storage, sizeof storage);
  write_json_string(out, text ? std::string_view(text) : std::string_view());
  out.flush();
}

Status history_export_csv(HistoryStore* store, const char* path, const char* header_line) noexcept {
  if (!store || !store->db || !path || !header_line) return StatusInvalidArgument;
  SqlStatement sessions;
  if (!sessions.prepare(store->db, kSessionQuery)) return StatusDatabaseError;
  std::FILE* file = text_fopen(path, "wb");
  if (!file) return StatusReadFailed;

  char storage[kBufferSize];
  OutBuffer out(file, storage, sizeof storage);
  out.put("\xEF\xBB\xBF");
  out.put(header_line);
  int rc;
  while ((rc = sessions.step()) == SQLITE_ROW) {
    for (int c = 0; c < kSessionColumns; ++c) {
      if (c) out.put(',');
      write_csv_field(out, sessions, c);
    }
    out.put("\r\n");
  }
  sessions.finalize();
  if (!finish_file(out, file)) return StatusReadFailed;
  return rc == SQLITE_DONE ? StatusOk : StatusDatabaseError;
}

Status history_export_json(HistoryStore* store, const char* path) noexcept {
  if (!store || !store->db || !path) return StatusInvalidArgument;
  SqlStatement sessions, problems, events;
  if (!sessions.prepare(store->db, kSessionQuery) || !problems.prepare(store->db, kProblemQuery) ||
      !events.prepare(store->db, kEventQuery))
    return StatusDatabaseError;
  std::FILE* file = text_fopen(path, "wb");
  if (!file) return StatusReadFailed;

  char exported_at[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(static_cast<std::int64_t>(std::time(nullptr)), exported_at);

  char storage[kBufferSize];
  OutBuffer out(file, storage, sizeof storage);
  out.put("{\n  \"format\": \"mirelane-history\",\n  \"schema_version\": ");
  out.put_int(HISTORY_SCHEMA_VERSION);
  out.put(",\n  \"exported_at\": ");
  write_json_string(out, exported_at);
  out.put(
      ",\n  \"event_fields\": [\"t_ms\", \"problem_seq\", \"pos\", \"expected\", \"actual\", "
      "\"kind\", \"correct\"],\n  \"event_notes\": \"expected/actual are Unicode code points; "
      "kind 0 = character, 1 = backspace\",\n  \"sessions\": [");
  bool details_ok = true;
  int rc;
  for (bool first = true; (rc = sessions.step()) == SQLITE_ROW; first = false) {
    out.put(first ? "\n    {" : ",\n    {");
    for (int c = 0; c < kSessionColumns; ++c) {
      if (c) out.put(", ");
      write_json_member(out, sessions, c);
    }
    const std::int64_t id = sessions.column_int64(0);
    out.put(",\n      \"problems\": [");
    details_ok = write_problems(out, problems, id) && details_ok;
    out.put("],\n      \"events\": [");
    details_ok = write_events(out, events, id) && details_ok;
    out.put("]}");
  }
  out.put("\n  ]\n}\n");
  sessions.finalize();
  problems.finalize();
  events.finalize();
  if (!finish_file(out, file)) return StatusReadFailed;
  return rc == SQLITE_DONE && details_ok ? StatusOk : StatusDatabaseError;
}
