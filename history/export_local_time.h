// Local start times for the exports: the text that SQLite's
// strftime('%Y-%m-%d %H:%M:%S', started_at, 'localtime') gives, worked out
// here from one C library conversion per day of the history instead of one
// per session (the library looks at the zone file again on each of SQLite's).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "history/sql_statement.h"

inline constexpr std::size_t kLocalTimeTextSize = 20;  // "YYYY-MM-DD HH:MM:SS" and a NUL

// The C library's offset from UTC for each day seen, read once a day
// instead of once a time.
class LocalTimeCache {
 public:
  // Reads the process's time zone setting afresh.
  LocalTimeCache() noexcept;

  // Writes the local time of a stored UTC text in the program's form
  // ("YYYY-MM-DDTHH:MM:SSZ", years 1970 to 2037) into `out` and returns its
  // length (19), as SQLite's strftime('%Y-%m-%d %H:%M:%S', utc, 'localtime')
  // gives it; 0 for any other text, which SQLite is to convert itself.
  // Throws std::bad_alloc when memory runs out.
  std::size_t format(std::string_view utc, char out[kLocalTimeTextSize]);

  // The local day (days since 1970-01-01 in the local calendar) of a stored
  // UTC text in the program's form into *out_day, as SQLite's
  // julianday(date(utc, 'localtime')) - 2440587.5 gives it; false for any
  // other text. Throws std::bad_alloc when memory runs out.
  bool local_day(std::string_view utc, std::int64_t* out_day);

 private:
  // Seconds east of UTC for each day seen, or kVaries when the offset changes
  // during that day (the rows of such a day are converted one by one).
  std::unordered_map<std::int64_t, std::int32_t> day_offsets_;
};

class ExportLocalTime {
 public:
  // `db` answers the rare texts this class does not convert itself. Reads
  // the process's time zone setting afresh, as SQLite does on every call.
  explicit ExportLocalTime(sqlite3* db) noexcept;
  ExportLocalTime(const ExportLocalTime&) = delete;
  ExportLocalTime& operator=(const ExportLocalTime&) = delete;

  // Writes the local time of a stored UTC text into `out` and returns its
  // length (19); 0 when SQLite would give NULL (the text is not a time).
  // Throws std::bad_alloc when memory runs out.
  std::size_t format(std::string_view utc, char out[kLocalTimeTextSize]);

 private:
  std::size_t ask_sqlite(std::string_view utc, char out[kLocalTimeTextSize]) noexcept;

  sqlite3* db_;
  SqlStatement fallback_;
  LocalTimeCache cache_;
};
